#include <gtest/gtest.h>

#include "platform/metin.hpp"
#include "cekirdek/urun.hpp"

TEST(Katalog, BuildProductAndUnknownCodes) {
  EXPECT_EQ(urunKodu(), "orbeno");
  EXPECT_EQ(urun().Ad, "ORBENO");
  EXPECT_EQ(urun().Kip, "yerel");
  // An unknown code behaves as ORBENO in every respect, its folder included.
  for (const char* kod : {"", "xyz", "ORBENO"}) {
    Urun u = urunBul(kod);
    EXPECT_EQ(u.Kod, "orbeno") << kod;
    EXPECT_EQ(u.Klasor, "ORBENO") << kod;
  }
  Urun q = urunBul("quenda");
  EXPECT_EQ(q.Kip, "bulut");
  EXPECT_TRUE(q.Tepside);
  EXPECT_EQ(q.Baslangic, "posta");
  EXPECT_EQ(q.BulutAdres.back(), '/');
  EXPECT_EQ(q.BulutAdres.rfind("https://", 0), 0u);
  EXPECT_EQ(urunBul("brenza").Baslangic, "giris");
  EXPECT_EQ(urunBul("tulvik").Ad, "TULVIK Masaüstü");
}

TEST(Katalog, QueryEscapingAndComposeAddress) {
  struct {
    const char* girdi;
    const char* beklenen;
  } tablo[] = {
      {"mailto:a b", "mailto%3Aa+b"},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"a+b&c=d/e?f", "a%2Bb%26c%3Dd%2Fe%3Ff"},
      {"ğ", "%C4%9F"},
      {"", ""},
  };
  for (const auto& s : tablo) EXPECT_EQ(sorguKacis(s.girdi), s.beklenen) << s.girdi;
  EXPECT_EQ(quendaYaz("https://posta.ornek/", "mailto:a b"),
            "https://posta.ornek/posta?yaz=mailto%3Aa+b");
}

TEST(Katalog, NamesTakeTheAccusativeTheirLastVowelAsksFor) {
  // The four products of the catalogue, by their short names.
  struct {
    const char* kod;
    const char* beklenen;
  } urunler[] = {
      {"orbeno", "ORBENO'yu"}, {"tulvik", "TULVIK'i"}, {"brenza", "BRENZA'yı"},
      {"quenda", "QUENDA'yı"},
  };
  for (const auto& u : urunler) EXPECT_EQ(belirtmeHali(urunBul(u.kod).Ad), u.beklenen) << u.kod;
  // The other vowels, Turkish letters among them, after a consonant and as the last letter.
  struct {
    const char* ad;
    const char* beklenen;
  } tablo[] = {
      {"Kasa", "Kasa'yı"},   {"Defter", "Defter'i"}, {"Ütü", "Ütü'yü"}, {"Köşk", "Köşk'ü"},
      {"Kılıç", "Kılıç'ı"}, {"KUTU", "KUTU'yu"},   {"Süt Evi", "Süt'ü"},
  };
  for (const auto& t : tablo) EXPECT_EQ(belirtmeHali(t.ad), t.beklenen) << t.ad;
}
