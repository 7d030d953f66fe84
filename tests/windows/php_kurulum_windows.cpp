// Windows edition under Wine: the component preparation from a loopback copy of the PHP
// site, with the php.exe stand-in inside the archive, and the Visual C++ step's refusal of
// an installer that Microsoft did not sign.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "../sunucu/deneme_http.hpp"
#include "../sunucu/deneme_zip.hpp"
#include "cekirdek/ortam.hpp"
#include "cekirdek/php_kurulum.hpp"
#include "cekirdek/php_yolu.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"

namespace {

class WindowsHazirlik : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    VeriKlasoruTesti::SetUp();
    ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
    site_ = std::make_unique<DenemeSite>();
    php_ = std::make_unique<GeciciOrtam>("VORLEK_PHP_SITE", site_->adres());
    vc_ = std::make_unique<GeciciOrtam>("VORLEK_VC_ADRES", site_->adres());
  }
  void koy(const std::string& y, const std::string& govde) {
    DenemeYanit d;
    d.Govde = govde;
    site_->koy(y, d);
  }
  // Publishes an archive with the php.exe stand-in as the only qualifying 8.3 build.
  void yayinla() {
    std::string exe;
    ASSERT_TRUE(dosyaOku(yerelYol(VORLEK_PHP_YERINE), exe));
    const std::string arsiv = denemeZip(
        {{"php.exe", exe}, {"ext/php_pdo_sqlite.dll", "dll"}, {"ext/php_mbstring.dll", "dll"}});
    koy("/downloads/releases/releases.json",
        "{\"8.3\":{\"nts-vs16-x64\":{\"zip\":{\"path\":\"php-8.3.99-nts-Win32-vs16-x64.zip\","
        "\"sha256\":\"" +
            sha256Hex(arsiv) + "\"}}}}");
    koy("/downloads/releases/php-8.3.99-nts-Win32-vs16-x64.zip", arsiv);
  }

  std::unique_ptr<DenemeSite> site_;
  std::unique_ptr<GeciciOrtam> php_, vc_;
  // A progress record of the test's own, whichever way the tests are run.
  Hazirlik kayit_;
};

}  // namespace

TEST_F(WindowsHazirlik, DownloadsUnpacksAndVerifiesTheRuntime) {
  yayinla();
  bilesenHazirla(kayit_);
  {
    std::lock_guard<std::mutex> k(kayit_.kilit);
    EXPECT_TRUE(kayit_.tamam) << kayit_.hata;
    EXPECT_EQ(kayit_.adim, "Bileşenler hazır");
  }
  const std::string klasor = yol(veriKlasoru(), "php");
  EXPECT_EQ(phpYolu(), yol(klasor, "php.exe"));
  std::string ini;
  ASSERT_TRUE(dosyaOku(yol(klasor, "php.ini"), ini));
  EXPECT_NE(ini.find("extension=mbstring\r\nextension=pdo_sqlite\r\n"), std::string::npos);
  EXPECT_FALSE(dosyaVar(yol(veriKlasoru(), "php-indirilen.zip")));
  std::string gunlukMetni;
  ASSERT_TRUE(dosyaOku(gunlukDosyasi(), gunlukMetni));
  EXPECT_NE(gunlukMetni.find("PHP hazır: 8.3.99 sqlite"), std::string::npos);
}

TEST_F(WindowsHazirlik, APhpThatCannotLoadIsToldByWhatItWroteOnStandardError) {
  const std::string uyari =
      "PHP Warning:  PHP Startup: Unable to load dynamic library 'pdo_sqlite' (tried: "
      "ext\\php_pdo_sqlite.dll (The specified module could not be found)) in Unknown on line 0";
  GeciciOrtam hata("VORLEK_YERINE_HATA", uyari);
  yayinla();
  // phpKur itself: the tests of this program share one process, and so its progress record.
  Hata h = phpKur(kayit_);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin(), "PHP çalıştırılamadı: " + uyari);
  EXPECT_FALSE(dosyaVar(yol(veriKlasoru(), "php", "php.exe")));
}

TEST_F(WindowsHazirlik, ARuntimeWithoutSqliteIsRemovedWhetherNewOrFoundPresent) {
  GeciciOrtam cikti("VORLEK_YERINE_CIKTI", std::string("8.3.99 SQLITE-YOK"));
  yayinla();
  const std::string exe = yol(veriKlasoru(), "php", "php.exe");
  Hata h = phpKur(kayit_);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin(), "PHP çalıştırılamadı: 8.3.99 SQLITE-YOK");
  EXPECT_FALSE(dosyaVar(exe));
  EXPECT_EQ(site_->istekler().size(), 2u);  // one index, one archive

  // One left present by an earlier version: checked, refused and removed, nothing downloaded.
  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "php")));
  std::error_code ec;
  std::filesystem::copy_file(fsYol(yerelYol(VORLEK_PHP_YERINE)), fsYol(exe), ec);
  ASSERT_FALSE(ec) << ec.message();
  h = phpKur(kayit_);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin(), "PHP çalıştırılamadı: 8.3.99 SQLITE-YOK");
  EXPECT_FALSE(dosyaVar(exe));
  EXPECT_EQ(site_->istekler().size(), 2u);
}

TEST_F(WindowsHazirlik, UnsignedVisualCppInstallerIsDeletedAndNeverRun) {
  GeciciKlasor sistem;  // a system folder without vcruntime140.dll
  GeciciOrtam kok("SystemRoot", sistem.yol());
  koy("/vs/17/release/vc_redist.x64.exe", "MZ imzasız bir kurucu");
  Hata h = vcRuntimeDenetle(kayit_);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin(), "Visual C++ çalışma zamanı kurulamadı. Yönetici izni verip tekrar deneyin.");
  EXPECT_EQ(site_->istekler().size(), 1u);
  EXPECT_EQ(site_->istekler()[0].Yol, "/vs/17/release/vc_redist.x64.exe");
  const std::string kurucu = yolMetni(std::filesystem::temp_directory_path() / "vc_redist.x64.exe");
  EXPECT_FALSE(dosyaVar(kurucu));

  // A missing installer is a download error with its label.
  site_->degistir([](auto& t) { t.clear(); });
  h = vcRuntimeDenetle(kayit_);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin(), "Visual C++ indiriliyor: sunucu 404 döndürdü");
}

TEST_F(WindowsHazirlik, PresentRuntimeNeedsNoDownload) {
  GeciciKlasor sistem;
  ASSERT_FALSE(klasorOlustur(yol(sistem.yol(), "System32")));
  ASSERT_FALSE(dosyaYaz(yol(sistem.yol(), "System32", "vcruntime140.dll"), "dll"));
  GeciciOrtam kok("SystemRoot", sistem.yol());
  EXPECT_FALSE(vcRuntimeDenetle(kayit_));
  EXPECT_TRUE(site_->istekler().empty());
}
