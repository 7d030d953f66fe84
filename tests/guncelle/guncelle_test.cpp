// The update client against a fake maker's service on a loopback port (both editions; the
// Windows one under Wine): the API's answers and limits, the check, and the installer's
// download, verification and start through a small installer stand-in that records its
// arguments.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "kurulum/guncelle.hpp"
#include "platform/http_istemci.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"
#include "sahte_servis.hpp"
#include "kurulum/sihirbaz.hpp"
#include "test_ortak.hpp"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const char* const ULASILAMADI = "İnternete ya da VORLEK sunucusuna ulaşılamadı.";
const char* const BAKIMDA = "Sunucu bakımda; program çevrimdışı çalışmaya devam eder.";
const char* const DOGRULANAMADI = "İndirilen güncelleme doğrulanamadı (SHA-256 tutmadı).";
const char* const BASLATILDI = "/S\n/GUNCELLEME\n--\n";

DenemeYanit yanit(int durum, std::string govde) {
  DenemeYanit y;
  y.Durum = durum;
  y.Govde = std::move(govde);
  return y;
}

std::string buyuk(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class Guncelleme : public ::testing::Test {
 protected:
  void SetUp() override {
    kayit_ = yol(veri_.yol(), "kurucu-kayit.txt");
    ortamlar_.push_back(std::make_unique<GeciciOrtam>("VORLEK_VERI", veri_.yol()));
    ortamlar_.push_back(std::make_unique<GeciciOrtam>("VORLEK_PROGRAM", program_.yol()));
    ortamlar_.push_back(std::make_unique<GeciciOrtam>("VORLEK_TEST_KAYIT", kayit_));
    // A trailing "/" is dropped from the base address.
    sunucuyuAyarla(servis_.adres() + "/");
    ASSERT_EQ(servisAdresi(), servis_.adres());
    guncelleAyar() = GuncelleAyar{};
    guncelleAyar().ApiSiniri = 10s;
    guncelleAyar().IndirmeSiniri = 20s;
    ASSERT_TRUE(dosyaOku(yerelYol(VORLEK_KURUCU), kurucu_));
  }
  void TearDown() override { guncelleAyar() = GuncelleAyar{}; }

  void sunucuyuAyarla(const std::string& adres) {
    sunucu_.reset();  // puts the old value back first
    sunucu_ = std::make_unique<GeciciOrtam>("VORLEK_SUNUCU", adres);
    ASSERT_EQ(ortamDegiskeni("VORLEK_SUNUCU"), adres);
    ASSERT_FALSE(klasorleriHazirla());
  }
  std::string kayit() {
    std::string s;
    dosyaOku(kayit_, s);
    return s;
  }
  // Returns the names in the data folder that begin with "guncelleme-", temporary ones too.
  std::vector<std::string> kurucuDosyalari() {
    std::vector<std::string> adlar;
    for (const auto& g : std::filesystem::directory_iterator(fsYol(veri_.yol()))) {
      const std::string ad = g.path().filename().string();
      if (ad.rfind("guncelleme-", 0) == 0) adlar.push_back(ad);
    }
    return adlar;
  }
  std::string gunlukMetni() {
    std::string s;
    dosyaOku(gunlukDosyasi(), s);
    return s;
  }

  GeciciKlasor veri_, program_;
  SahteServis servis_;
  std::vector<std::unique_ptr<GeciciOrtam>> ortamlar_;
  std::unique_ptr<GeciciOrtam> sunucu_;
  std::string kayit_;
  std::string kurucu_;  // the installer stand-in's bytes
};

// ---- The API client ----

TEST_F(Guncelleme, ApiReturnsAnyObjectAndNamesEveryOtherAnswer) {
  const std::string buyukNesne = [] {
    std::string s = "{\"ok\":true,\"x\":\"";
    s += std::string(4 * 1024 * 1024 - s.size() - 2, 'a');
    return s + "\"}";
  }();
  ASSERT_EQ(buyukNesne.size(), 4u * 1024 * 1024);
  struct Vaka {
    const char* ad;
    int durum;
    std::string govde;
    std::optional<std::string> hata;  // nullopt: the object comes back
  } vakalar[] = {
      {"200 object", 200, R"({"ok": true})", std::nullopt},
      {"404 object", 404, R"({"ok": false, "mesaj": "Cihaz kayıtlı değil."})", std::nullopt},
      {"503 object", 503, R"({"ok": true})", BAKIMDA},
      {"503 empty", 503, "", BAKIMDA},
      {"bakim true", 200, R"({"ok": true, "bakim": true})", BAKIMDA},
      {"bakim as text", 200, R"({"ok": true, "bakim": "true"})", std::nullopt},
      {"500 html", 500, "<html><body>Hata</body></html>", "Sunucudan beklenmeyen yanıt (HTTP 500)."},
      {"array", 200, "[1, 2]", "Sunucudan beklenmeyen yanıt (HTTP 200)."},
      {"empty", 204, "", "Sunucudan beklenmeyen yanıt (HTTP 204)."},
      {"4 MiB object", 200, buyukNesne, std::nullopt},
      {"over 4 MiB", 200, buyukNesne + " ", "Sunucudan beklenmeyen yanıt (HTTP 200)."},
  };
  for (const auto& d : vakalar) {
    SCOPED_TRACE(d.ad);
    servis_.denetim(d.govde, d.durum);
    json yanit;
    const Hata h = api("/api/surum", guncellemeIstegi(), yanit);
    if (d.hata) {
      ASSERT_TRUE(h);
      EXPECT_EQ(h.metin(), *d.hata);
      EXPECT_TRUE(yanit.is_null());
    } else {
      ASSERT_FALSE(h) << h.metin();
      EXPECT_EQ(yanit, json::parse(d.govde));
    }
  }
}

TEST_F(Guncelleme, ApiSendsItsHeadersAndTheDeviceDescription) {
  servis_.denetim(R"({"ok": true})");
  json yanit;
  ASSERT_FALSE(api("/api/surum", guncellemeIstegi(), yanit));
  const auto istekler = servis_.istekler();
  ASSERT_EQ(istekler.size(), 1u);
  const DenemeIstek& i = istekler[0];
  EXPECT_EQ(i.Yontem, "POST");
  EXPECT_EQ(i.Yol, "/api/surum");
  EXPECT_EQ(istekBasligi(i, "Content-Type"), "application/json");
  EXPECT_EQ(istekBasligi(i, "Accept"), "application/json");
  EXPECT_EQ(istekBasligi(i, "User-Agent"), "VORLEK-ORBENO/3.2.0 (" + isletimAdi() + ")");
  EXPECT_EQ(json::parse(i.Govde), json({{"donanim", donanimKimligi()},
                                        {"cihaz_adi", bilgisayarAdi()},
                                        {"isletim", isletimAdi()},
                                        {"surum", "3.2.0"},
                                        {"urun", "orbeno"}}));
}

TEST_F(Guncelleme, ApiGivesUpOnAServiceThatIsSilentOrAbsent) {
  guncelleAyar().ApiSiniri = 700ms;
  DenemeYanit sessiz;
  sessiz.OnceMs = 8000;
  sessiz.Govde = R"({"ok": true})";
  servis_.denetim(sessiz);
  json yanit;
  auto bas = std::chrono::steady_clock::now();
  Hata h = api("/api/surum", guncellemeIstegi(), yanit);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin(), ULASILAMADI);
  // Well under the 8 s the silent service would take, whatever the machine's speed.
  EXPECT_LT(std::chrono::steady_clock::now() - bas, 7s);

  // Nobody listens on a port the system just handed out and took back.
  const int kapali = sistemPortu();
  ASSERT_GT(kapali, 0);
  sunucuyuAyarla("http://127.0.0.1:" + std::to_string(kapali));
  h = api("/api/surum", guncellemeIstegi(), yanit);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin(), ULASILAMADI);
}

