// Test bodies of the PHP server controller that both editions run alike (Linux with Debian's
// php-cli, Windows under Wine with a stand-in for php.exe); only how a process is killed
// from outside differs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "php_sunucu.hpp"
#include "test_ortak.hpp"

// Starts the server, kills its process from outside with `oldur` (given the process id), and
// checks that a restart serves the same address on the same port from a new process, which
// sees the launcher's product code whatever the environment held.
inline void olenSunucuAyniPortaDoner(const std::function<void(long long)>& oldur) {
  Sunucu& s = sunucu();
  std::string adres;
  Hata h = s.baslat(false, adres);
  ASSERT_FALSE(h) << h.metin();
  const int port = s.port();
  EXPECT_EQ(adres, "http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_EQ(getJson(adres)["urun"], "orbeno");

  const long long eski = s.surecKimligi();
  oldur(eski);
  EXPECT_TRUE(bekle([&] { return !s.calisiyor(); }));
  std::string yeni;
  h = s.baslat(true, yeni);
  ASSERT_FALSE(h) << h.metin();
  EXPECT_EQ(yeni, adres);
  EXPECT_EQ(s.port(), port);
  EXPECT_NE(s.surecKimligi(), eski);
  EXPECT_TRUE(s.calisiyor());
  EXPECT_EQ(getJson(adres)["pid"], s.surecKimligi());
}

// Starts and stops the server, lets another program take its port, and checks that every
// restart fails with the start error and keeps the port.
inline void alinanPortHerYenidenBaslatmadaBasarisiz() {
  Sunucu& s = sunucu();
  std::string adres;
  ASSERT_FALSE(s.baslat(false, adres));
  const int port = s.port();
  s.durdur();
  TestDinleyici baska(port);
  ASSERT_EQ(baska.port(), port);
  for (int i = 0; i < 2; ++i) {
    Hata h = s.baslat(true, adres);
    ASSERT_TRUE(h);
    EXPECT_EQ(h.metin(), "Yerel sunucu başlatılamadı");
    EXPECT_EQ(s.port(), port);
    EXPECT_FALSE(s.calisiyor());
  }
}
