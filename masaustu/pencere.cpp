// Window selection and the state that every window kind shares.
#include "pencere.hpp"

#include <mutex>

const Hata& bilesenYok() {
  static const Hata hata("yerleşik pencere bileşeni yok");
  return hata;
}

Hata uygulamaPenceresi(const PencereAyar&) {
  return Hata("Uygulama penceresi bu yapıda henüz yok.");
}

void pencereKapat() {}
void pencereOne() {}
void bildirimGoster(const std::string&, const std::string&) {}
void okunmamisGoster(long long) {}
void disAc(const std::string&) {}
void tarayiciKapat() {}

namespace {
std::mutex betikKilidi;
BetikCalistirici betikIslevi;
}  // namespace

void betikCalistiriciAyarla(BetikCalistirici calistirici) {
  std::lock_guard<std::mutex> kilit(betikKilidi);
  betikIslevi = std::move(calistirici);
}

bool betikCalistir(const std::string& betik) {
  BetikCalistirici f;
  {
    std::lock_guard<std::mutex> kilit(betikKilidi);
    f = betikIslevi;
  }
  if (!f) return false;
  f(betik);
  return true;
}
