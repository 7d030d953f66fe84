// The whole component preparation on Linux: packages beside the program, a download from a
// loopback copy of the PHP site, unpacking, php.ini and the verification run. The "PHP" of
// the archives is a small shell script that prints what a real one would.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "deneme_http.hpp"
#include "deneme_zip.hpp"
#include "cekirdek/ortam.hpp"
#include "cekirdek/php_kurulum.hpp"
#include "cekirdek/php_yolu.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"

namespace {

std::string sahtePhp(const std::string& cikti) {
  return "#!/bin/sh\nprintf '%s' '" + cikti + "'\n";
}

std::string phpArsivi(const std::string& cikti, const std::string& ekAd = "") {
  std::vector<DenemeGirdi> g = {{"php", sahtePhp(cikti)},
                                {"ext/", "", false},
                                {"ext/php_pdo_sqlite.dll", "dll"},
                                {"ext/php_opcache.dll", "dll"}};
  if (!ekAd.empty()) g.push_back({ekAd, "x"});
  return denemeZip(g);
}

class HazirlikTesti : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    VeriKlasoruTesti::SetUp();
    ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
    // No php on the search path: the launcher must provide its own.
    yol_ = std::make_unique<GeciciOrtam>("PATH", std::string("/vorlek-olmayan-klasor"));
    site_ = std::make_unique<DenemeSite>();
  }
  // Publishes `arsiv` as the only qualifying 8.3 build.
  void yayinla(const std::string& arsiv) {
    DenemeYanit d;
    d.Govde = "{\"8.3\":{\"nts-vs16-x64\":{\"zip\":{\"path\":\"php-8.3.99.zip\",\"sha256\":\"" +
              sha256Hex(arsiv) + "\"}}}}";
    site_->koy("/downloads/releases/releases.json", d);
    DenemeYanit a;
    a.Govde = arsiv;
    site_->koy("/downloads/releases/php-8.3.99.zip", a);
    // The old setting goes first, so that its restoring does not undo the new one.
    site_ortam_.reset();
    site_ortam_ = std::make_unique<GeciciOrtam>("VORLEK_PHP_SITE", site_->adres());
  }
  std::string phpKlasoru() const { return yol(veriKlasoru(), "php"); }
  std::string gunlukMetni() const {
    std::string s;
    dosyaOku(gunlukDosyasi(), s);
    return s;
  }

  std::unique_ptr<GeciciOrtam> yol_, site_ortam_;
  std::unique_ptr<DenemeSite> site_;
  // A progress record of the test's own: the process's one would carry one test's end into
  // the next.
  Hazirlik kayit_;
};

}  // namespace

