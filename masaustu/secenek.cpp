// The command-line options of the run, the kiosk choice and the quit queue.
#include "secenek.hpp"

#include "kalici.hpp"
#include "ortam.hpp"
#include "urun.hpp"

namespace {

std::vector<std::string> argumanlar;

// Folds the letters that can match an option: ASCII capitals, and the two non-ASCII letters
// whose simple case folding is an ASCII letter (KELVIN SIGN to "k", LONG S to "s").
std::string katla(const std::string& s) {
  std::string sonuc;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      sonuc += static_cast<char>(c - 'A' + 'a');
    } else if (s.compare(i, 3, "\xE2\x84\xAA") == 0) {  // U+212A
      sonuc += 'k';
      i += 2;
    } else if (s.compare(i, 2, "\xC5\xBF") == 0) {  // U+017F
      sonuc += 's';
      i += 1;
    } else {
      sonuc += static_cast<char>(c);
    }
  }
  return sonuc;
}

}  // namespace

void argumanlariAyarla(const std::vector<std::string>& a) { argumanlar = a; }

bool arg(const std::string& secenek) {
  const std::string aranan = katla(secenek);
  for (size_t i = 1; i < argumanlar.size(); ++i) {
    if (katla(argumanlar[i]) == aranan) return true;
  }
  return false;
}

std::string mailtoArg() {
  for (size_t i = 1; i < argumanlar.size(); ++i) {
    const std::string& a = argumanlar[i];
    if (a.size() >= 7 && katla(a.substr(0, 7)) == "mailto:") return a;
  }
  return "";
}

bool kioskAcik() {
  if (arg("--kiosk")) return true;
  if (arg("--pencere")) return false;
  if (auto k = durumOku().Kiosk) return *k;
  return urun().Kiosk;
}

CikisKuyrugu& cikisKuyrugu() {
  // Made before any task reads it; a task may still wait on it while the process ends.
  static Kalici<CikisKuyrugu> kuyruk;
  return *kuyruk;
}

void cikisIste() {
  CikisKuyrugu& k = cikisKuyrugu();
  {
    std::lock_guard<std::mutex> l(k.m);
    k.istek = true;
  }
  k.cv.notify_all();
}
