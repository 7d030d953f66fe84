// Test bodies of the PHP server controller that both editions run alike (Linux with Debian's
// php-cli, Windows under Wine with a stand-in for php.exe); only how a process is killed
// from outside differs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "cekirdek/ortam.hpp"
#include "cekirdek/php_sunucu.hpp"
#include "platform/dosya.hpp"
#include "platform/yerel_port.hpp"
#include "program/main.hpp"
#include "test_ortak.hpp"

// Starts the server, kills its process from outside with `oldur` (given the process id), and
// checks that a restart serves the same address on the same port from a new process, which
// sees the launcher's product code whatever the environment held.
// Returns the id of the server process that gave the answer `j` of the test application: the
// head of its group where it tells one (workers answer for the process that forked them).
inline long long yanitlayan(const nlohmann::json& j) {
  const auto it = j.find("grup");
  return it != j.end() && it->is_number() ? it->get<long long>() : j.value("pid", 0LL);
}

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
  EXPECT_EQ(yanitlayan(getJson(adres)), s.surecKimligi());
}

// Starts and stops the server, lets another program take its port, and checks that every
// restart fails with the start error and keeps the port.
inline void alinanPortHerYenidenBaslatmadaBasarisiz() {
  using namespace std::chrono_literals;
  Sunucu& s = sunucu();
  std::string adres;
  // The other program must get the very port of the server's start: a port that another test
  // took in between is given up and the choice made again, a bounded number of times.
  std::unique_ptr<TestDinleyici> baska;
  int port = 0;
  for (int deneme = 0; deneme < 5 && !baska; ++deneme) {
    ASSERT_FALSE(s.baslat(false, adres));
    port = s.port();
    s.durdur();
    // The stopped server's workers let the port go a moment after their head.
    (void)bekle([&] { return portDinlenebilir(port); }, 5s);
    baska = std::make_unique<TestDinleyici>(port);
    if (baska->port() != port) baska.reset();
  }
  ASSERT_TRUE(baska) << "no port of the server's start could be taken by the other program";
  for (int i = 0; i < 2; ++i) {
    Hata h = s.baslat(true, adres);
    ASSERT_TRUE(h);
    EXPECT_EQ(h.metin(), "Yerel sunucu başlatılamadı");
    EXPECT_EQ(s.port(), port);
    EXPECT_FALSE(s.calisiyor());
  }
}

// A watchdog that looks often and gives up on the server after 2.5 s without an answer.
inline BekciZamanlari kisaBekci() {
  using std::chrono::milliseconds;
  return {milliseconds(100), milliseconds(300), milliseconds(2500)};
}

inline std::string gunlukMetni() {
  std::string s;
  dosyaOku(gunlukDosyasi(), s);
  return s;
}

// Starts the server under a watchdog, makes it stop answering with `as` (given the process
// id) while it still takes connections, and checks that the watchdog restarts it on the same
// port and says why. The caller's data folder has its "gunluk" folder.
inline void yanitVermeyenSunucuYenidenBaslar(const std::function<void(long long)>& as) {
  using namespace std::chrono_literals;
  Sunucu& s = sunucu();
  std::string adres;
  Hata h = s.baslat(false, adres);
  ASSERT_FALSE(h) << h.metin();
  const int port = s.port();
  const long long eski = s.surecKimligi();
  UygulamaBekcisi bekci(s, kisaBekci());
  as(eski);
  EXPECT_TRUE(tcpBaglan(port, 300ms));  // the connection test alone would call it running
  EXPECT_TRUE(bekle(
      [&] {
        const long long p = s.surecKimligi();
        return p != 0 && p != eski;
      },
      20s));
  EXPECT_TRUE(bekle([&] { return getJson(adres).is_object(); }, 10s));
  EXPECT_EQ(yanitlayan(getJson(adres)), s.surecKimligi());
  EXPECT_EQ(s.port(), port);
  EXPECT_NE(gunlukMetni().find("yerel sunucu yanıt vermiyor; yeniden başlatılıyor"),
            std::string::npos)
      << gunlukMetni();
}

// Starts the server with every answer slowed down to well within the watchdog's limit and
// checks, over several of its requests, that the watchdog leaves it running.
inline void yavasAmaYanitVerenSunucuyaDokunulmaz() {
  using namespace std::chrono_literals;
  GeciciOrtam gecikme("VORLEK_SAHTE_GECIKME_MS", std::string("1200"));
  Sunucu& s = sunucu();
  std::string adres;
  Hata h = s.baslat(false, adres);
  ASSERT_FALSE(h) << h.metin();
  const long long pid = s.surecKimligi();
  {
    UygulamaBekcisi bekci(s, kisaBekci());
    std::this_thread::sleep_for(7s);
  }
  EXPECT_EQ(s.surecKimligi(), pid);
  EXPECT_EQ(gunlukMetni().find("yeniden başlatılıyor"), std::string::npos) << gunlukMetni();
}
