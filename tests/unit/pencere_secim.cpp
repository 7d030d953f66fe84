// Window selection: the crash markers, the off switch, the browser fallback and the
// helpers shared by every window kind.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <functional>
#include <regex>
#include <vector>

#include "cekirdek/ortam.hpp"
#include "cekirdek/urun.hpp"
#include "pencere/pencere.hpp"
#include "pencere/pencere_tarayici.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"

namespace {

class PencereSecimi : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    VeriKlasoruTesti::SetUp();
    EXPECT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
    ortamAyarla("VORLEK_TARAYICI", std::nullopt);
    yerlesikSonucu_ = {};
    pencereIslevleriniDegistir(
        [this](const PencereAyar&) {
          ++yerlesik_;
          calisirkenIsaret_ = "";
          dosyaOku(dosya("yerlesik.calisiyor"), calisirkenIsaret_);
          return yerlesikSonucu_;
        },
        [this](const PencereAyar&) {
          ++tarayici_;
          return Hata();
        });
  }
  void TearDown() override {
    calisiyorIsaretiniSil();
    pencereIslevleriniDegistir({}, {});
    ortamAyarla("VORLEK_TARAYICI", std::nullopt);
  }

  std::string dosya(const std::string& ad) { return yol(veriKlasoru(), ad); }
  std::string oku(const std::string& ad) {
    std::string s;
    return dosyaOku(dosya(ad), s) ? s : "<yok>";
  }
  // A run that died with its window open leaves the running marker behind.
  void oldur() { EXPECT_FALSE(dosyaYaz(dosya("yerlesik.calisiyor"), "2026-01-01T10:00:00+03:00")); }
  std::string gunlukMetni() {
    std::string s;
    dosyaOku(gunlukDosyasi(), s);
    return s;
  }
  Hata ac() {
    PencereAyar a;
    a.Adres = "http://127.0.0.1:1/";
    a.Profil = "uygulama";
    return uygulamaPenceresi(a);
  }

  Hata yerlesikSonucu_;
  int yerlesik_ = 0;
  int tarayici_ = 0;
  std::string calisirkenIsaret_;
};

TEST_F(PencereSecimi, CleanRunLeavesNoMarkerAndStampsTheRunningOne) {
  EXPECT_FALSE(ac());
  EXPECT_EQ(yerlesik_, 1);
  EXPECT_EQ(tarayici_, 0);
  EXPECT_TRUE(std::regex_match(calisirkenIsaret_,
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))")))
      << calisirkenIsaret_;
  for (const char* ad : {"yerlesik.calisiyor", "yerlesik.cokme", "yerlesik.kapali"}) {
    EXPECT_FALSE(dosyaVar(dosya(ad))) << ad;
  }
}

TEST_F(PencereSecimi, TwoUncleanEndsInARowTurnTheEmbeddedWindowOff) {
  oldur();
  EXPECT_FALSE(ac());
  EXPECT_EQ(yerlesik_, 1);  // tried again after the first unclean end
  EXPECT_NE(gunlukMetni().find("yerleşik pencere önceki açılışta düzgün kapanmadı (1. kez)"),
            std::string::npos);
  // That run ended cleanly, so the count starts again.
  EXPECT_FALSE(dosyaVar(dosya("yerlesik.cokme")));

  // What a run that died after one unclean end leaves behind.
  oldur();
  EXPECT_FALSE(dosyaYaz(dosya("yerlesik.cokme"), "1"));
  EXPECT_FALSE(ac());
  EXPECT_EQ(oku("yerlesik.cokme"), "2");
  EXPECT_EQ(oku("yerlesik.kapali"), "art arda beklenmedik kapanma\n");
  EXPECT_NE(gunlukMetni().find("düzgün kapanmadı (2. kez)"), std::string::npos);
  EXPECT_EQ(yerlesik_, 1);
  EXPECT_EQ(tarayici_, 1);
  EXPECT_FALSE(dosyaVar(dosya("yerlesik.calisiyor")));

  // From now on straight to the browser, without a log line.
  const std::string once = gunlukMetni();
  EXPECT_FALSE(ac());
  EXPECT_EQ(tarayici_, 2);
  EXPECT_EQ(yerlesik_, 1);
  EXPECT_EQ(gunlukMetni(), once);
}

