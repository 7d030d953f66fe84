// System information of the Linux edition: host name, /etc/machine-id with the firmware's
// product UUID, os-release, and the local time.
#include <unistd.h>

#include <ctime>
#include <mutex>

#include "platform/dosya.hpp"
#include "platform/metin.hpp"
#include "platform/sistem_bilgisi.hpp"

YerelZaman yerelZaman() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  YerelZaman z;
  z.Yil = tm.tm_year + 1900;
  z.Ay = tm.tm_mon + 1;
  z.Gun = tm.tm_mday;
  z.Saat = tm.tm_hour;
  z.Dakika = tm.tm_min;
  z.Saniye = tm.tm_sec;
  z.OfsetDakika = static_cast<int>(tm.tm_gmtoff / 60);
  return z;
}

std::string bilgisayarAdi() {
  char ad[256] = {0};
  if (::gethostname(ad, sizeof ad - 1) != 0) return "";
  return ad;
}

std::string donanimKimligi() {
  static std::once_flag bir;
  static std::string kimlik;
  std::call_once(bir, [] {
    std::string makine, uuid;
    dosyaOku("/etc/machine-id", makine);
    dosyaOku("/sys/class/dmi/id/product_uuid", uuid);
    uuid = bosluklariKirp(uuid);
    // The kernel writes the UUID in lower case; the placeholders are compared in upper case.
    for (char& c : uuid) {
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    kimlik = kimlikHesapla("LNX-", bosluklariKirp(makine), uuid, bilgisayarAdi());
  });
  return kimlik;
}

std::string isletimAdi() {
  std::string metin, ad;
  if (dosyaOku("/etc/os-release", metin) || dosyaOku("/usr/lib/os-release", metin)) {
    size_t bas = 0;
    while (bas < metin.size()) {
      size_t son = metin.find('\n', bas);
      if (son == std::string::npos) son = metin.size();
      std::string satir = metin.substr(bas, son - bas);
      if (satir.rfind("PRETTY_NAME=", 0) == 0) {
        ad = bosluklariKirp(satir.substr(12));
        if (ad.size() >= 2 && (ad.front() == '"' || ad.front() == '\'') &&
            ad.back() == ad.front()) {
          ad = ad.substr(1, ad.size() - 2);
        }
      }
      bas = son + 1;
    }
  }
  if (ad.empty()) ad = "Linux";
  return utf8Kes(ad, 70) + " x64";
}