TEST_F(HazirlikTesti, DownloadsUnpacksWritesIniAndVerifies) {
  yayinla(phpArsivi("8.3.99 sqlite"));
  ASSERT_FALSE(bilesenHazirMi());
  bilesenHazirla(kayit_);
  Hazirlik& h = kayit_;
  {
    std::lock_guard<std::mutex> k(h.kilit);
    EXPECT_TRUE(h.tamam);
    EXPECT_FALSE(h.calisiyor);
    EXPECT_EQ(h.hata, "");
    EXPECT_EQ(h.adim, "Bileşenler hazır");
    EXPECT_EQ(h.yuzde, 100);
  }
  EXPECT_TRUE(bilesenHazirMi());
  EXPECT_EQ(phpYolu(), yol(phpKlasoru(), "php"));
  std::string ini;
  ASSERT_TRUE(dosyaOku(yol(phpKlasoru(), "php.ini"), ini));
  EXPECT_NE(ini.find("extension=pdo_sqlite\r\n"), std::string::npos);
  EXPECT_NE(ini.find("zend_extension=opcache\r\n"), std::string::npos);
  EXPECT_EQ(ini.find("extension=intl"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(fsYol(phpKlasoru() + ".yeni")));
  EXPECT_FALSE(dosyaVar(yol(veriKlasoru(), "php-indirilen.zip")));
  EXPECT_NE(gunlukMetni().find("PHP hazır: 8.3.99 sqlite"), std::string::npos);

  // Once done, later requests in the process do nothing.
  const size_t istek = site_->istekler().size();
  bilesenHazirla(kayit_);
  EXPECT_EQ(site_->istekler().size(), istek);
}

TEST_F(HazirlikTesti, APhpWithoutSqliteOfOurOwnFailsAndIsNeverFoundPresent) {
  yayinla(phpArsivi("8.3.99 SQLITE-YOK"));
  bilesenHazirla(kayit_);
  {
    std::lock_guard<std::mutex> k(kayit_.kilit);
    EXPECT_FALSE(kayit_.tamam);
    EXPECT_FALSE(kayit_.calisiyor);
    EXPECT_EQ(kayit_.hata, "PHP çalıştırılamadı: 8.3.99 SQLITE-YOK");
    EXPECT_EQ(kayit_.adim, "PHP denetleniyor");
    EXPECT_EQ(kayit_.yuzde, 95);
  }
  EXPECT_NE(
      gunlukMetni().find("bileşen hazırlığı başarısız: PHP çalıştırılamadı: 8.3.99 SQLITE-YOK"),
      std::string::npos);
  // Left in place, it would count as present: the screen would go on to the company form
  // and the product would start on it.
  EXPECT_FALSE(std::filesystem::exists(fsYol(phpKlasoru())));
  EXPECT_FALSE(bilesenHazirMi());

  // One left present by an earlier version is checked like a new one, fails and goes too.
  ASSERT_FALSE(klasorOlustur(phpKlasoru()));
  ASSERT_FALSE(dosyaYaz(yol(phpKlasoru(), "php"), sahtePhp("8.3.98 SQLITE-YOK"), 0755));
  const std::size_t istek = site_->istekler().size();
  bilesenHazirla(kayit_);
  {
    std::lock_guard<std::mutex> k(kayit_.kilit);
    EXPECT_FALSE(kayit_.tamam);
    EXPECT_EQ(kayit_.hata, "PHP çalıştırılamadı: 8.3.98 SQLITE-YOK");
  }
  EXPECT_EQ(site_->istekler().size(), istek) << "a present runtime is not downloaded again";
  EXPECT_FALSE(std::filesystem::exists(fsYol(phpKlasoru())));

  // The try after that prepares it afresh.
  yayinla(phpArsivi("8.3.99 sqlite"));
  bilesenHazirla(kayit_);
  std::lock_guard<std::mutex> k(kayit_.kilit);
  EXPECT_TRUE(kayit_.tamam) << kayit_.hata;
  EXPECT_EQ(kayit_.hata, "");
  EXPECT_TRUE(dosyaVar(yol(phpKlasoru(), "php")));
}

TEST_F(HazirlikTesti, APresentPhpOfTheProgramFolderIsCheckedButNeverRemoved) {
  const std::string php = yol(programKlasoru(), "php", "php");
  ASSERT_FALSE(klasorOlustur(yol(programKlasoru(), "php")));
  ASSERT_FALSE(dosyaYaz(php, sahtePhp("8.3.1 SQLITE-YOK"), 0755));
  Hata h = phpKur(kayit_);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin(), "PHP çalıştırılamadı: 8.3.1 SQLITE-YOK");
  EXPECT_TRUE(dosyaVar(php));
}

TEST_F(HazirlikTesti, PackageBesideTheProgramLastInByteOrderIsUsedAndKept) {
  const std::string bilesen = yol(programKlasoru(), "bilesen");
  ASSERT_FALSE(klasorOlustur(bilesen));
  const std::pair<const char*, const char*> paketler[] = {
      {"php-8.3.9-nts-Win32-vs16-x64.zip", "8.3.9 sqlite"},
      {"php-8.3.10-nts-Win32-vs16-x64.zip", "8.3.10 sqlite"},
      {"php-8.4.1-Win32-vs17-x64.zip", "ts 8.4.1 sqlite"},  // thread-safe: not a package
  };
  for (const auto& [ad, cikti] : paketler) {
    ASSERT_FALSE(dosyaYaz(yol(bilesen, ad), phpArsivi(cikti), 0644));
  }
  Hata h = phpKur(kayit_);
  ASSERT_FALSE(h) << h.metin();
  EXPECT_NE(gunlukMetni().find("PHP hazır: 8.3.9 sqlite"), std::string::npos) << gunlukMetni();
  for (const auto& [ad, cikti] : paketler) EXPECT_TRUE(dosyaVar(yol(bilesen, ad)));
  EXPECT_TRUE(site_->istekler().empty());
}

TEST_F(HazirlikTesti, ArchiveWithAPathOutsideLeavesNoRuntime) {
  yayinla(phpArsivi("8.3.99 sqlite", "../x"));
  Hata h = phpKur(kayit_);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin(), "zip içinde geçersiz yol");
  EXPECT_FALSE(std::filesystem::exists(fsYol(phpKlasoru())));
  EXPECT_FALSE(dosyaVar(yol(veriKlasoru(), "x")));
  EXPECT_FALSE(dosyaVar(yol(veriKlasoru(), "php-indirilen.zip")));
  EXPECT_FALSE(bilesenHazirMi());
}

