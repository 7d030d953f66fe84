#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cekirdek/secenek.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"

TEST(Secenekler, WholeArgumentsWithSimpleCaseFolding) {
  argumanlariAyarla({"program", "--SURUM", "-V", "--\xE2\x84\xAAiosk", "x--servis", "MAILTO:a@b"});
  EXPECT_TRUE(arg("--surum"));
  EXPECT_TRUE(arg("-v"));
  EXPECT_TRUE(arg("--kiosk"));  // KELVIN SIGN folds to k
  EXPECT_FALSE(arg("--servis"));
  EXPECT_FALSE(arg("program"));  // the program's own name is not an argument
  EXPECT_EQ(mailtoArg(), "MAILTO:a@b");
  argumanlariAyarla({"program", "mailto:"});
  EXPECT_EQ(mailtoArg(), "mailto:");
  argumanlariAyarla({"program", "mail:x"});
  EXPECT_EQ(mailtoArg(), "");
}

TEST(Secenekler, UnknownArgumentsAreNamedInTheirOrder) {
  struct {
    std::vector<std::string> argumanlar;
    std::vector<std::string> bilinmeyen;
  } tablo[] = {
      {{"p", "--servis", "--KIOSK", "--pencere", "-v", "--surum", "--yardim", "--help"}, {}},
      {{"p", "--kiosk=1", "-kiosk", "servis", "--Yardım"}, {"--kiosk=1", "-kiosk", "servis", "--Yardım"}},
      {{"p", "mailto:a@b"}, {"mailto:a@b"}},  // an address only QUENDA takes
      {{"p", ""}, {""}},
  };
  for (const auto& s : tablo) {
    argumanlariAyarla(s.argumanlar);
    EXPECT_EQ(bilinmeyenArgumanlar(), s.bilinmeyen) << s.argumanlar[1];
  }
}

class KioskTesti : public VeriKlasoruTesti {};

TEST_F(KioskTesti, FirstRuleThatApplies) {
  struct {
    std::vector<std::string> argumanlar;
    const char* durum;
    bool beklenen;
  } tablo[] = {
      {{"p", "--kiosk", "--pencere"}, "{\"kiosk\": false}", true},
      {{"p", "--pencere"}, "{\"kiosk\": true}", false},
      {{"p"}, "{\"kiosk\": true}", true},
      {{"p"}, "{\"kiosk\": false}", false},
      {{"p"}, "{\"kiosk\": null}", false},  // the product's default
  };
  for (const auto& s : tablo) {
    ASSERT_FALSE(dosyaYaz(yol(veriKlasoru(), "durum.json"), s.durum));
    argumanlariAyarla(s.argumanlar);
    EXPECT_EQ(kioskAcik(), s.beklenen) << s.durum;
  }
}

namespace {
KomutSonucu urunCalistir(const std::string& veri, const std::vector<std::string>& argumanlar) {
  Komut k = gizliKomut(urunProgrami("orbeno"), argumanlar);
  k.EkOrtam = {"VORLEK_VERI=" + veri, "XDG_RUNTIME_DIR="};
  return komutCalistir(k, "", std::chrono::seconds(60));
}
}  // namespace

TEST(Program, VersionPrintsAndCreatesNothing) {
  GeciciKlasor kok;
  const std::string veri = yol(kok.yol(), "veri");
  for (const char* secenek : {"--surum", "-V", "--Surum"}) {
    KomutSonucu s = urunCalistir(veri, {secenek, "--servis"});
    ASSERT_FALSE(s.hata) << s.hata.metin();
    EXPECT_EQ(s.Durum, 0);
    EXPECT_EQ(s.Cikti, "ORBENO 3.2.0\n");
    EXPECT_FALSE(dosyaVar(veri));
  }
}

TEST(Program, AnUnknownOptionIsSaidOnStandardErrorAndTheRunGoesOn) {
  GeciciKlasor kok;
  Komut k = gizliKomut(urunProgrami("orbeno"), {"--tamekran", "--surum"});
  k.EkOrtam = {"VORLEK_VERI=" + yol(kok.yol(), "veri"), "XDG_RUNTIME_DIR="};
  k.HataCiktiya = true;
  KomutSonucu s = komutCalistir(k, "", std::chrono::seconds(60));
  ASSERT_FALSE(s.hata) << s.hata.metin();
  EXPECT_EQ(s.Durum, 0);
  EXPECT_EQ(s.Cikti,
            "Bilinmeyen seçenek yok sayıldı: --tamekran (seçenekler için --yardim)\n"
            "ORBENO 3.2.0\n");
}

TEST(Program, ALongUnknownOptionIsCutInItsLine) {
  GeciciKlasor kok;
  Komut k = gizliKomut(urunProgrami("orbeno"), {"--" + std::string(1000, 'x'), "--surum"});
  k.EkOrtam = {"VORLEK_VERI=" + yol(kok.yol(), "veri"), "XDG_RUNTIME_DIR="};
  k.HataCiktiya = true;
  KomutSonucu s = komutCalistir(k, "", std::chrono::seconds(60));
  ASSERT_FALSE(s.hata) << s.hata.metin();
  EXPECT_EQ(s.Cikti, "Bilinmeyen seçenek yok sayıldı: --" + std::string(198, 'x') +
                         "… (seçenekler için --yardim)\nORBENO 3.2.0\n");
}

