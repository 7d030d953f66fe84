#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "cekirdek/ortam.hpp"
#include "cekirdek/php_yolu.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"
#include "cekirdek/urun.hpp"

TEST(Gunluk, Formatting) {
  using gunluk_ic::bicimle;
  struct {
    std::string beklenen, gercek;
  } tablo[] = {
      {"a b", bicimle("%s %s", {"a", "b"})},
      {"port 47811", bicimle("port %d", {gunluk_ic::deger(47811)})},
      {"true false", bicimle("%v %v", {gunluk_ic::deger(true), gunluk_ic::deger(false)})},
      {"hata: olmadı", bicimle("hata: %v", {gunluk_ic::deger(Hata("olmadı"))})},
      {"%100", bicimle("%%%d", {"100"})},
      {"%!s(EKSIK)", bicimle("%s", {})},
  };
  for (const auto& s : tablo) EXPECT_EQ(s.gercek, s.beklenen);
}

class GunlukTesti : public VeriKlasoruTesti {};

TEST_F(GunlukTesti, MonthFileAndLineFormat) {
  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
  YerelZaman z = yerelZaman();
  char ad[16];
  std::snprintf(ad, sizeof ad, "%04d-%02d.log", z.Yil, z.Ay);
  EXPECT_EQ(gunlukDosyasi(), yol(veriKlasoru(), "gunluk", ad));

  gunluk("uygulama açıldı %s", std::string("http://127.0.0.1:47811/"));
  gunluk("iki\nsatır %d", 5);
  std::string metin;
  ASSERT_TRUE(dosyaOku(gunlukDosyasi(), metin));
  std::regex desen(
      "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} uygulama açıldı http://127\\.0\\.0\\.1:47811/\n"
      "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} iki\nsatır 5\n$");
  EXPECT_TRUE(std::regex_match(metin, desen)) << metin;
}

TEST_F(GunlukTesti, ConcurrentLinesNeverInterleave) {
  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
  std::vector<std::thread> gorevler;
  for (int g = 0; g < 4; ++g) {
    gorevler.emplace_back([g] {
      for (int i = 0; i < 50; ++i) gunluk("görev %d satır %d %s", g, i, std::string(200, 'x'));
    });
  }
  for (auto& t : gorevler) t.join();
  std::string metin;
  ASSERT_TRUE(dosyaOku(gunlukDosyasi(), metin));
  std::regex satir("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} görev \\d satır \\d+ x{200}");
  size_t sayi = 0, bas = 0;
  while (bas < metin.size()) {
    size_t son = metin.find('\n', bas);
    ASSERT_NE(son, std::string::npos);
    EXPECT_TRUE(std::regex_match(metin.substr(bas, son - bas), satir));
    ++sayi;
    bas = son + 1;
  }
  EXPECT_EQ(sayi, 200u);
}

TEST_F(GunlukTesti, MissingFolderDropsTheLineSilently) {
  gunluk("kaybolur");  // no "gunluk" folder: nothing is written, nothing fails
  EXPECT_FALSE(dosyaVar(gunlukDosyasi()));
}

TEST(Klasorler, PreparedFromTheEnvironment) {
  GeciciKlasor kok;
  const std::string veri = yol(kok.yol(), "ozel veri");
  {
    GeciciOrtam v("VORLEK_VERI", veri);
    GeciciOrtam p("VORLEK_PROGRAM", kok.yol());
    GeciciOrtam s("VORLEK_SUNUCU", std::string("https://servis.ornek//"));
    GeciciOrtam u("VORLEK_UYGULAMA", std::nullopt);
    ASSERT_FALSE(klasorleriHazirla());
    EXPECT_EQ(veriKlasoru(), veri);
    EXPECT_EQ(programKlasoru(), kok.yol());
    EXPECT_EQ(servisAdresi(), "https://servis.ornek");
    EXPECT_EQ(uygulamaKlasoru(), yol(kok.yol(), "app"));
    EXPECT_EQ(configDosyasi(), yol(veri, "config.php"));
    EXPECT_EQ(depoKlasoru(), yol(veri, "depo"));
    for (const char* alt : {"depo", "yedekler", "gunluk"}) {
      EXPECT_TRUE(std::filesystem::is_directory(fsYol(yol(veri, alt)))) << alt;
    }
  }
  {
    // An empty VORLEK_VERI means the default folder under the data root.
    GeciciOrtam v("VORLEK_VERI", std::string());
    GeciciOrtam x("XDG_DATA_HOME", kok.yol());
    GeciciOrtam l("LOCALAPPDATA", kok.yol());
    ASSERT_FALSE(klasorleriHazirla());
    EXPECT_EQ(veriKlasoru(), yol(kok.yol(), "Vorlek", "ORBENO"));
  }
}

TEST(Klasorler, WithoutAHomeInTheEnvironmentTheAccountsOwnIsUsed) {
  // Empty or relative values of the environment never make the data root relative to the
  // folder the program was started in.
  for (const char* deger : {"", "goreli/klasor"}) {
    GeciciOrtam x("XDG_DATA_HOME", std::string(deger));
    GeciciOrtam h("HOME", std::string(deger));
    GeciciOrtam l("LOCALAPPDATA", std::string(deger));
    GeciciOrtam p("USERPROFILE", std::string(deger));
    std::string kok;
    Hata hata = veriKoku(kok);
    ASSERT_FALSE(hata) << hata.metin();
    EXPECT_TRUE(fsYol(kok).is_absolute()) << deger << " -> " << kok;
    EXPECT_EQ(kok.find("goreli"), std::string::npos) << kok;
  }
  // Set and absolute, the environment still decides.
  GeciciKlasor k;
  GeciciOrtam x("XDG_DATA_HOME", k.yol());
  GeciciOrtam l("LOCALAPPDATA", k.yol());
  std::string kok;
  ASSERT_FALSE(veriKoku(kok));
  EXPECT_EQ(kok, k.yol());
}

TEST(Klasorler, PathJoiningIsClean) {
  const char a = yolAyraci();
  const std::string s(1, a);
  EXPECT_EQ(yol("k" + s + s, "." + s + "b"), "k" + s + "b");
  EXPECT_EQ(yol("k", "b", "c.log"), "k" + s + "b" + s + "c.log");
}

TEST_F(GunlukTesti, PhpInTheDataFolderComesFirst) {
  const std::string adi = yolAyraci() == '/' ? "php" : "php.exe";
  const std::string programda = yol(programKlasoru(), "php", adi);
  const std::string veride = yol(veriKlasoru(), "php", adi);
  ASSERT_FALSE(klasorOlustur(yol(programKlasoru(), "php")));
  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "php")));
  ASSERT_FALSE(dosyaYaz(programda, "x", 0700));
  EXPECT_EQ(phpYolu(), programda);
  ASSERT_FALSE(dosyaYaz(veride, "x", 0700));
  EXPECT_EQ(phpYolu(), veride);
}