TEST_F(Guncelleme, OnlyHttpsOrLoopbackServiceAddressesAreUsed) {
  struct {
    const char* adres;
    bool uygun;
  } adresler[] = {
      {"https://servis.vorlek.com.tr", true},  {"HTTPS://ayna.example.com:8443/x", true},
      {"http://127.0.0.1:8080", true},         {"http://localhost", true},
      {"http://[::1]:9000", true},             {"http://servis.vorlek.com.tr", false},
      {"http://127.0.0.1.example.com", false}, {"http://localhost@evil.example.com", false},
      {"ftp://127.0.0.1", false},              {"servis.vorlek.com.tr", false},
      {"https://", false},
  };
  for (const auto& a : adresler) EXPECT_EQ(servisAdresiUygun(a.adres), a.uygun) << a.adres;

  // Nothing goes out to a plain-HTTP address of another machine.
  sunucuyuAyarla("http://192.0.2.1");
  json yanit;
  GuncellemeBilgisi b;
  const Hata h = guncellemeDenetle(b);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin(), "Güncelleme sunucusunun adresi güvenli değil: http://192.0.2.1");
}

// ---- The check ----

TEST(Rfc3339, WritesTheOffsetOrZ) {
  EXPECT_EQ(rfc3339(2026, 12, 31, 9, 5, 7, 0), "2026-12-31T09:05:07Z");
  EXPECT_EQ(rfc3339(2026, 1, 2, 23, 59, 0, 180), "2026-01-02T23:59:00+03:00");
  EXPECT_EQ(rfc3339(2026, 6, 30, 0, 0, 1, -330), "2026-06-30T00:00:01-05:30");
}