// A folder by the running marker's name is no run that died: an empty one is removed, a full
// one left alone, and neither counts, however often the launcher starts.
TEST_F(PencereSecimi, AFolderInTheMarkersPlaceIsNoUncleanEnd) {
  for (bool dolu : {false, true}) {
    ASSERT_FALSE(klasorOlustur(dosya("yerlesik.calisiyor")));
    if (dolu) ASSERT_FALSE(dosyaYaz(dosya("yerlesik.calisiyor/not.txt"), "x"));
    for (int kez = 0; kez < 3; ++kez) EXPECT_FALSE(ac());
    EXPECT_EQ(yerlesik_, dolu ? 6 : 3);
    EXPECT_EQ(tarayici_, 0);
    EXPECT_FALSE(dosyaVar(dosya("yerlesik.cokme")));
    EXPECT_FALSE(dosyaVar(dosya("yerlesik.kapali")));
    EXPECT_EQ(gunlukMetni().find("düzgün kapanmadı"), std::string::npos);
    EXPECT_EQ(dosyaVar(dosya("yerlesik.calisiyor")), dolu);
  }
  EXPECT_NE(gunlukMetni().find("yerlesik.calisiyor bir klasör, çalışma işareti değil: silindi"),
            std::string::npos);
  EXPECT_TRUE(dosyaVar(dosya("yerlesik.calisiyor/not.txt")));
  EXPECT_NE(gunlukMetni().find("çalışma işareti yazılamadı (yerlesik.calisiyor): "),
            std::string::npos);
}

#ifndef _WIN32
// Nor is a link or a FIFO by its name (planted, or left by a copy of the data folder): it is
// removed and logged, the embedded window opens, and what a link named is left as it was.
TEST_F(PencereSecimi, ALinkOrAFifoInTheMarkersPlaceIsNoUncleanEnd) {
  const std::string hedef = dosya("baska-dosya");
  ASSERT_FALSE(dosyaYaz(hedef, "2026-01-01T10:00:00+03:00"));
  const struct {
    const char* ad;
    const char* metin;
    std::function<bool(const std::string&)> koy;
  } durumlar[] = {
      {"a link to a marker-like file", "bir sembolik bağlantı",
       [&](const std::string& y) { return ::symlink(hedef.c_str(), y.c_str()) == 0; }},
      {"a link to nothing", "bir sembolik bağlantı",
       [&](const std::string& y) { return ::symlink("/vorlek-olmayan", y.c_str()) == 0; }},
      {"a FIFO", "bir FIFO", [](const std::string& y) { return ::mkfifo(y.c_str(), 0600) == 0; }},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    const int once = yerlesik_;
    ASSERT_TRUE(d.koy(dosya("yerlesik.calisiyor")));
    EXPECT_FALSE(ac());
    EXPECT_EQ(yerlesik_, once + 1);
    EXPECT_EQ(tarayici_, 0);
    EXPECT_FALSE(dosyaVar(dosya("yerlesik.cokme")));
    EXPECT_FALSE(dosyaVar(dosya("yerlesik.kapali")));
    EXPECT_EQ(dosyaTuru(dosya("yerlesik.calisiyor")), DosyaTuru::Yok);
    EXPECT_EQ(gunlukMetni().find("düzgün kapanmadı"), std::string::npos);
    EXPECT_NE(gunlukMetni().find(std::string("yerlesik.calisiyor ") + d.metin +
                                 ", çalışma işareti değil: silindi"),
              std::string::npos)
        << gunlukMetni();
  }
  EXPECT_EQ(oku("baska-dosya"), "2026-01-01T10:00:00+03:00");
}
#endif