TEST(Program, HelpPrintsTheUsageAndCreatesNothing) {
  GeciciKlasor kok;
  const std::string veri = yol(kok.yol(), "veri");
  for (const char* secenek : {"--yardim", "--help", "--HELP"}) {
    KomutSonucu s = urunCalistir(veri, {secenek, "--servis"});
    ASSERT_FALSE(s.hata) << s.hata.metin();
    EXPECT_EQ(s.Durum, 0) << secenek;
    EXPECT_EQ(s.Cikti.rfind("ORBENO 3.2.0 · ", 0), 0u) << s.Cikti;
    for (const char* parca : {"Kullanım: orbeno", "--servis", "--kiosk", "--pencere", "--surum, -v",
                              "--yardim, --help", "VORLEK_VERI", "VORLEK_SUNUCU", "VORLEK_TARAYICI"}) {
      EXPECT_NE(s.Cikti.find(parca), std::string::npos) << parca;
    }
    // The data folder it names is the one in use, and it is not made.
    EXPECT_NE(s.Cikti.find("\nVeri klasörü: " + veri + "\n"), std::string::npos) << s.Cikti;
    EXPECT_FALSE(dosyaVar(veri));
  }
}

#ifndef _WIN32
TEST(Program, WithoutADisplayTheFailureSaysSo) {
  // The service screen in a session without any display: the embedded window cannot start and
  // neither can the browser (a stand-in that fails as a browser without a display does).
  GeciciKlasor kok;
  const std::string bin = yol(kok.yol(), "bin");
  ASSERT_FALSE(klasorOlustur(bin));
  const std::string tarayici = yol(bin, "chromium");
  ASSERT_FALSE(dosyaYaz(tarayici, "#!/bin/sh\necho 'Missing X server or $DISPLAY' >&2\nexit 1\n"));
  ASSERT_EQ(::chmod(tarayici.c_str(), 0755), 0);
  Komut k = gizliKomut(urunProgrami("orbeno"), {"--servis"});
  k.EkOrtam = {"VORLEK_VERI=" + yol(kok.yol(), "veri"), "XDG_RUNTIME_DIR=", "DISPLAY=",
               "WAYLAND_DISPLAY=", "PATH=" + bin + ":/usr/bin:/bin"};
  k.HataCiktiya = true;
  KomutSonucu s = komutCalistir(k, "", std::chrono::seconds(60));
  ASSERT_FALSE(s.hata) << s.hata.metin();
  EXPECT_EQ(s.Durum, 0);
  EXPECT_NE(s.Cikti.find("ORBENO: Ekran bulunamadı (DISPLAY ya da WAYLAND_DISPLAY yok); pencere "
                         "gösterilemiyor. exit status 1\n"),
            std::string::npos)
      << s.Cikti;
}
#endif

#ifndef _WIN32
TEST(Program, ADataFolderThatTakesNoFileStopsTheStartAndSaysWhich) {
  // Root writes anywhere, so a folder in the place of the start's trial file stands for a
  // folder that takes no file.
  GeciciKlasor kok;
  const std::string veri = yol(kok.yol(), "veri");
  ASSERT_FALSE(klasorOlustur(yol(yol(veri, ".yazma-denemesi"), "dolu")));
  Komut k = gizliKomut(urunProgrami("orbeno"), {});
  k.EkOrtam = {"VORLEK_VERI=" + veri, "XDG_RUNTIME_DIR=", "DISPLAY=", "WAYLAND_DISPLAY="};
  k.HataCiktiya = true;
  KomutSonucu s = komutCalistir(k, "", std::chrono::seconds(60));
  ASSERT_FALSE(s.hata) << s.hata.metin();
  EXPECT_EQ(s.Durum, 1);
  // Without a display the message box's text goes to standard error.
  EXPECT_NE(s.Cikti.find("Veri klasörüne yazılamıyor: " + veri + " (bu bir klasör, dosya değil)"),
            std::string::npos)
      << s.Cikti;
  EXPECT_NE(s.Cikti.find("Klasörün izinlerini ve diskteki boş yeri denetleyin."), std::string::npos);
}
#endif

TEST(Program, SecondInstanceLeavesARequest) {
  GeciciKlasor veri;
  GeciciOrtam x("XDG_RUNTIME_DIR", std::string());
  klasorleriAyarla(veri.yol(), veri.yol());
  bool ilk = false;
  ASSERT_FALSE(tekOrnek(ilk));
  ASSERT_TRUE(ilk);  // this test process is now the running ORBENO
  ASSERT_FALSE(tekOrnek(ilk));
  EXPECT_FALSE(ilk);

  KomutSonucu s = urunCalistir(veri.yol(), {});
  ASSERT_FALSE(s.hata) << s.hata.metin();
  EXPECT_EQ(s.Durum, 0);
  std::string icerik;
  ASSERT_TRUE(dosyaOku(yol(veri.yol(), "one.istek"), icerik));
  EXPECT_EQ(icerik, "1");

  s = urunCalistir(veri.yol(), {"--kiosk", "MAILTO:kisi@ornek.com.tr"});
  EXPECT_EQ(s.Durum, 0);
  ASSERT_TRUE(dosyaOku(yol(veri.yol(), "mailto.istek"), icerik));
  EXPECT_EQ(icerik, "MAILTO:kisi@ornek.com.tr");
  EXPECT_FALSE(dosyaVar(yol(veri.yol(), "mailto.istek.tmp")));
}
