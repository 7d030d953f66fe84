// The local PHP server controller. Until the server lands every start fails honestly.
#include "php.hpp"

#include "platform.hpp"

Hata Sunucu::baslat(bool, std::string& adres) {
  adres.clear();
  return Hata("Yerel sunucu bu yapıda henüz yok.");
}
bool Sunucu::calisiyor() { return false; }
void Sunucu::durdur() {}
nlohmann::json Sunucu::cli(const std::string&, const nlohmann::json&) {
  return {{"ok", false}, {"mesaj", "Uygulama komutları bu yapıda henüz yok."}};
}

Sunucu& sunucu() {
  static Sunucu s;
  return s;
}

bool bilesenHazirMi() { return !phpYolu().empty(); }

void Hazirlik::yaz(const std::string& a, int y) {
  std::lock_guard<std::mutex> k(kilit);
  adim = a;
  yuzde = y;
}

Hazirlik& hazirlik() {
  static Hazirlik h;
  return h;
}

void bilesenHazirla() {
  Hazirlik& h = hazirlik();
  std::lock_guard<std::mutex> k(h.kilit);
  h.hata = "Bileşen kurulumu bu yapıda henüz yok.";
}

Hata phpIniYaz(const std::string&) { return Hata("php.ini yazımı bu yapıda henüz yok."); }
