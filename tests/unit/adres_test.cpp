// Address rules: external addresses with respect to a window's start address.
#include <gtest/gtest.h>

#include <string>

#include "adres.hpp"

namespace {

TEST(DisAdresMi, Tablo) {
  struct Durum {
    const char* baslangic;
    const char* hedef;
    bool dis;
  };
  const Durum tablo[] = {
      {"http://127.0.0.1:47811/", "http://127.0.0.1:47811/rapor.php", false},
      {"http://127.0.0.1:47811/", "http://127.0.0.1:9000/", false},
      {"http://127.0.0.1:47811/", "http://localhost/", false},
      {"http://127.0.0.1:47811/", "https://localhost:8443/x", false},
      {"http://127.0.0.1:47811/", "https://www.gib.gov.tr/", true},
      {"https://kasa.brenza.com.tr/giris", "https://KASA.Brenza.com.tr/satis", false},
      {"https://kasa.brenza.com.tr/giris", "http://kasa.brenza.com.tr/", false},
      {"https://kasa.brenza.com.tr/giris", "https://kasa.brenza.com.tr:8443/", true},
      {"https://kasa.brenza.com.tr/giris", "https://user@kasa.brenza.com.tr/", false},
      {"https://kasa.brenza.com.tr/giris", "https://kasa.brenza.com.tr.kotu.com/", true},
      {"https://kasa.brenza.com.tr/giris", "HTTPS://odeme.banka.com/", true},
      {"https://kasa.brenza.com.tr/giris", "mailto:destek@brenza.com.tr", false},
      {"https://kasa.brenza.com.tr/giris", "ftp://kasa.brenza.com.tr/", false},
      {"https://kasa.brenza.com.tr/giris", "javascript:alert(1)", false},
      {"https://kasa.brenza.com.tr/giris", "/goreli/yol", false},
      {"https://kasa.brenza.com.tr/giris", "https://bad host/", false},
      {"https://kasa.brenza.com.tr/giris", "https://a.com:xx/", false},
      {"https://kasa.brenza.com.tr/giris", "https://a.com/%zz", false},
      {"https://kasa.brenza.com.tr/giris", "https://[::1]:8080/", true},
      {"http://[::1", "https://ornek.com/", false},
      {"", "https://ornek.com/", true},
  };
  for (const Durum& d : tablo) {
    EXPECT_EQ(disAdresMi(d.baslangic, d.hedef), d.dis) << d.baslangic << " → " << d.hedef;
  }
}

}  // namespace