TEST_F(Guncelleme, CheckFillsTheRecordAndRecordsTheTimeOfASuccess) {
  const std::regex rfc(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))");
  const std::string once = "2020-01-01T00:00:00Z";
  struct Vaka {
    const char* ad;
    std::string govde;
    std::optional<std::string> hata;
    json beklenen;  // the record as JSON on success
  } vakalar[] = {
      {"update",
       R"({"ok": true, "guncelleme": true, "surum": "3.3.0", "baslik": "Bahar sürümü",
           "notlar": "• Terazi\n• Fiş", "zorunlu": true, "mesaj": "İki dakika sürer.",
           "sha256": "AB12"})",
       std::nullopt,
       {{"var", true}, {"surum", "3.3.0"}, {"baslik", "Bahar sürümü"}, {"notlar", "• Terazi\n• Fiş"},
        {"zorunlu", true}, {"mesaj", "İki dakika sürer."}, {"sha256", "AB12"}}},
      {"current", R"({"ok": true, "guncelleme": false})", std::nullopt, {{"var", false}}},
      {"values of other kinds",
       R"({"ok": true, "guncelleme": "true", "surum": 3.3, "zorunlu": 1, "mesaj": null})",
       std::nullopt, {{"var", false}}},
      {"refusal", R"({"ok": false, "mesaj": "Lisans süresi dolmuş."})", "Lisans süresi dolmuş.",
       nullptr},
      {"neither ok nor mesaj", R"({"guncelleme": true, "surum": "9.9"})", "", nullptr},
      {"ok as text", R"({"ok": "true", "guncelleme": true})", "", nullptr},
  };
  for (const auto& d : vakalar) {
    SCOPED_TRACE(d.ad);
    Durum eski;
    eski.SonGuncelleme = once;
    ASSERT_FALSE(durumYaz(eski));
    servis_.denetim(d.govde);
    GuncellemeBilgisi b;
    b.Surum = "kalıntı";
    const Hata h = guncellemeDenetle(b);
    if (d.hata) {
      ASSERT_TRUE(h);
      EXPECT_EQ(h.metin(), *d.hata);
      EXPECT_EQ(guncellemeJson(b), json({{"var", false}}));
      EXPECT_EQ(durumOku().SonGuncelleme, once);
    } else {
      ASSERT_FALSE(h) << h.metin();
      EXPECT_EQ(guncellemeJson(b), d.beklenen);
      const std::string zaman = durumOku().SonGuncelleme;
      EXPECT_TRUE(std::regex_match(zaman, rfc)) << zaman;
      EXPECT_NE(zaman, once);
    }
  }
}

// The check's time and the kiosk choice are changed by two tasks at once; neither change is
// lost.
TEST_F(Guncelleme, TheCheckTimeAndAKioskChoiceMadeAtOnceBothSurvive) {
  servis_.denetim(R"({"ok": true, "guncelleme": false})");
  Sihirbaz ekran("jeton", std::make_shared<TekSeferlik>(), "servis");
  for (int tur = 0; tur < 12; ++tur) {
    SCOPED_TRACE(tur);
    ASSERT_FALSE(durumYaz(Durum{}));
    const bool acik = tur % 2 == 0;
    std::thread denetim([&] { EXPECT_TRUE(ekran.islem("guncelle-denetle", json::object())["ok"]); });
    std::thread secim([&] { EXPECT_TRUE(ekran.islem("kiosk", {{"acik", acik}})["ok"]); });
    denetim.join();
    secim.join();
    const Durum d = durumOku();
    EXPECT_FALSE(d.SonGuncelleme.empty());
    EXPECT_EQ(d.Kiosk, std::optional<bool>(acik));
  }
}

TEST_F(Guncelleme, TheCheckOperationWritesTheRecordForThePage) {
  servis_.surumVar("3.3.0", "");
  Sihirbaz ekran("jeton", std::make_shared<TekSeferlik>(), "servis");
  EXPECT_EQ(ekran.islem("guncelle-denetle", json::object()),
            json({{"ok", true}, {"guncelleme", {{"var", true}, {"surum", "3.3.0"}}}}));
  servis_.denetim("", 503);
  EXPECT_EQ(ekran.islem("guncelle-denetle", json::object()),
            json({{"ok", false}, {"mesaj", BAKIMDA}}));
}

