// The sample application through the launcher's own command channel: the set-up, backup,
// check and correction commands of the service screen, with the launcher's environment and
// options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cekirdek/ortam.hpp"
#include "cekirdek/php_kurulum.hpp"
#include "cekirdek/php_sunucu.hpp"
#include "test_ortak.hpp"

namespace fs = std::filesystem;

namespace {

class UygulamaKomutu : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    VeriKlasoruTesti::SetUp();
    fs::create_directories(fs::path(veri_.yol()) / "depo");
    fs::create_directories(fs::path(veri_.yol()) / "yedekler");
  }
  GeciciOrtam uygulama_{"VORLEK_UYGULAMA", yol(kaynakKlasoru(), "app")};
};

std::string oku(const std::string& yolu) {
  std::ifstream f(yolu, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST_F(UygulamaKomutu, KurYedekVeDenetimBaslaticininKanalindanCalisir) {
  ASSERT_TRUE(bilesenHazirMi()) << "php-cli gerekli";
  nlohmann::json y = sunucu().cli("vt-denetle", nlohmann::json::object());
  EXPECT_FALSE(y.value("ok", true));
  EXPECT_NE(y.value("mesaj", ""), "");

  const nlohmann::json kur = {
      {"kip", "masaustu"},  {"urun", "orbeno"},          {"firma", "Yıldız Bakkal"},
      {"ad", "Can Yıldız"}, {"eposta", "can@yildiz.tr"}, {"parola", "Bakkal-2026-Kasa"},
      {"telefon", ""}};
  y = sunucu().cli("kur", kur);
  ASSERT_TRUE(y.value("ok", false)) << y.dump();
  ASSERT_TRUE(fs::exists(fs::path(configDosyasi())));
  const std::string config = oku(configDosyasi());
  EXPECT_NE(config.find("'urun' => 'orbeno'"), std::string::npos) << config;
  EXPECT_EQ(config.find("Bakkal-2026-Kasa"), std::string::npos);

  y = sunucu().cli("kur", kur);
  EXPECT_FALSE(y.value("ok", true)) << "ikinci kurulum reddedilmeli";

  const std::string hedef = yol(veriKlasoru(), "yedekler", "orbeno-20261231-120000.sqlite");
  y = sunucu().cli("yedek", {{"hedef", hedef}});
  ASSERT_TRUE(y.value("ok", false)) << y.dump();
  EXPECT_EQ(oku(hedef).substr(0, 15), "SQLite format 3");

  y = sunucu().cli("vt-denetle", nlohmann::json::object());
  EXPECT_TRUE(y.value("ok", false)) << y.dump();

  // The application's own log is where the service screen looks for it.
  bool gunlukVar = false;
  for (const auto& g : fs::directory_iterator(fs::path(depoKlasoru()) / "logs")) {
    if (g.path().extension() == ".log" && g.path().filename().string().starts_with("uygulama-"))
      gunlukVar = true;
  }
  EXPECT_TRUE(gunlukVar);
}

// The service panel's corrections: a new manager password and the company's name, and the
// answer of a command the application does not know.
TEST_F(UygulamaKomutu, DuzeltmelerBaslaticininKanalindanCalisir) {
  ASSERT_TRUE(bilesenHazirMi()) << "php-cli gerekli";
  nlohmann::json y = sunucu().cli("kur", {{"kip", "masaustu"},
                                          {"urun", "orbeno"},
                                          {"firma", "Yıldız Bakal"},
                                          {"ad", "Can Yıldız"},
                                          {"eposta", "can@yildiz.tr"},
                                          {"parola", "Bakkal-2026-Kasa"},
                                          {"telefon", ""}});
  ASSERT_TRUE(y.value("ok", false)) << y.dump();

  y = sunucu().cli("firma-degistir", {{"firma", "Yıldız Bakkal"}});
  EXPECT_TRUE(y.value("ok", false)) << y.dump();
  EXPECT_EQ(y.value("firma", ""), "Yıldız Bakkal");
  const std::string config = oku(configDosyasi());
  EXPECT_NE(config.find("'firma' => 'Yıldız Bakkal'"), std::string::npos) << config;
  EXPECT_NE(config.find("'urun' => 'orbeno'"), std::string::npos) << config;

  y = sunucu().cli("parola-degistir", {{"parola", "Yeni-Kasa-2027"}});
  EXPECT_TRUE(y.value("ok", false)) << y.dump();
  EXPECT_EQ(y.value("eposta", ""), "can@yildiz.tr");
  y = sunucu().cli("parola-degistir", {{"parola", "kisa"}});
  EXPECT_FALSE(y.value("ok", true));
  EXPECT_EQ(y.value("alan", ""), "parola");

  y = sunucu().cli("yok-boyle", nlohmann::json::object());
  EXPECT_FALSE(y.value("ok", true));
  EXPECT_TRUE(y.value("bilinmeyen_komut", false)) << y.dump();
}

}  // namespace
