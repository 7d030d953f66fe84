// The command-line options of the run, the kiosk choice and the quit queue.
#include "cekirdek/secenek.hpp"

#include "platform/dosya.hpp"
#include "platform/kalici.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/surec.hpp"
#include "cekirdek/urun.hpp"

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

std::vector<std::string> bilinmeyenArgumanlar() {
  static const char* const bilinenler[] = {"--servis", "--kiosk", "--pencere", "--surum",
                                           "-v",       "--yardim", "--help"};
  const bool posta = urun().Kod == "quenda";
  std::vector<std::string> sonuc;
  for (size_t i = 1; i < argumanlar.size(); ++i) {
    const std::string a = katla(argumanlar[i]);
    bool bilinen = posta && a.rfind("mailto:", 0) == 0;
    for (const char* b : bilinenler) bilinen = bilinen || a == b;
    if (!bilinen) sonuc.push_back(argumanlar[i]);
  }
  return sonuc;
}

std::string yardimMetni() {
  const Urun u = urun();
  std::string veri;
  if (auto v = ortamDegiskeni("VORLEK_VERI"); v && !v->empty()) {
    veri = *v;
  } else if (std::string kok; !veriKoku(kok)) {
    veri = yol(kok, "Vorlek", u.Klasor);
  } else {
    veri = "(bulunamadı)";
  }
  std::string s = u.Ad + " " + SURUM + " · " + u.Aciklama + "\n\n";
  s += "Kullanım: " + u.Kod + " [seçenek]\n\n";
  s += "Seçenekler:\n";
  s += "  --servis          Servis panelini açar (durum, yedek, veri aktarma, günlükler,\n"
       "                    güncelleme); program açıkken de açılır.\n";
  s += "  --kiosk           Programı kasa kipinde (kilitli tam ekran) açar.\n";
  s += "  --pencere         Programı kasa kipi olmadan, pencerede açar.\n";
  s += "  --surum, -v       Sürümü yazar ve çıkar.\n";
  s += "  --yardim, --help  Bu yardımı yazar ve çıkar.\n";
  if (u.Kod == "quenda") s += "  mailto:ADRES      Bu adrese yeni bir e-posta yazmayı açar.\n";
  s += "\nOrtam değişkenleri:\n";
  s += "  VORLEK_VERI         Veri klasörünün yerine kullanılacak klasör.\n";
  s += "  VORLEK_PROGRAM      Program klasörünün yerine kullanılacak klasör.\n";
  s += "  VORLEK_UYGULAMA     Uygulamanın klasörü (yoksa program klasöründeki \"app\").\n";
  s += "  VORLEK_SUNUCU       Güncelleme servisinin adresi.\n";
  s += "  VORLEK_BULUT_ADRES  Bulut ürünlerinde açılacak adres; olduğu gibi açılır, yalnızca\n"
       "                      yol içermiyorsa ürünün başlangıç sayfası eklenir.\n";
  s += "  VORLEK_TARAYICI     1 ise program kendi penceresi yerine tarayıcıda açılır.\n";
  s += "\nVeri klasörü: " + veri + "\n";
  return s;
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
