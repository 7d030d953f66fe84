#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

#include "../sunucu/deneme_http.hpp"
#include "cekirdek/ortam.hpp"
#include "cekirdek/php_kurulum.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"

namespace {

// A download site of the PHP project on the loopback interface: the release index and the
// archives beside it.
class KurulumTesti : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    VeriKlasoruTesti::SetUp();
    site_ = std::make_unique<DenemeSite>();
    ortam_ = std::make_unique<GeciciOrtam>("VORLEK_PHP_SITE", site_->adres() + "/");
  }
  void koy(const std::string& y, DenemeYanit yanit) { site_->koy(y, std::move(yanit)); }
  void dizin(const std::string& metin, int durum = 200) {
    DenemeYanit y;
    y.Durum = durum;
    y.Govde = metin;
    koy("/downloads/releases/releases.json", y);
  }
  std::string dosya() const { return yol(veriKlasoru(), "indirilen.bin"); }

  std::unique_ptr<DenemeSite> site_;
  std::unique_ptr<GeciciOrtam> ortam_;
  // A progress record of the test's own, whichever way the tests are run.
  Hazirlik kayit_;
};

std::string yapi(const std::string& ad, const std::string& path, const std::string& sha) {
  return "\"" + ad + "\":{\"version\":\"x\",\"zip\":{\"path\":\"" + path + "\",\"sha256\":\"" +
         sha + "\",\"size\":\"30MB\"}}";
}

}  // namespace

TEST_F(KurulumTesti, ReleaseIndexPicksTheFirstQualifyingBranch) {
  struct Durum {
    const char* ne;
    std::string dizin;
    std::string yol, ozet, hata;
  };
  const std::string uygun82 = yapi("nts-vs16-x64", "php-8.2.1-nts-x64.zip", "a82");
  const Durum durumlar[] = {
      {"8.3 has no qualifying build, 8.4 has",
       "{\"8.3\":{\"version\":\"8.3.9\"," + yapi("ts-vs16-x64", "t.zip", "1") + "," +
           yapi("nts-vs16-x86", "x86.zip", "2") + "},\"8.4\":{" +
           yapi("nts-vs17-x64", "php-8.4.2-nts-x64.zip", "b84") + "}}",
       "php-8.4.2-nts-x64.zip", "b84", ""},
      {"empty or missing digest is passed over",
       "{\"8.3\":{" + yapi("nts-vs16-x64", "bos.zip", "") +
           ",\"nts-vs17-x64\":{\"zip\":{\"path\":\"eksik.zip\"}}},\"8.2\":{" + uygun82 + "}}",
       "php-8.2.1-nts-x64.zip", "a82", ""},
      {"8.3 comes first",
       "{\"8.2\":{" + uygun82 + "},\"8.4\":{" + yapi("nts-a-x64", "84.zip", "4") + "},\"8.3\":{" +
           yapi("nts-b-x64", "83.zip", "3") + "}}",
       "83.zip", "3", ""},
      {"no qualifying build", "{\"8.1\":{" + yapi("nts-vs16-x64", "81.zip", "1") + "},\"8.3\":5}",
       "", "", "Uygun PHP sürümü bulunamadı"},
      {"not JSON", "<html>bakım</html>", "", "", "PHP sürüm listesi okunamadı"},
      {"not an object", "[1,2]", "", "", "PHP sürüm listesi okunamadı"},
  };
  for (const Durum& d : durumlar) {
    dizin(d.dizin);
    std::string adres, ozet;
    Hata h = phpSurumBul(adres, ozet, kayit_);
    if (d.hata.empty()) {
      ASSERT_FALSE(h) << d.ne << ": " << h.metin();
      EXPECT_EQ(adres, site_->adres() + "/downloads/releases/" + d.yol) << d.ne;
      EXPECT_EQ(ozet, d.ozet) << d.ne;
    } else {
      ASSERT_TRUE(h) << d.ne;
      EXPECT_EQ(h.metin(), d.hata) << d.ne;
    }
  }
  // Whatever the status, the body is read as the index.
  dizin("{\"8.3\":{" + yapi("nts-x-x64", "s.zip", "5") + "}}", 404);
  std::string adres, ozet;
  EXPECT_FALSE(phpSurumBul(adres, ozet, kayit_));
  std::lock_guard<std::mutex> k(kayit_.kilit);
  EXPECT_EQ(kayit_.adim, "PHP sürümü denetleniyor");
  EXPECT_EQ(kayit_.yuzde, 2);
}

TEST_F(KurulumTesti, AnIndexWhoseBodyBreaksOffIsAnAnswerThatCannotBeRead) {
  const std::string tam = "{\"8.3\":{" + yapi("nts-vs16-x64", "php-8.3.9-nts-x64.zip", "a") + "}}";
  // Cut right after the headers, and in the middle of the index.
  for (const long long kesme : {0LL, static_cast<long long>(tam.size() / 2)}) {
    DenemeYanit y;
    y.Govde = tam;
    y.Kesme = kesme;
    koy("/downloads/releases/releases.json", y);
    std::string adres, ozet;
    Hata h = phpSurumBul(adres, ozet, kayit_);
    ASSERT_TRUE(h) << kesme;
    EXPECT_EQ(h.metin(), "PHP sürüm listesi okunamadı") << kesme;
  }
}

