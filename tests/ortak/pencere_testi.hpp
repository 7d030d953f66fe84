// Linux window tests: fresh folders under a display, and the embedded window run while the
// test drives it from a task of its own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "cekirdek/ortam.hpp"
#include "pencere/pencere.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"

// A test with fresh data and program folders and a log folder, skipped without a display.
// A derived SetUp calls this one first and returns when the test IsSkipped().
class PencereTesti : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    const auto ekran = ortamDegiskeni("DISPLAY");
    if (!ekran || ekran->empty()) GTEST_SKIP() << "no display";
    VeriKlasoruTesti::SetUp();
    EXPECT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
  }

  // Opens `adres` in the embedded window of the application's profile, runs `adimlar` on a
  // task of its own while the window is open, then closes the window.
  void pencerede(const std::string& adres, const std::function<void()>& adimlar) {
    std::atomic<bool> bitti{false};
    std::thread surucu([&] {
      adimlar();
      bitti = true;
      pencereKapat();
    });
    PencereAyar a;
    a.Adres = adres;
    a.Profil = "uygulama";
    Hata h = yerlesikCalistir(a);
    EXPECT_FALSE(h) << h.metin();
    if (!bitti) pencereKapat();
    surucu.join();
    EXPECT_TRUE(bitti);
  }
};
