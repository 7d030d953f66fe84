// The portable part of the serial ports: which line settings are refused, how long a write may
// take, and the USB numbers in a Windows hardware identifier.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cihaz/seri.hpp"

namespace {

TEST(SeriAyar, KabulVeRetTablosu) {
  struct Durum {
    SeriAyar ayar;
    const char* hata;  // nullptr: accepted
  };
  const Durum tablo[] = {
      {{9600, 8, 1, "none", "none"}, nullptr},
      {{115200, 7, 2, "even", "hardware"}, nullptr},
      {{2147483647, 5, 1, "odd", "none"}, nullptr},
      {{0, 8, 1, "none", "none"}, "geçersiz hız: 0 (0'dan büyük olmalı)"},
      {{-9600, 8, 1, "none", "none"}, "geçersiz hız: -9600 (0'dan büyük olmalı)"},
      {{9600, 9, 1, "none", "none"}, "geçersiz veri biti: 9 (5, 6, 7 ya da 8 olmalı)"},
      {{9600, 4, 1, "none", "none"}, "geçersiz veri biti: 4 (5, 6, 7 ya da 8 olmalı)"},
      {{9600, 8, 3, "none", "none"}, "geçersiz dur biti: 3 (1 ya da 2 olmalı)"},
      {{9600, 8, 0, "none", "none"}, "geçersiz dur biti: 0 (1 ya da 2 olmalı)"},
      {{9600, 8, 1, "mark", "none"}, "geçersiz eşlik: \"mark\" (none, even ya da odd olmalı)"},
      {{9600, 8, 1, "EVEN", "none"}, "geçersiz eşlik: \"EVEN\" (none, even ya da odd olmalı)"},
      {{9600, 8, 1, "none", "software"},
       "geçersiz akış denetimi: \"software\" (none ya da hardware olmalı)"},
  };
  for (const Durum& d : tablo) {
    Hata h = seriAyarDenetle(d.ayar);
    if (d.hata) {
      EXPECT_TRUE(h) << d.hata;
      EXPECT_EQ(h.metin(), d.hata);
    } else {
      EXPECT_FALSE(h) << h.metin();
    }
  }
}

// A receipt of 4 kB at 9600 baud is on the line for over 4 s: the write's time grows with it.
TEST(SeriAyar, YazmaSuresiBaytlaVeHizlaBuyur) {
  struct Durum {
    std::size_t bayt;
    SeriAyar ayar;
    long long ms;
  };
  const Durum tablo[] = {
      {0, {9600, 8, 1, "none", "none"}, 1000},
      {960, {9600, 8, 1, "none", "none"}, 3000},    // 10 bits a byte: 1 s, twice over
      {4096, {9600, 8, 1, "none", "none"}, 9534},   // 8534.2 rounded up
      {4096, {9600, 8, 2, "even", "none"}, 11240},  // 12 bits a byte
      {1, {115200, 8, 1, "none", "none"}, 1001},    // never less than a millisecond
      {100000, {115200, 7, 1, "odd", "none"}, 18362},
  };
  for (const Durum& d : tablo) {
    EXPECT_EQ(seriYazmaSuresi(d.bayt, d.ayar).count(), d.ms) << d.bayt << " @ " << d.ayar.Baud;
  }
}

TEST(SeriAyar, DonanimKimligindenUsbNumaralari) {
  struct Durum {
    const char* kimlik;
    int satici, urun;  // -1: none
  };
  const Durum tablo[] = {
      {"USB\\VID_0403&PID_6001&REV_0600", 0x0403, 0x6001},
      {"FTDIBUS\\VID_0403+PID_6015+DK0AB1CDA\\0000", 0x0403, 0x6015},
      {"usb\\vid_1a86&pid_7523", 0x1a86, 0x7523},
      {"USB\\VID_067B&PID_23A3&REV_0400", 0x067b, 0x23a3},
      {"ACPI\\PNP0501", -1, -1},
      {"USB\\VID_04&PID_6001", -1, -1},
      {"USB\\VID_0403", -1, -1},
      {"USB\\VID_GGGG&PID_6001", -1, -1},
      {"", -1, -1},
  };
  for (const Durum& d : tablo) {
    std::optional<std::uint16_t> s = 7, u = 7;
    usbKimligiCoz(d.kimlik, s, u);
    if (d.satici < 0) {
      EXPECT_FALSE(s) << d.kimlik;
      EXPECT_FALSE(u) << d.kimlik;
    } else {
      ASSERT_TRUE(s && u) << d.kimlik;
      EXPECT_EQ(*s, d.satici) << d.kimlik;
      EXPECT_EQ(*u, d.urun) << d.kimlik;
    }
  }
}

}  // namespace
