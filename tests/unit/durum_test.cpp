#include <gtest/gtest.h>

#include <thread>

#include "ortam.hpp"
#include "tam_ekran.hpp"
#include "platform.hpp"
#include "test_ortak.hpp"

TEST(DurumDosyasi, ExactText) {
  EXPECT_EQ(durumMetni(Durum{}), "{}");
  Durum d;
  d.Port = 47811;
  EXPECT_EQ(durumMetni(d), "{\n \"port\": 47811\n}");
  Durum tam;
  tam.SonGuncelleme = "2026-03-01T10:00:00+03:00";
  tam.Kiosk = false;
  tam.TamEkran = true;
  tam.TamEkrBaslat = false;
  tam.Port = 50000;
  EXPECT_EQ(durumMetni(tam),
            "{\n"
            " \"son_guncelleme_denetim\": \"2026-03-01T10:00:00+03:00\",\n"
            " \"kiosk\": false,\n"
            " \"tam_ekran\": true,\n"
            " \"tam_ekran_baslat\": false,\n"
            " \"port\": 50000\n"
            "}");
}

TEST(DurumDosyasi, TolerantReading) {
  struct {
    const char* metin;
    std::optional<bool> kiosk;
    long long port;
    std::string son;
  } tablo[] = {
      {"", std::nullopt, 0, ""},
      {"bozuk{", std::nullopt, 0, ""},
      {"[1,2]", std::nullopt, 0, ""},
      {"{\"KIOSK\": true, \"Port\": 123}", true, 123, ""},
      {"{\"kiosk\": null, \"port\": \"47811\"}", std::nullopt, 0, ""},
      {"{\"kiosk\": \"true\", \"port\": 5, \"bilinmeyen\": 1}", std::nullopt, 5, ""},
      {"{\"son_guncelleme_denetim\": 7, \"kiosk\": false}", false, 0, ""},
      {"{\"Son_Guncelleme_Denetim\": \"x\"}", std::nullopt, 0, "x"},
      {"{\"port\": -4}", std::nullopt, -4, ""},
  };
  for (const auto& s : tablo) {
    Durum d = durumCoz(s.metin);
    EXPECT_EQ(d.Kiosk, s.kiosk) << s.metin;
    EXPECT_EQ(d.Port, s.port) << s.metin;
    EXPECT_EQ(d.SonGuncelleme, s.son) << s.metin;
  }
}

class DurumTesti : public VeriKlasoruTesti {};

TEST_F(DurumTesti, HandWrittenKeysSurviveRewrites) {
  const std::string dosya = yol(veriKlasoru(), "durum.json");
  ASSERT_FALSE(dosyaYaz(dosya, "{\"tam_ekran\": true, \"kiosk\": null, \"x\": 1}"));
  ASSERT_FALSE(durumDegistir([](Durum& d) { d.Port = 40000; }));
  std::string metin;
  ASSERT_TRUE(dosyaOku(dosya, metin));
  EXPECT_EQ(metin, "{\n \"tam_ekran\": true,\n \"port\": 40000\n}");
  EXPECT_FALSE(dosyaVar(dosya + ".tmp"));
  // Replacing an existing file works on every edition (a plain rename fails on Windows).
  ASSERT_FALSE(durumDegistir([](Durum& d) { d.Kiosk = false; }));
  ASSERT_TRUE(dosyaOku(dosya, metin));
  EXPECT_EQ(metin, "{\n \"kiosk\": false,\n \"tam_ekran\": true,\n \"port\": 40000\n}");
}

TEST_F(DurumTesti, TwoTasksChangingTwoFieldsKeepBoth) {
  constexpr int kTur = 100;
  std::thread a([] {
    for (int i = 1; i <= kTur; ++i) EXPECT_FALSE(durumDegistir([i](Durum& d) { d.Port = i; }));
  });
  std::thread b([] {
    for (int i = 1; i <= kTur; ++i) {
      EXPECT_FALSE(durumDegistir(
          [i](Durum& d) { d.SonGuncelleme = std::string("t").append(std::to_string(i)); }));
    }
  });
  a.join();
  b.join();
  Durum d = durumOku();
  EXPECT_EQ(d.Port, kTur);
  EXPECT_EQ(d.SonGuncelleme, "t" + std::to_string(kTur));
}

TEST_F(DurumTesti, StablePort) {
  const std::string dosya = yol(veriKlasoru(), "durum.json");
  if (portDinlenebilir(47811)) {
    // The preset port is used while free, and nothing is written for it.
    EXPECT_EQ(sabitPort(), 47811);
    EXPECT_FALSE(dosyaVar(dosya));
  }
  // A saved port is tried first and kept while it is free.
  int bos = bosPort();
  ASSERT_GT(bos, 0);
  ASSERT_FALSE(durumDegistir([bos](Durum& d) { d.Port = bos; }));
  EXPECT_EQ(sabitPort(), bos);
  EXPECT_EQ(durumOku().Port, bos);
}

TEST_F(DurumTesti, TakenPortMovesToANewSavedOne) {
  TestDinleyici baska(0);  // another program's listener on the saved port
  ASSERT_GT(baska.port(), 0);
  const int tutulan = baska.port();
  ASSERT_FALSE(durumDegistir([tutulan](Durum& d) { d.Port = tutulan; }));
  int yeni = sabitPort();
  EXPECT_GT(yeni, 0);
  EXPECT_NE(yeni, tutulan);
  EXPECT_EQ(durumOku().Port, yeni);
}

TEST_F(DurumTesti, ZeroOrNegativeSavedPortTriesThePreset) {
  for (const char* metin : {"{\"port\": 0}", "{\"port\": -5}"}) {
    ASSERT_FALSE(dosyaYaz(yol(veriKlasoru(), "durum.json"), metin));
    if (portDinlenebilir(47811)) {
      EXPECT_EQ(sabitPort(), 47811) << metin;
    }
  }
}

TEST(Portlar, ReadinessProbe) {
  int bos = bosPort();
  auto bas = std::chrono::steady_clock::now();
  EXPECT_FALSE(portHazirMi(bos, std::chrono::milliseconds(300)));
  EXPECT_GE(std::chrono::steady_clock::now() - bas, std::chrono::milliseconds(300));
  TestDinleyici dinleyen(bos);
  ASSERT_EQ(dinleyen.port(), bos);
  EXPECT_TRUE(portHazirMi(bos, std::chrono::seconds(5)));
  EXPECT_FALSE(portDinlenebilir(bos));
}

TEST_F(DurumTesti, FullScreenPreference) {
  struct {
    bool kiosk;
    const char* profil;
    std::optional<bool> kayitli;
    bool tamEkr;
    bool beklenen;
  } tablo[] = {
      {true, "sihirbaz", false, false, true},
      {false, "sihirbaz", true, true, false},
      {false, "uygulama", false, true, false},
      {false, "uygulama", true, false, true},
      {false, "uygulama", std::nullopt, true, true},
      {false, "uygulama", std::nullopt, false, false},
  };
  for (const auto& s : tablo) {
    ASSERT_FALSE(durumYaz(Durum{}));
    if (s.kayitli) EXPECT_FALSE(tamEkranKaydet(*s.kayitli));
    PencereAyar a;
    a.Profil = s.profil;
    a.Kiosk = s.kiosk;
    a.TamEkr = s.tamEkr;
    EXPECT_EQ(tamEkranTercihi(a), s.beklenen) << s.profil << " " << s.kiosk;
  }
}
