// Processes, the portable half: the hidden command, its output and the seam through which tests
// replace it.
#include "platform/surec.hpp"

#include <mutex>

#include "platform/metin.hpp"

namespace {
std::mutex komutCiktiKilidi;
KomutCiktiIslevi komutCiktiYerine;
}  // namespace

std::string komutCikti(const std::string& program, const std::vector<std::string>& argumanlar) {
  KomutCiktiIslevi yerine;
  {
    std::lock_guard<std::mutex> k(komutCiktiKilidi);
    yerine = komutCiktiYerine;
  }
  if (yerine) return yerine(program, argumanlar);
  KomutSonucu s = sistemKomutCiktisi(program, argumanlar);
  if (s.hata || s.Durum != 0) return "";
  return bosluklariKirp(s.Cikti);
}

void komutCiktiDegistir(KomutCiktiIslevi islev) {
  std::lock_guard<std::mutex> k(komutCiktiKilidi);
  komutCiktiYerine = std::move(islev);
}

Komut gizliKomut(const std::string& program, const std::vector<std::string>& argumanlar) {
  Komut k;
  k.Program = program;
  k.Argumanlar = argumanlar;
  return k;
}