// ---- The installation ----

TEST_F(Guncelleme, TheInstallerStartsOnlyAfterItsDigestMatched) {
  const std::string ozet = sha256Hex(kurucu_);
  const std::string yanlis = sha256Hex("başka bir dosya");
  struct Vaka {
    const char* ad;
    std::string denetimOzeti, baslikOzeti;
    long long kesme;  // -1: the whole body
    std::optional<std::string> hata;
  } vakalar[] = {
      {"check's digest in capitals", buyuk(ozet), "", -1, std::nullopt},
      {"header's digest in capitals", "", buyuk(ozet), -1, std::nullopt},
      {"header wins over a wrong check digest", yanlis, ozet, -1, std::nullopt},
      {"a wrong header beats the right check digest", ozet, yanlis, -1, DOGRULANAMADI},
      {"no digest from either", "", "", -1, DOGRULANAMADI},
      {"body cut short", ozet, "", static_cast<long long>(kurucu_.size() / 2),
       "Güncelleme indirme yarıda kesildi."},
  };
  const std::string dosya = kurucuDosyasi("3.3.0");
  EXPECT_EQ(fsYol(dosya).filename().string(),
            yolAyraci() == '/' ? "guncelleme-3.3.0.run" : "guncelleme-3.3.0.exe");
  for (const auto& d : vakalar) {
    SCOPED_TRACE(d.ad);
    dosyaSil(kayit_);
    servis_.surumVar("3.3.0", d.denetimOzeti);
    DenemeYanit y;
    y.Govde = kurucu_;
    y.Kesme = d.kesme;
    y.Basliklar = {{"Content-Type", "application/octet-stream"}};
    if (!d.baslikOzeti.empty()) y.Basliklar.emplace_back("X-Content-SHA256", d.baslikOzeti);
    servis_.indirme(y);
    const Hata h = guncellemeUygula();
    if (d.hata) {
      ASSERT_TRUE(h);
      EXPECT_EQ(h.metin(), *d.hata);
      EXPECT_EQ(kurucuDosyalari(), std::vector<std::string>{});
      // The start is synchronous: what did not start by now never will.
      EXPECT_EQ(kayit(), "");
      continue;
    }
    ASSERT_FALSE(h) << h.metin();
    EXPECT_TRUE(bekle([&] { return kayit() == BASLATILDI; }, 20s)) << kayit();
    EXPECT_NE(gunlukMetni().find("güncelleme indirildi 3.3.0 " + ozet), std::string::npos)
        << gunlukMetni();
    EXPECT_EQ(kurucuDosyalari(), std::vector<std::string>{fsYol(dosya).filename().string()});
    std::string kalan;
    ASSERT_TRUE(dosyaOku(dosya, kalan));  // the installer stays in the data folder
    EXPECT_EQ(kalan, kurucu_);
    if (yolAyraci() == '/') {
      const auto izin = std::filesystem::status(fsYol(dosya)).permissions();
      EXPECT_EQ(izin & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    }
  }
}

// The installer's word in "guncelleme.durum" decides: one that failed before it took over is
// the installation's error, with its reason; one that took over and failed later is not.
TEST_F(Guncelleme, AnInstallerThatFailsBeforeItTookOverIsTheInstallationsError) {
  struct Vaka {
    const char* ad;
    std::optional<std::string> kayit, durum;  // the stand-in's environment
    std::optional<std::string> hata;
  } vakalar[] = {
      {"ends at once without a word", std::nullopt, std::nullopt,
       "Güncelleme dosyası çalıştırılamadı (çıkış kodu 2)."},
      // ASCII: on Windows the stand-in reads its environment in the system's code page.
      {"says why", kayit_, "hata\nKurulum durdu: pkexec yok.\n", "Kurulum durdu: pkexec yok."},
      {"took over, then failed", kayit_, "basladi\n", std::nullopt},
  };
  for (const auto& v : vakalar) {
    SCOPED_TRACE(v.ad);
    servis_.surumVar("3.3.0", sha256Hex(kurucu_));
    servis_.kurucu(kurucu_);
    std::optional<GeciciOrtam> kayit, durum;
    kayit.emplace("VORLEK_TEST_KAYIT", v.kayit);
    durum.emplace("VORLEK_TEST_DURUM", v.durum);
    const Hata h = guncellemeUygula();
    if (!v.hata) {
      EXPECT_FALSE(h) << h.metin();
      continue;
    }
    ASSERT_TRUE(h);
    EXPECT_EQ(h.metin(), *v.hata);
    EXPECT_NE(gunlukMetni().find("güncelleme başlatılamadı: " + *v.hata), std::string::npos)
        << gunlukMetni();
  }
}

TEST_F(Guncelleme, TheDownloadRequestCarriesTheNewVersionAndNoServiceHeaders) {
  servis_.surumVar("3.3.0", sha256Hex(kurucu_));
  servis_.kurucu(kurucu_);
  ASSERT_FALSE(guncellemeUygula());
  EXPECT_TRUE(bekle([&] { return kayit() == BASLATILDI; }, 20s)) << kayit();
  const auto istekler = servis_.istekler();
  ASSERT_EQ(istekler.size(), 2u);  // the installation's own check, then the download
  json denetim = istekGovdesi(istekler, "/api/surum");
  json indirme = istekGovdesi(istekler, "/api/surum-indir");
  EXPECT_EQ(denetim["surum"], "3.2.0");
  EXPECT_EQ(indirme["surum"], "3.3.0");
  indirme["surum"] = "3.2.0";
  EXPECT_EQ(indirme, denetim);
  const DenemeIstek& i = istekler.back();
  EXPECT_EQ(i.Yontem, "POST");
  EXPECT_EQ(istekBasligi(i, "Content-Type"), "application/json");
  EXPECT_NE(istekBasligi(i, "Accept"), "application/json");  // the client's own default
  EXPECT_EQ(istekBasligi(i, "User-Agent").rfind("VORLEK-", 0), std::string::npos);
}

TEST_F(Guncelleme, RefusalsOfTheInstallationCarryTheirTexts) {
  struct Vaka {
    const char* ad;
    std::string denetim;
    int durum;
    std::string tur, govde;
    int onceMs;
    std::string hata;
  } vakalar[] = {
      {"no newer version", R"({"ok": true, "guncelleme": false})", 200, "", "", 0,
       "Program güncel."},
      {"the check failed", R"({"ok": false, "mesaj": "Cihaz engelli."})", 200, "", "", 0,
       "Cihaz engelli."},
      {"200 with JSON", "", 200, "application/json; charset=utf-8",
       R"({"ok": false, "mesaj": "Lisans yok."})", 0, "Güncelleme indirilemedi: Lisans yok."},
      {"404 without JSON", "", 404, "text/html", "<h1>Bulunamadı</h1>", 0,
       "Güncelleme indirilemedi: "},
      {"500 JSON without mesaj", "", 500, "application/json", R"({"ok": false})", 0,
       "Güncelleme indirilemedi: "},
      {"no answer in time", "", 200, "application/octet-stream", "MZ", 8000,
       "Güncelleme indirilemedi: bağlantı yok."},
  };
  guncelleAyar().IndirmeSiniri = 700ms;
  for (const auto& d : vakalar) {
    SCOPED_TRACE(d.ad);
    if (d.denetim.empty()) {
      servis_.surumVar("3.3.0", sha256Hex(d.govde));
    } else {
      servis_.denetim(d.denetim);
    }
    DenemeYanit y;
    y.Durum = d.durum;
    y.Govde = d.govde;
    y.OnceMs = d.onceMs;
    y.Basliklar = {{"Content-Type", d.tur}};
    servis_.indirme(y);
    const Hata h = guncellemeUygula();
    ASSERT_TRUE(h);
    EXPECT_EQ(h.metin(), d.hata);
    EXPECT_FALSE(dosyaVar(kurucuDosyasi("3.3.0")));
  }
  EXPECT_EQ(kayit(), "");
}

TEST_F(Guncelleme, AVersionThatIsNoPlainNameIsRefusedBeforeTheDownload) {
  for (const char* surum : {"../../evil", "3.3.0/x", "..\\x", ".gizli", "3.3 0", ""}) {
    SCOPED_TRACE(surum);
    EXPECT_FALSE(surumAdiUygun(surum));
  }
  for (const char* surum : {"3.3.0", "3.3.0-rc.1", "2027_1+b2"}) EXPECT_TRUE(surumAdiUygun(surum));
  servis_.surumVar("../../../kurucu", sha256Hex(kurucu_));
  servis_.kurucu(kurucu_);
  const Hata h = guncellemeUygula();
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin(), "Sunucunun bildirdiği sürüm numarası geçersiz.");
  EXPECT_TRUE(istekGovdesi(servis_.istekler(), "/api/surum-indir").is_null());
}