TEST_F(HazirlikTesti, PhpInTheProgramFolderNeedsNothing) {
  const std::string php = yol(programKlasoru(), "php", "php");
  ASSERT_FALSE(klasorOlustur(yol(programKlasoru(), "php")));
  ASSERT_FALSE(dosyaYaz(php, sahtePhp("8.3.1 sqlite"), 0755));
  EXPECT_FALSE(phpKur(kayit_));
  EXPECT_FALSE(std::filesystem::exists(fsYol(phpKlasoru())));
}

TEST_F(HazirlikTesti, WithoutAnySourceTheDistributionsPackagesAreNamed) {
  bilesenHazirla(kayit_);
  std::lock_guard<std::mutex> k(kayit_.kilit);
  EXPECT_FALSE(kayit_.tamam);
  EXPECT_NE(kayit_.hata.find("php-cli"), std::string::npos) << kayit_.hata;
  EXPECT_NE(kayit_.hata.find("php-sqlite3"), std::string::npos) << kayit_.hata;
}

TEST_F(HazirlikTesti, ASecondRequestWhileOneRunsChangesNothing) {
  const std::string arsiv = phpArsivi("8.3.99 sqlite");
  yayinla(arsiv);
  site_->degistir([](auto& t) { t["/downloads/releases/php-8.3.99.zip"].BeklemeMs = 1500; });
  // Joined on every way out of the test, a failed assertion included.
  std::jthread ilk([this] { bilesenHazirla(kayit_); });
  bool basladi = false;
  for (int i = 0; i < 200 && !basladi; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> k(kayit_.kilit);
    basladi = kayit_.calisiyor;
  }
  ASSERT_TRUE(basladi);
  bilesenHazirla(kayit_);  // returns at once
  {
    std::lock_guard<std::mutex> k(kayit_.kilit);
    EXPECT_TRUE(kayit_.calisiyor);
  }
  ilk.join();
  std::lock_guard<std::mutex> k(kayit_.kilit);
  EXPECT_TRUE(kayit_.tamam);
  EXPECT_EQ(site_->istekler().size(), 2u);  // one index, one archive
}

TEST_F(HazirlikTesti, ARuntimeThatPrintsNothingIsToldByItsExitStatus) {
  yayinla(denemeZip({{"php", "#!/bin/sh\nexit 7\n"}}));
  Hata h = phpKur(kayit_);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin(), "PHP çalıştırılamadı: çıkış kodu 7");
}

TEST_F(HazirlikTesti, TheVerificationRunShowsWhatPhpWroteOnEitherStream) {
  const std::string uyari =
      "PHP Warning:  PHP Startup: Unable to load dynamic library 'pdo_sqlite' (tried: "
      "ext/pdo_sqlite (ext/pdo_sqlite: cannot open shared object file)) in Unknown on line 0";
  struct Durum {
    const char* ne;
    std::string betik, hata;
  };
  const Durum durumlar[] = {
      {"a warning on standard error and a failed start",
       "#!/bin/sh\nprintf '\\n%s\\n' \"" + uyari + "\" >&2\nexit 255\n",
       "PHP çalıştırılamadı: " + uyari},
      {"the warning before the version line, both kept in order",
       "#!/bin/sh\nprintf '%s\\n' \"" + uyari + "\" >&2\nprintf '8.3.99 SQLITE-YOK'\n",
       "PHP çalıştırılamadı: " + uyari + "\n8.3.99 SQLITE-YOK"},
      {"only white space written: nothing to show but the exit status",
       "#!/bin/sh\nprintf ' \\n\\t' >&2\nexit 9\n", "PHP çalıştırılamadı: çıkış kodu 9"},
  };
  for (const Durum& d : durumlar) {
    std::filesystem::remove_all(fsYol(phpKlasoru()));
    yayinla(denemeZip({{"php", d.betik}}));
    Hata h = phpKur(kayit_);
    ASSERT_TRUE(h) << d.ne;
    EXPECT_EQ(h.metin(), d.hata) << d.ne;
    // A runtime of ours that does not run is not left to be found present.
    EXPECT_FALSE(dosyaVar(yol(phpKlasoru(), "php"))) << d.ne;
  }
}