// The local run writes the running marker before its web view starts, so that a run that
// dies while the view starts counts like one that dies with its window open.
TEST_F(PencereSecimi, DeathsWhileTheViewStartsAreCountedToo) {
  ASSERT_TRUE(yerlesikBaslat());
  EXPECT_TRUE(dosyaVar(dosya("yerlesik.calisiyor")));
  EXPECT_FALSE(ac());  // the window takes the marker as its own
  EXPECT_EQ(yerlesik_, 1);
  EXPECT_FALSE(dosyaVar(dosya("yerlesik.cokme")));
  EXPECT_FALSE(dosyaVar(dosya("yerlesik.calisiyor")));
  EXPECT_EQ(gunlukMetni().find("düzgün kapanmadı"), std::string::npos);

  // Two starts that die before their window: each next start counts the marker left behind.
  ASSERT_TRUE(yerlesikBaslat());
  ASSERT_TRUE(yerlesikBaslat());
  EXPECT_EQ(oku("yerlesik.cokme"), "1");
  EXPECT_FALSE(yerlesikBaslat());
  EXPECT_EQ(oku("yerlesik.cokme"), "2");
  EXPECT_EQ(oku("yerlesik.kapali"), "art arda beklenmedik kapanma\n");
  EXPECT_FALSE(dosyaVar(dosya("yerlesik.calisiyor")));
  EXPECT_FALSE(ac());
  EXPECT_EQ(yerlesik_, 1);
  EXPECT_EQ(tarayici_, 1);
}

TEST_F(PencereSecimi, CounterFileIsReadFromItsLeadingNumber) {
  // The embedded run fails with another error, so the counter stays as written.
  yerlesikSonucu_ = Hata("başka");
  const std::pair<const char*, const char*> durumlar[] = {
      {"x", "1"}, {"", "1"}, {"  7abc", "8"}, {"0", "1"}, {"\n3\n", "4"}};
  for (const auto& [icerik, beklenen] : durumlar) {
    dosyaSil(dosya("yerlesik.kapali"));
    EXPECT_FALSE(dosyaYaz(dosya("yerlesik.cokme"), icerik));
    oldur();
    EXPECT_EQ(ac().metin(), std::string(std::stoi(beklenen) >= 2 ? "" : "başka")) << icerik;
    EXPECT_EQ(oku("yerlesik.cokme"), beklenen) << "'" << icerik << "'";
  }
}

TEST_F(PencereSecimi, MissingComponentFallsBackAndKeepsTheCount) {
  yerlesikSonucu_ = bilesenYok();
  EXPECT_FALSE(dosyaYaz(dosya("yerlesik.cokme"), "1"));
  EXPECT_FALSE(ac());
  EXPECT_EQ(tarayici_, 1);
  EXPECT_EQ(oku("yerlesik.cokme"), "1");
  EXPECT_FALSE(dosyaVar(dosya("yerlesik.calisiyor")));
  // The browser that opens is named ("Edge" on Windows, the one found on Linux).
  EXPECT_NE(gunlukMetni().find("yerleşik pencere açılamadı, " + tarayiciAdi() +
                               " uygulama kipine geçiliyor"),
            std::string::npos);
  // Identity, not text: an error with the same text is an ordinary failure.
  yerlesikSonucu_ = Hata(bilesenYok().metin());
  EXPECT_EQ(ac().metin(), bilesenYok().metin());
  EXPECT_EQ(tarayici_, 1);
}

TEST_F(PencereSecimi, BrowserSwitchOnlyForExactlyOne) {
  const std::pair<const char*, bool> durumlar[] = {
      {"1", true}, {"true", false}, {"01", false}, {"", false}};
  for (const auto& [deger, tarayicida] : durumlar) {
    yerlesik_ = tarayici_ = 0;
    ortamAyarla("VORLEK_TARAYICI", std::string(deger));
    EXPECT_FALSE(ac());
    EXPECT_EQ(tarayici_, tarayicida ? 1 : 0) << deger;
    EXPECT_EQ(yerlesik_, tarayicida ? 0 : 1) << deger;
  }
  EXPECT_FALSE(dosyaVar(dosya("yerlesik.calisiyor")));
}

TEST(PencereYardimci, Utf16Kes) {
  const std::string uzun70(70, 'a');
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  const struct {
    std::string metin;
    size_t alan;
    std::string beklenen;
  } durumlar[] = {
      {uzun70, 64, std::string(63, 'a')},
      {"kısa", 64, "kısa"},
      {std::string(62, 'a') + emoji, 64, std::string(62, 'a')},  // no half pair
      {std::string(61, 'a') + emoji, 64, std::string(61, 'a') + emoji},
      {"ğüşiöç", 4, "ğüş"},
      {std::string("a\0b", 3), 64, ""},
  };
  for (const auto& d : durumlar) EXPECT_EQ(utf16Kes(d.metin, d.alan), d.beklenen) << d.metin;
}