TEST_F(Guncelleme, ProgressFollowsTheDownloadAndASecondIsRefused) {
  std::string govde(3 * 1024 * 1024, 'x');
  servis_.surumVar("3.3.0", "");  // no digest: refused at the end, after the progress
  DenemeYanit y;
  y.Govde = govde;
  y.BeklemeMs = 1500;
  y.Basliklar = {{"Content-Type", "application/octet-stream"}};
  servis_.indirme(y);
  Hata sonuc;
  std::thread is([&] { sonuc = guncellemeUygula(); });
  const bool yarida = bekle([] {
    const IndirmeDurumu d = guncellemeIndirmeDurumu();
    return d.Calisiyor && d.Alinan > 0;
  }, 10s);
  const json ara = indirmeDurumuJson();
  // A second installation meanwhile would write the same file: it is refused at once.
  const Hata ikinci = guncellemeUygula();
  is.join();
  ASSERT_TRUE(ikinci);
  EXPECT_EQ(ikinci.metin(), "Güncelleme zaten indiriliyor.");
  ASSERT_TRUE(yarida);
  EXPECT_EQ(ara["toplam"], govde.size());
  EXPECT_GT(ara["yuzde"].get<int>(), 0);
  EXPECT_LT(ara["yuzde"].get<int>(), 100);
  ASSERT_TRUE(sonuc);
  EXPECT_EQ(sonuc.metin(), DOGRULANAMADI);
  EXPECT_FALSE(guncellemeIndirmeDurumu().Calisiyor);
}

