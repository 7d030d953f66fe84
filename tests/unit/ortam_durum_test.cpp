#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "cekirdek/ortam.hpp"
#include "kopru/tam_ekran.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"

#include <atomic>
#include <nlohmann/json.hpp>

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

// The body of the writer processes of the test below: each adds one to the saved port, as
// a read-modify-write, `kTur` times, and reads the file whole in between. It runs only in
// the child processes that the test starts, which name the data folder in the environment.
constexpr int kSurecTuru = 60;
constexpr const char* kCocukDegiskeni = "VORLEK_DURUM_YAZAN_COCUK";

TEST(DurumYazanSurec, AddsOneToThePortRepeatedly) {
  const auto veri = ortamDegiskeni(kCocukDegiskeni);
  if (!veri) GTEST_SKIP() << "runs only as a child of the test below";
  klasorleriAyarla(".", *veri);
  for (int i = 0; i < kSurecTuru; ++i) {
    Hata h = durumDegistir([](Durum& d) { d.Port += 1; });
    ASSERT_FALSE(h) << h.metin();
    std::string metin;
    if (dosyaOku(yol(*veri, "durum.json"), metin)) {
      ASSERT_TRUE(nlohmann::json::accept(metin)) << metin;
    }
  }
}

TEST_F(DurumTesti, TwoProcessesChangingTheStateLoseNothing) {
  std::string program;
  ASSERT_FALSE(calistirilabilirYolu(program));
  std::vector<std::shared_ptr<Surec>> surecler;
  for (int i = 0; i < 2; ++i) {
    Komut k = gizliKomut(program, {"--gtest_filter=DurumYazanSurec.*"});
    k.EkOrtam = {std::string(kCocukDegiskeni) + "=" + veriKlasoru()};
    std::shared_ptr<Surec> s;
    ASSERT_FALSE(surecBaslat(k, s));
    surecler.push_back(s);
  }
  // This process reads along, as a till reads while its service panel writes.
  std::atomic<bool> bitti{false};
  int bozuk = 0;
  std::thread okuyucu([&] {
    for (int i = 0; i < 100000 && !bitti; ++i) {
      std::string metin;
      if (dosyaOku(yol(veriKlasoru(), "durum.json"), metin) && !nlohmann::json::accept(metin)) {
        ++bozuk;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (auto& s : surecler) EXPECT_EQ(s->bekle(), 0);
  bitti = true;
  okuyucu.join();
  EXPECT_EQ(bozuk, 0);
  EXPECT_EQ(durumOku().Port, 2 * kSurecTuru);
  // No writer left a temporary file behind.
  for (const auto& g : std::filesystem::directory_iterator(fsYol(veriKlasoru()))) {
    EXPECT_EQ(yolMetni(g.path()).find(".tmp"), std::string::npos) << yolMetni(g.path());
  }
}

TEST_F(DurumTesti, AFolderOrAFileOverOneMebibyteReadsAsAnEmptyRecord) {
  const std::string dosya = yol(veriKlasoru(), "durum.json");
  ASSERT_FALSE(klasorOlustur(dosya));
  EXPECT_EQ(durumOku().Port, 0);
  std::filesystem::remove(fsYol(dosya));
  const std::string dolgu(kKucukDosyaSiniri, ' ');
  ASSERT_FALSE(dosyaYaz(dosya, "{\"port\": 42000}" + dolgu));
  EXPECT_EQ(durumOku().Port, 0);
  // Just under the limit is still a state file.
  ASSERT_FALSE(dosyaYaz(dosya, "{\"port\": 42000}" + dolgu.substr(20)));
  EXPECT_EQ(durumOku().Port, 42000);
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
