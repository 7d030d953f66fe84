// USB HID scales, the portable part: report decoding, and the scale as a port over a fake
// report source.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sahte_terazi.hpp"
#include "cihaz/terazi_hid.hpp"
#include "test_ortak.hpp"

using namespace std::chrono_literals;

namespace {

TEST(HidRapor, SatirTablosu) {
  struct Durum {
    std::vector<std::uint8_t> rapor;
    const char* satir;
  };
  const Durum tablo[] = {
      // number, status, unit, scaling, weight low, weight high
      {{3, 4, 2, 0, 0xE2, 0x04}, "ST,GS,+    1.250kg"},       // 1250 g, stable
      {{3, 2, 2, 0, 0xE2, 0x04}, "ST,GS,+    1.250kg"},       // stable at zero reads the same
      {{3, 3, 2, 0, 0xE2, 0x04}, "US,GS,+    1.250kg"},       // in motion
      {{3, 5, 2, 0, 20, 0}, "ST,GS,-    0.020kg"},            // under zero
      {{3, 4, 12, 0xFF, 10, 0}, "ST,GS,+    0.454kg"},        // 1.0 lb
      {{3, 4, 11, 0, 16, 0}, "ST,GS,+    0.454kg"},           // 16 oz
      {{3, 4, 3, 0xFE, 0x39, 0x30}, "ST,GS,+  123.450kg"},    // 12345 x 10^-2 kg
      {{3, 4, 1, 3, 0xE2, 0x04}, "ST,GS,+    1.250kg"},       // 1250 x 10^3 mg
      {{3, 4, 99, 0, 0xE8, 0x03}, "ST,GS,+    1.000kg"},      // unknown unit: grams
      {{3, 4, 3, 2, 0xFF, 0xFF}, "ST,GS,+6553500.000kg"},     // too wide: written in full
      {{3, 0, 2, 0, 5, 0}, "ST,GS,+    0.005kg"},
      {{3, 9, 2, 0, 5, 0}, "ST,GS,+    0.005kg"},
      {{3, 6, 2, 0, 0xE2, 0x04}, "OL"},
      {{3, 1, 2, 0, 0xE2, 0x04}, "ERR"},
      {{3, 7, 2, 0, 0, 0}, "ERR"},
      {{3, 8, 2, 0, 0, 0}, "ERR"},
      {{4, 2, 0, 0xE2, 0x04}, "ST,GS,+    1.250kg"},          // 5 bytes: no report number
      {{3, 4, 2, 0, 0xE2, 0x04, 0x77, 0x88}, "ST,GS,+    1.250kg"},  // extra bytes ignored
      {{4, 2, 0, 0xE2}, ""},
      {{}, ""},
  };
  for (const Durum& d : tablo) {
    EXPECT_EQ(hidRaporSatir(d.rapor), d.satir) << ::testing::PrintToString(d.rapor);
  }
}

struct Okunan {
  std::string satir;
  std::string hata;
};

Okunan oku(SeriPort& p, std::size_t boy = 64) {
  std::vector<std::uint8_t> b(boy);
  std::size_t n = 0;
  Hata h = p.Read(b, n);
  return {std::string(b.begin(), b.begin() + static_cast<long>(n)), h.metin()};
}

const std::vector<std::uint8_t> kBirBucuk = {3, 4, 2, 0, 0xDC, 0x05};  // 1.500 kg

TEST(HidTerazi, RaporHemenVeSonSatir400msdeBirTekrarlanir) {
  auto kaynak = std::make_shared<SahteKaynak>();
  auto terazi = yeniHidTerazi(kaynak);
  // Nothing is repeated before the first report: the read waits.
  auto ilk = std::async(std::launch::async, [&] { return oku(*terazi); });
  EXPECT_EQ(ilk.wait_for(900ms), std::future_status::timeout);
  kaynak->ver({3, 4, 2, 0});  // too short: no line
  kaynak->ver(kBirBucuk);
  ASSERT_EQ(ilk.wait_for(15s), std::future_status::ready);
  EXPECT_EQ(ilk.get().satir, "ST,GS,+    1.500kg\r\n");

  // The same line again and again, about every 400 ms.
  const auto bas = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(oku(*terazi).satir, "ST,GS,+    1.500kg\r\n");
  const auto gecen = std::chrono::steady_clock::now() - bas;
  EXPECT_GT(gecen, 900ms);
  EXPECT_LT(gecen, 2500ms);

  // A short buffer gets the start of the line; the rest is dropped with it.
  // (repeats of the old line may still be queued ahead of it).
  kaynak->ver({3, 6, 2, 0, 0, 0});
  std::string bas2;
  for (int i = 0; i < 8 && bas2 != "OL"; ++i) {
    bas2 = oku(*terazi, 2).satir;
    EXPECT_TRUE(bas2 == "ST" || bas2 == "OL") << bas2;
  }
  EXPECT_EQ(bas2, "OL");
  EXPECT_EQ(oku(*terazi).satir, "OL\r\n");

  std::uint8_t komut[] = {'T', '\r', '\n'};
  std::size_t yazilan = 0;
  EXPECT_FALSE(terazi->Write(komut, yazilan));
  EXPECT_EQ(yazilan, 3u);
  EXPECT_FALSE(terazi->Close());
}

TEST(HidTerazi, KuyrukOnAltiSatirdaDolarVeKaynakHatasiSondaGelir) {
  auto kaynak = std::make_shared<SahteKaynak>();
  auto terazi = yeniHidTerazi(kaynak);
  for (std::uint8_t i = 1; i <= 40; ++i) kaynak->ver({3, 4, 2, 0, i, 0});
  kaynak->bozul("terazi bağlantısı kesildi");
  std::this_thread::sleep_for(300ms);  // the report task takes all of them meanwhile
  std::vector<std::string> satirlar;
  for (int i = 0; i < 30; ++i) {
    Okunan o = oku(*terazi);
    if (!o.hata.empty()) {
      EXPECT_EQ(o.hata, "terazi bağlantısı kesildi");
      EXPECT_EQ(o.satir, "");
      break;
    }
    satirlar.push_back(o.satir);
  }
  ASSERT_EQ(satirlar.size(), hidTerazi::kKuyrukBoyu);
  EXPECT_EQ(satirlar.front(), "ST,GS,+    0.001kg\r\n");
  EXPECT_EQ(satirlar.back(), "ST,GS,+    0.016kg\r\n");
  // The end is for good, and the repeat task has stopped with it.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(oku(*terazi).hata, "terazi bağlantısı kesildi");
  EXPECT_FALSE(terazi->Close());
  EXPECT_EQ(kaynak->kapatma(), 1);
}

TEST(HidTerazi, KapatmaBekleyenOkumayiVeIkiGoreviBitirir) {
  auto kaynak = std::make_shared<SahteKaynak>();
  std::weak_ptr<hidTerazi> iz;
  {
    auto terazi = yeniHidTerazi(kaynak);
    iz = terazi;
    kaynak->ver(kBirBucuk);
    EXPECT_EQ(oku(*terazi).satir, "ST,GS,+    1.500kg\r\n");
    auto bekleyen = std::async(std::launch::async, [&] {
      oku(*terazi);  // the queued repeat, if any
      return oku(*terazi);
    });
    std::this_thread::sleep_for(100ms);
    const auto bas = std::chrono::steady_clock::now();
    EXPECT_FALSE(terazi->Close());
    // A close that did not end the wait would leave it blocked: the bound is for that hang.
    ASSERT_EQ(bekleyen.wait_for(15s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - bas, 15s);
    EXPECT_EQ(bekleyen.get().hata, "kapalı");
    EXPECT_FALSE(terazi->Close());
    EXPECT_EQ(oku(*terazi).hata, "kapalı");
  }
  // Both tasks let go of the scale once they have ended.
  EXPECT_TRUE(bekle([&] { return iz.expired(); }, 15s));
  EXPECT_GE(kaynak->kapatma(), 1);
}

TEST(HidTerazi, TabloAdlariVeYenidenTarama) {
  struct Arka {
    std::mutex kilit;
    std::vector<hidAygit> aygitlar;
    int tarama = 0;
    std::vector<std::string> acilan;
  };
  auto arka = std::make_shared<Arka>();
  arka->aygitlar = {{"/yol/a", "USB terazi — Tartı A", 8}, {"/yol/b", "USB terazi", 0}};
  HidArkaUcGeriAl geriAl;
  hidArkaUcDegistir({[arka] {
                       std::lock_guard<std::mutex> k(arka->kilit);
                       ++arka->tarama;
                       return arka->aygitlar;
                     },
                     [arka](const hidAygit& a, std::shared_ptr<hidOkuyucu>& o) {
                       std::lock_guard<std::mutex> k(arka->kilit);
                       arka->acilan.push_back(a.yol);
                       if (a.yol == "/yol/yok") return Hata("erişim yok");
                       o = std::make_shared<SahteKaynak>();
                       return Hata();
                     }});
  std::vector<SeriBilgi> liste = hidTeraziler();
  ASSERT_EQ(liste.size(), 2u);
  EXPECT_EQ(liste[0].Ad, "USB-TERAZI-1");
  EXPECT_EQ(liste[0].Aciklama, "USB terazi — Tartı A");
  EXPECT_EQ(liste[1].Ad, "USB-TERAZI-2");
  EXPECT_EQ(liste[1].Aciklama, "USB terazi");

  std::shared_ptr<SeriPort> port;
  EXPECT_FALSE(hidTeraziAc("USB-TERAZI-2", port));
  ASSERT_TRUE(port);
  EXPECT_FALSE(port->Close());
  // A name never listed makes a fresh enumeration first.
  {
    std::lock_guard<std::mutex> k(arka->kilit);
    arka->aygitlar.push_back({"/yol/c", "USB terazi — C", 0});
  }
  const int onceki = arka->tarama;
  port.reset();
  EXPECT_FALSE(hidTeraziAc("USB-TERAZI-3", port));
  ASSERT_TRUE(port);
  EXPECT_FALSE(port->Close());
  EXPECT_EQ(arka->tarama, onceki + 1);
  port.reset();
  EXPECT_EQ(hidTeraziAc("USB-TERAZI-9", port).metin(),
            "terazi bulunamadı — USB kablosunu çıkarıp takın");
  EXPECT_FALSE(port);
  // A device that cannot be opened gives its reason.
  {
    std::lock_guard<std::mutex> k(arka->kilit);
    arka->aygitlar = {{"/yol/yok", "USB terazi", 0}};
  }
  hidTeraziler();
  EXPECT_EQ(hidTeraziAc("USB-TERAZI-1", port).metin(), "erişim yok");
  EXPECT_EQ(arka->acilan, (std::vector<std::string>{"/yol/b", "/yol/c", "/yol/yok"}));
}

}  // namespace