// ---- Every hop on the service's site, and the download's limits ----

TEST(HttpAdresi, RedirectTargetsResolveAndNameTheirSite) {
  const std::string taban = "http://127.0.0.1:8080/api/surum-indir?x=1";
  struct {
    const char* konum;
    const char* adres;
    const char* kaynak;
  } vakalar[] = {
      {"/dosya/kurucu", "http://127.0.0.1:8080/dosya/kurucu", "http://127.0.0.1:8080"},
      {"kurucu.run", "http://127.0.0.1:8080/api/kurucu.run", "http://127.0.0.1:8080"},
      {"?y=2", "http://127.0.0.1:8080/api/surum-indir?y=2", "http://127.0.0.1:8080"},
      {"//localhost:8080/x", "http://localhost:8080/x", "http://localhost:8080"},
      {"HTTPS://Ayna.Example.com/k", "HTTPS://Ayna.Example.com/k", "https://ayna.example.com:443"},
      {"http://[::1]/k", "http://[::1]/k", "http://[::1]:80"},
      {"http://127.0.0.1:08080/", "http://127.0.0.1:08080/", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080@evil.example/", "http://127.0.0.1:8080@evil.example/", ""},
      {"http://127.0.0.1:8080\\@evil.example/", "http://127.0.0.1:8080\\@evil.example/", ""},
      {"ftp://127.0.0.1/", "ftp://127.0.0.1/", ""},
      {"http://127.0.0.1:99999/", "http://127.0.0.1:99999/", ""},
  };
  for (const auto& v : vakalar) {
    SCOPED_TRACE(v.konum);
    const std::string adres = adresCozumle(taban, v.konum);
    EXPECT_EQ(adres, v.adres);
    EXPECT_EQ(adresKaynagi(adres), v.kaynak);
  }
}

TEST_F(Guncelleme, EveryHopOfTheUpdateStaysOnTheServiceSite) {
  DenemeSite baska;  // another site on loopback, with an installer and a digest of its own
  const std::string ozet = sha256Hex(kurucu_);
  auto yonlendir = [](int durum, const std::string& konum) {
    DenemeYanit y;
    y.Durum = durum;
    y.Basliklar = {{"Location", konum}};
    return y;
  };
  DenemeYanit dosya;
  dosya.Govde = kurucu_;
  dosya.Basliklar = {{"Content-Type", "application/octet-stream"}, {"X-Content-SHA256", ozet}};
  baska.koy("/kurucu", dosya);
  baska.koy("/api/surum", yanit(200, R"({"ok": true, "guncelleme": true, "surum": "3.3.0"})"));
  servis_.koy("/dosya/kurucu", dosya);
  const std::string baskaKaynak = adresKaynagi(baska.adres());
  const int port = std::stoi(servis_.adres().substr(servis_.adres().rfind(':') + 1));
  const std::string ayniPortBaskaAd = "http://localhost:" + std::to_string(port);
  struct Vaka {
    const char* ad;
    std::optional<DenemeYanit> denetim, indirme;
    std::optional<std::string> hata;
  } vakalar[] = {
      {"a redirect on the site", std::nullopt, yonlendir(302, "/dosya/kurucu"), std::nullopt},
      {"a 307 to another site with its own digest", std::nullopt,
       yonlendir(307, baska.adres() + "/kurucu"),
       "Güncelleme indirilemedi: sunucu başka bir adrese yönlendirdi (" + baskaKaynak + ")."},
      {"the same port under another name", std::nullopt,
       yonlendir(308, ayniPortBaskaAd + "/dosya/kurucu"),
       "Güncelleme indirilemedi: sunucu başka bir adrese yönlendirdi (" +
           adresKaynagi(ayniPortBaskaAd) + ")."},
      {"the check sent to another site", yonlendir(307, baska.adres() + "/api/surum"),
       std::nullopt, "Sunucudan beklenmeyen yanıt (HTTP 307)."},
  };
  for (const auto& v : vakalar) {
    SCOPED_TRACE(v.ad);
    dosyaSil(kayit_);
    if (v.denetim) {
      servis_.denetim(*v.denetim);
    } else {
      servis_.surumVar("3.3.0", "");
    }
    if (v.indirme) servis_.indirme(*v.indirme);
    const Hata h = guncellemeUygula();
    if (!v.hata) {
      ASSERT_FALSE(h) << h.metin();
      EXPECT_TRUE(bekle([&] { return kayit() == BASLATILDI; }, 20s)) << kayit();
      continue;
    }
    ASSERT_TRUE(h);
    EXPECT_EQ(h.metin(), *v.hata);
    EXPECT_EQ(kurucuDosyalari(), std::vector<std::string>{});
    EXPECT_EQ(kayit(), "");
  }
  // The device's description never went to the other site.
  EXPECT_EQ(baska.istekler().size(), 0u);
}

TEST_F(Guncelleme, TheDownloadStopsBeyondItsSizeBelowItsSpeedAndOnVazgec) {
  const std::string govde(3 * 1024 * 1024, 'x');
  const std::string ozet = sha256Hex(govde);
  guncelleAyar().EnDusukHiz = 1024;
  guncelleAyar().HizSuresi = 1s;
  enum class Eylem { Yok, Vazgec };
  struct Vaka {
    const char* ad;
    long long boyut;  // announced by the check
    bool uzunlukYok;
    int beklemeMs;  // a stall halfway through the body
    Eylem eylem;
    std::string hata;
  } vakalar[] = {
      {"longer than announced", 1000, false, 0, Eylem::Yok,
       "Güncelleme indirilemedi: dosya bildirilen boyuttan büyük."},
      {"longer than announced, no length", 1000, true, 0, Eylem::Yok,
       "Güncelleme indirilemedi: dosya bildirilen boyuttan büyük."},
      {"a stall below the lowest speed", 0, false, 15000, Eylem::Yok,
       "Güncelleme indirilemedi: bağlantı çok yavaş (saniyede 1 KB altında)."},
      {"Vazgeç while it stalls", 0, false, 15000, Eylem::Vazgec,
       "Güncelleme indirmesinden vazgeçildi."},
  };
  Sihirbaz ekran("jeton", std::make_shared<TekSeferlik>(), "servis");
  for (const auto& v : vakalar) {
    SCOPED_TRACE(v.ad);
    // Vazgeç is looked at while the download runs: the speed alone would never end this one.
    guncelleAyar().HizSuresi = v.eylem == Eylem::Vazgec ? 60s : 1s;
    json j = {{"ok", true}, {"guncelleme", true}, {"surum", "3.3.0"}, {"sha256", ozet}};
    if (v.boyut > 0) j["boyut"] = v.boyut;
    // A service of its own each time: one that stalls serves nobody else meanwhile.
    SahteServis servis;
    sunucuyuAyarla(servis.adres());
    servis.denetim(j.dump());
    DenemeYanit y;
    y.Govde = govde;
    y.UzunlukYok = v.uzunlukYok;
    y.BeklemeMs = v.beklemeMs;
    y.Basliklar = {{"Content-Type", "application/octet-stream"}};
    servis.indirme(y);
    json sonuc;
    std::thread is([&] { sonuc = ekran.islem("guncelle-uygula", json::object()); });
    if (v.eylem == Eylem::Vazgec) {
      EXPECT_TRUE(bekle([] {
        const IndirmeDurumu d = guncellemeIndirmeDurumu();
        return d.Calisiyor && d.Alinan > 0;
      }, 15s));
      EXPECT_EQ(ekran.islem("guncelle-vazgec", json::object()), json({{"ok", true}}));
    }
    is.join();
    EXPECT_EQ(sonuc, json({{"ok", false}, {"mesaj", v.hata}}));
    EXPECT_EQ(kurucuDosyalari(), std::vector<std::string>{});
    EXPECT_NE(gunlukMetni().find("g" + v.hata.substr(1) + "\n"), std::string::npos) << gunlukMetni();
  }
  EXPECT_EQ(kayit(), "");
  EXPECT_EQ(indirmeBoyutSiniri(10 * 1024 * 1024), 12 * 1024 * 1024);
}

// ---- The background check ----

TEST_F(Guncelleme, TheBackgroundCheckLogsAFoundVersionAndNothingElse) {
  guncelleAyar().ArkaPlanGecikmesi = 300ms;
  guncelleAyar().ApiSiniri = 700ms;
  DenemeYanit sessiz;
  sessiz.OnceMs = 3000;
  const std::optional<DenemeYanit> vakalar[] = {
      std::nullopt,  // the service is absent
      sessiz,
      yanit(503, ""),
      yanit(200, R"({"ok": true, "guncelleme": false, "surum": "3.3.0"})"),
      yanit(200, R"({"ok": false, "mesaj": "Hata"})"),
  };
  const int kapali = sistemPortu();
  for (const auto& d : vakalar) {
    if (d) {
      sunucuyuAyarla(servis_.adres());
      servis_.denetim(*d);
    } else {
      sunucuyuAyarla("http://127.0.0.1:" + std::to_string(kapali));
    }
    arkaPlanGuncellemeDenetimi();
  }
  EXPECT_EQ(gunlukMetni(), "");

  sunucuyuAyarla(servis_.adres());
  servis_.surumVar("3.3.0", "");
  const auto bas = std::chrono::steady_clock::now();
  arkaPlanGuncellemeDenetimi();
  EXPECT_GE(std::chrono::steady_clock::now() - bas, 300ms);
  EXPECT_NE(gunlukMetni().find("güncelleme var: 3.3.0"), std::string::npos) << gunlukMetni();
}

}  // namespace