TEST(PencereYardimci, BrowserArgumentsInOrder) {
  const std::vector<std::string> tabani = {
      "--app=http://127.0.0.1:5/",
      "--user-data-dir=/v/pencere-uygulama",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-sync",
      "--disable-translate",
      "--disable-features=Translate,msEdgeSidebarV2,msHubApps,msUndersideButton,EdgeCollections,"
      "AutofillServerCommunication",
      "--kiosk-printing",
      "--autoplay-policy=no-user-gesture-required",
      "--lang=tr",
      "--class=" + urun().Klasor,
      "--window-size=1366,820"};
  EXPECT_EQ(tarayiciArgumanlari("http://127.0.0.1:5/", "/v/pencere-uygulama", urun().Klasor, false),
            tabani);
  auto tam = tabani;
  tam.push_back("--kiosk");
  tam.push_back("--start-fullscreen");
  EXPECT_EQ(tarayiciArgumanlari("http://127.0.0.1:5/", "/v/pencere-uygulama", urun().Klasor, true),
            tam);
}

TEST(PencereYardimci, WindowsCommandLineQuoting) {
  const struct {
    std::vector<std::string> arg;
    std::string satir;
  } durumlar[] = {
      {{"--lang=tr"}, "C:\\p\\a.exe --lang=tr"},
      {{"--user-data-dir=C:\\Users\\Ali Veli\\pencere-uygulama"},
       "C:\\p\\a.exe \"--user-data-dir=C:\\Users\\Ali Veli\\pencere-uygulama\""},
      {{"a\"b"}, "C:\\p\\a.exe \"a\\\"b\""},
      {{"son\\ ters\\"}, "C:\\p\\a.exe \"son\\ ters\\\\\""},
      {{""}, "C:\\p\\a.exe \"\""},
  };
  for (const auto& d : durumlar) {
    EXPECT_EQ(windowsKomutSatiri("C:\\p\\a.exe", d.arg), d.satir);
  }
  EXPECT_EQ(windowsKomutSatiri("C:\\Program Files\\x.exe", {}), "\"C:\\Program Files\\x.exe\"");
}

}  // namespace

TEST(PencereBoyutu, TheFirstWindowFitsTheWorkAreaWithItsFrame) {
  struct {
    int g, y;          // asked size (0: the default)
    int alanG, alanY;  // work area (0: unknown)
    int kenarG, kenarY;
    int beklenenG, beklenenY;
    bool kuculdu;
  } tablo[] = {
      {0, 0, 1920, 1040, 16, 64, 1366, 820, false},
      {0, 0, 1280, 800, 16, 64, 1264, 736, true},   // a 1280 x 800 screen
      {0, 0, 1382, 884, 16, 64, 1366, 820, false},  // just fits
      {0, 0, 1366, 768, 0, 0, 1366, 768, true},     // the frame inside the size (Windows)
      {0, 0, 0, 0, 16, 64, 1366, 820, false},       // no monitor known
      {800, 600, 1024, 768, 16, 64, 800, 600, false},
      {800, 600, 10, 10, 16, 64, 1, 1, true},
  };
  for (const auto& t : tablo) {
    PencereAyar a;
    a.Genislik = t.g;
    a.Yukseklik = t.y;
    const PencereBoyu b = ilkPencereBoyu(a, t.alanG, t.alanY, t.kenarG, t.kenarY);
    EXPECT_EQ(b.Genislik, t.beklenenG) << t.alanG << "x" << t.alanY;
    EXPECT_EQ(b.Yukseklik, t.beklenenY) << t.alanG << "x" << t.alanY;
    EXPECT_EQ(b.Kuculdu, t.kuculdu) << t.alanG << "x" << t.alanY;
  }
}

TEST(PencereBasligi, TheUnreadCountStandsInBrackets) {
  PencereAyar a;
  a.Baslik = "QUENDA";
  EXPECT_EQ(pencereBasligi(a, 3), "QUENDA (3)");
  EXPECT_EQ(pencereBasligi(a, 0), "QUENDA");
  EXPECT_EQ(pencereBasligi(a, -1), "QUENDA");
  EXPECT_EQ(pencereBasligi(PencereAyar{}), urun().Ad);  // without a title of its own
}