TEST_F(KurulumTesti, UnreachableOrUnsafeSites) {
  std::string adres, ozet;
  {
    GeciciOrtam kapali("VORLEK_PHP_SITE", "http://127.0.0.1:" + std::to_string(sistemPortu()));
    Hata h = phpSurumBul(adres, ozet, kayit_);
    ASSERT_TRUE(h);
    EXPECT_EQ(h.metin(), "PHP indirme sunucusuna ulaşılamadı. İnternet bağlantısını denetleyin.");
  }
  {
    // Code is fetched over https, or plain http only from this machine.
    GeciciOrtam acik("VORLEK_PHP_SITE", std::string("http://ayna.example.com"));
    EXPECT_TRUE(phpSurumBul(adres, ozet, kayit_));
  }
  EXPECT_TRUE(indirmeAdresiUygun("https://windows.php.net"));
  EXPECT_TRUE(indirmeAdresiUygun("HTTP://127.0.0.1:8080"));
  EXPECT_TRUE(indirmeAdresiUygun("http://localhost/x"));
  EXPECT_FALSE(indirmeAdresiUygun("http://127.0.0.1.example.com"));
  EXPECT_FALSE(indirmeAdresiUygun("http://localhost@evil.example.com"));
  EXPECT_FALSE(indirmeAdresiUygun("http://127.0.0.1:80@evil.example.com/"));
  EXPECT_FALSE(indirmeAdresiUygun("https://u@windows.php.net"));
  EXPECT_FALSE(indirmeAdresiUygun("ftp://127.0.0.1"));
  EXPECT_FALSE(indirmeAdresiUygun("https://"));
}

TEST_F(KurulumTesti, DownloadStreamsChecksAndReportsProgress) {
  std::string govde;
  for (int i = 0; govde.size() < 2600000; ++i) govde += std::to_string(i) + ",";
  DenemeYanit y;
  y.Govde = govde;
  koy("/arsiv.zip", y);
  std::string buyukOzet = sha256Hex(govde);
  for (char& c : buyukOzet) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  ASSERT_FALSE(dosyaYaz(dosya(), "eski ve daha uzun bir içerik olan dosya" + govde));
  Hata h =
      indir(site_->adres() + "/arsiv.zip", dosya(), buyukOzet, "PHP indiriliyor", 5, 80, kayit_);
  ASSERT_FALSE(h) << h.metin();
  std::string okunan;
  ASSERT_TRUE(dosyaOku(dosya(), okunan));
  EXPECT_TRUE(okunan == govde);  // truncated first, then written whole
  {
    std::lock_guard<std::mutex> k(kayit_.kilit);
    EXPECT_EQ(kayit_.adim, "PHP indiriliyor (2 / 2 MB)");
    EXPECT_EQ(kayit_.yuzde, 80);
  }

  // No announced length: no progress steps at all.
  y.UzunlukYok = true;
  koy("/uzunluksuz.zip", y);
  kayit_.yaz("önceki adım", 1);
  ASSERT_FALSE(indir(site_->adres() + "/uzunluksuz.zip", dosya(), sha256Hex(govde),
                     "PHP indiriliyor", 5, 80, kayit_));
  std::lock_guard<std::mutex> k(kayit_.kilit);
  EXPECT_EQ(kayit_.adim, "önceki adım");
  EXPECT_EQ(kayit_.yuzde, 1);
}

TEST_F(KurulumTesti, DownloadFailures) {
  DenemeYanit kesik;
  kesik.Govde = std::string(200000, 'k');
  kesik.Kesme = 70000;
  koy("/kesik.zip", kesik);
  DenemeYanit iyi;
  iyi.Govde = "arşiv";
  koy("/iyi.zip", iyi);
  const std::string kapali = "http://127.0.0.1:" + std::to_string(sistemPortu()) + "/a.zip";

  struct Durum {
    std::string adres, ozet, hedef, hata;
    bool dosyaKalir;
  };
  const Durum durumlar[] = {
      {site_->adres() + "/iyi.zip", std::string(64, '0'), dosya(),
       "PHP indiriliyor: dosya doğrulanamadı (SHA-256 tutmadı)", false},
      {site_->adres() + "/yok.zip", "", dosya(), "PHP indiriliyor: sunucu 404 döndürdü", false},
      {site_->adres() + "/kesik.zip", "", dosya(), "PHP indiriliyor: indirme yarıda kesildi", true},
      {kapali, "", dosya(), "PHP indiriliyor: bağlantı kurulamadı", false},
  };
  for (const Durum& d : durumlar) {
    dosyaSil(d.hedef);
    Hata h = indir(d.adres, d.hedef, d.ozet, "PHP indiriliyor", 5, 80);
    ASSERT_TRUE(h) << d.adres;
    EXPECT_EQ(h.metin(), d.hata);
    EXPECT_EQ(dosyaVar(d.hedef), d.dosyaKalir) << d.adres;
  }
  // The target cannot be created: the system's error, not a network one.
  Hata h = indir(site_->adres() + "/iyi.zip", yol(veriKlasoru(), "yok", "x.zip"), "",
                 "PHP indiriliyor", 5, 80);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin().find("PHP indiriliyor"), std::string::npos) << h.metin();
}