// ---- The program's own path after an upgrade under it ----

namespace {
constexpr const char* kYolCocugu = "VORLEK_TEST_YOL_COCUGU";
}  // namespace

// The child of the test below: waits until its own file has been replaced, then writes the
// program path it finds.
TEST(ProgramYoluCocugu, WritesItsPathOnceReplaced) {
  const auto klasor = ortamDegiskeni(kYolCocugu);
  if (!klasor) GTEST_SKIP() << "only as the child of ProgramYolu";
  ASSERT_FALSE(dosyaYaz(yol(*klasor, "hazir"), "1"));
  ASSERT_TRUE(bekle([&] { return dosyaVar(yol(*klasor, "degisti")); }, 60s));
  std::string program;
  ASSERT_FALSE(calistirilabilirYolu(program));
  ASSERT_FALSE(dosyaYaz(yol(*klasor, "sonuc"), program));
}

// A package upgrade replaces the program's file while it runs: the running program's path
// reads with " (deleted)" after it, and the service panel is started from the new file.
TEST(ProgramYolu, APathReplacedUnderTheRunningProgramNamesTheNewFile) {
  if (yolAyraci() != '/') GTEST_SKIP() << "the kernel's own link is a Linux matter";
  GeciciKlasor k;
  std::string kendisi;
  ASSERT_FALSE(calistirilabilirYolu(kendisi));
  const std::string kopya = yol(k.yol(), "orbeno");
  std::filesystem::copy_file(fsYol(kendisi), fsYol(kopya));
  Komut komut = gizliKomut(kopya, {"--gtest_filter=ProgramYoluCocugu.*"});
  komut.EkOrtam = {std::string(kYolCocugu) + "=" + k.yol()};
  std::shared_ptr<Surec> s;
  ASSERT_FALSE(surecBaslat(komut, s));
  ASSERT_TRUE(bekle([&] { return dosyaVar(yol(k.yol(), "hazir")) || s->bitti(); }, 60s));
  // As dpkg does: the new file is written beside the old one and renamed over it.
  std::filesystem::copy_file(fsYol(kendisi), fsYol(kopya + ".dpkg-new"));
  std::filesystem::rename(fsYol(kopya + ".dpkg-new"), fsYol(kopya));
  ASSERT_FALSE(dosyaYaz(yol(k.yol(), "degisti"), "1"));
  EXPECT_EQ(s->bekle(), 0);
  std::string sonuc;
  ASSERT_TRUE(dosyaOku(yol(k.yol(), "sonuc"), sonuc));
  EXPECT_EQ(sonuc, kopya);
}
