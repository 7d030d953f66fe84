// Product catalogue and build identity. This file is compiled into each product's
// executable with its own VORLEK_URUN_KODU.
#include "cekirdek/urun.hpp"

#include <array>

#ifndef VORLEK_URUN_KODU
#define VORLEK_URUN_KODU "orbeno"
#endif

namespace {

const std::array<Urun, 4>& katalog() {
  static const std::array<Urun, 4> tablo = {{
      {"orbeno", "ORBENO", "Market ve mağaza kasası", "yerel", "", "#e21e26", false, false, "",
       false, "ORBENO"},
      {"tulvik", "TULVIK Masaüstü", "Ön muhasebe, genel muhasebe ve ERP", "yerel", "", "#e21e26",
       false, false, "", false, "TULVIK"},
      {"brenza", "BRENZA Kasa", "Restoran, kafe ve mağaza satış noktası", "bulut",
       VORLEK_BRENZA_ADRES, "#e21e26", false, false, "giris", false, "BRENZA"},
      {"quenda", "QUENDA", "Kurumsal e-posta", "bulut", VORLEK_QUENDA_ADRES, "#0a0f1c", false,
       false, "posta", true, "QUENDA"},
  }};
  return tablo;
}

}  // namespace

std::string urunKodu() { return VORLEK_URUN_KODU; }

Urun urunBul(const std::string& kod) {
  for (const Urun& u : katalog()) {
    if (u.Kod == kod) return u;
  }
  return katalog()[0];
}

Urun urun() { return urunBul(urunKodu()); }

std::string sorguKacis(const std::string& metin) {
  static const char* onaltilik = "0123456789ABCDEF";
  std::string sonuc;
  sonuc.reserve(metin.size() * 3);
  for (unsigned char c : metin) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      sonuc += static_cast<char>(c);
    } else if (c == ' ') {
      sonuc += '+';
    } else {
      sonuc += '%';
      sonuc += onaltilik[c >> 4];
      sonuc += onaltilik[c & 15];
    }
  }
  return sonuc;
}

std::string quendaYaz(const std::string& taban, const std::string& mailto) {
  return taban + "posta?yaz=" + sorguKacis(mailto);
}
