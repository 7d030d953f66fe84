// The browser fallback against a recording stand-in for chromium on PATH: the argument
// lists, the exit statuses and tarayiciKapat.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "cekirdek/ortam.hpp"
#include "pencere/pencere.hpp"
#include "pencere/pencere_tarayici.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"
#include "cekirdek/urun.hpp"

namespace {

class TarayiciPenceresi : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    VeriKlasoruTesti::SetUp();
    eskiPath_ = ortamDegiskeni("PATH");
    // Writes its arguments, one a line, then behaves as VORLEK_TEST_CIKIS says.
    EXPECT_FALSE(dosyaYaz(
        yol(bin_.yol(), "chromium"),
        "#!/bin/sh\n"
        ": > \"$VORLEK_TEST_KAYIT.tmp\"\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$VORLEK_TEST_KAYIT.tmp\"; done\n"
        "mv \"$VORLEK_TEST_KAYIT.tmp\" \"$VORLEK_TEST_KAYIT\"\n"
        "[ \"$VORLEK_TEST_CIKIS\" = bekle ] && exec sleep 60\n"
        // As chromium does when a browser of its profile already runs: the page goes to
        // that browser (here a sleeper that holds the profile's lock) and this one ends.
        "if [ \"$VORLEK_TEST_CIKIS\" = devret ]; then\n"
        "  for a in \"$@\"; do case $a in --user-data-dir=*) d=${a#--user-data-dir=};; esac; done\n"
        "  mkdir -p \"$d\"\n"
        "  sh -c 'sleep 30; :' >/dev/null 2>&1 &\n"
        "  ln -sfn \"$(uname -n)-$!\" \"$d/SingletonLock\"\n"
        "  echo $! > \"$VORLEK_TEST_KAYIT.tutan\"\n"
        "  exit 0\n"
        "fi\n"
        "exit \"$VORLEK_TEST_CIKIS\"\n",
        0755));
    ortamAyarla("PATH", bin_.yol() + ":/usr/bin:/bin");
    ortamAyarla("VORLEK_TEST_KAYIT", kayit());
    ortamAyarla("VORLEK_TEST_CIKIS", std::string("0"));
  }
  void TearDown() override {
    ortamAyarla("PATH", eskiPath_);
    ortamAyarla("VORLEK_TEST_CIKIS", std::nullopt);
    ortamAyarla("VORLEK_TEST_KAYIT", std::nullopt);
  }
  std::string kayit() { return yol(veri_.yol(), "argumanlar.txt"); }
  std::vector<std::string> argumanlar() {
    std::string s;
    std::vector<std::string> v;
    if (!dosyaOku(kayit(), s)) return v;
    size_t bas = 0;
    for (size_t i; (i = s.find('\n', bas)) != std::string::npos; bas = i + 1) {
      v.push_back(s.substr(bas, i - bas));
    }
    return v;
  }
  static PencereAyar ayar(const std::string& profil, bool kiosk, bool tamEkr) {
    PencereAyar a;
    a.Adres = "http://127.0.0.1:9/giris";
    a.Profil = profil;
    a.Kiosk = kiosk;
    a.TamEkr = tamEkr;
    a.Genislik = 1100;
    a.Yukseklik = 760;
    return a;
  }

  GeciciKlasor bin_;
  std::optional<std::string> eskiPath_;
};

TEST_F(TarayiciPenceresi, ArgumentsFollowKioskAndTheStoredPreference) {
  EXPECT_FALSE(durumDegistir([](Durum& d) { d.TamEkrBaslat = false; }));
  const struct {
    const char* profil;
    bool kiosk, tamEkr, beklenenTam;
  } durumlar[] = {
      {"uygulama", true, false, true},   // kiosk wins over the stored "no"
      {"uygulama", false, true, false},  // the stored preference wins over the product's
      {"sihirbaz", false, true, false},  // the setup screen opens windowed, at 1366 x 820
  };
  for (const auto& d : durumlar) {
    dosyaSil(kayit());
    ASSERT_FALSE(tarayiciPenceresi(ayar(d.profil, d.kiosk, d.tamEkr))) << d.profil;
    auto a = argumanlar();
    ASSERT_GE(a.size(), 12u);
    EXPECT_EQ(a[0], "--app=http://127.0.0.1:9/giris");
    EXPECT_EQ(a[1], "--user-data-dir=" + yol(veriKlasoru(), std::string("pencere-") + d.profil));
    EXPECT_EQ(a[10], "--class=" + urun().Klasor);
    EXPECT_EQ(a[11], "--window-size=1366,820");
    if (d.beklenenTam) {
      EXPECT_EQ(std::vector<std::string>(a.begin() + 12, a.end()),
                (std::vector<std::string>{"--kiosk", "--start-fullscreen"}));
    } else {
      EXPECT_EQ(a.size(), 12u) << d.profil;
    }
  }
  // The browser makes the profile folder itself.
  EXPECT_FALSE(dosyaVar(yol(veriKlasoru(), "pencere-uygulama")));
}

TEST_F(TarayiciPenceresi, ExitStatusDecidesTheResult) {
  const std::pair<const char*, const char*> durumlar[] = {{"0", ""}, {"3", "exit status 3"}};
  for (const auto& [kod, metin] : durumlar) {
    ortamAyarla("VORLEK_TEST_CIKIS", std::string(kod));
    Hata h = tarayiciPenceresi(ayar("uygulama", false, false));
    EXPECT_EQ(static_cast<bool>(h), *metin != '\0') << kod;
    EXPECT_EQ(h.metin(), metin);
  }
}

TEST_F(TarayiciPenceresi, CloseEndsARunningBrowserAsSuccess) {
  tarayiciKapat();  // nothing runs: nothing happens
  ortamAyarla("VORLEK_TEST_CIKIS", std::string("bekle"));
  auto sonuc = std::async(std::launch::async,
                          [] { return tarayiciPenceresi(ayar("uygulama", false, false)); });
  // Once the stand-in has written its arguments it is running; then close it.
  for (int i = 0; i < 200 && !dosyaVar(kayit()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(dosyaVar(kayit()));
  EXPECT_EQ(sonuc.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  pencereKapat();
  ASSERT_EQ(sonuc.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_FALSE(sonuc.get());
}

// A browser that hands the page to one of its own already running ends with 0 at once; the
// window is then that browser's, which holds the profile until the user closes it.
TEST_F(TarayiciPenceresi, AHandedOverPageLastsWhileABrowserHoldsTheProfile) {
  auto tutan = [this] {
    std::string s;
    dosyaOku(kayit() + ".tutan", s);
    return static_cast<pid_t>(std::atoll(s.c_str()));
  };
  auto ac = [] {
    return std::async(std::launch::async,
                      [] { return tarayiciPenceresi(ayar("uygulama", false, false)); });
  };
  ortamAyarla("VORLEK_TEST_CIKIS", std::string("devret"));
  auto sonuc = ac();
  EXPECT_EQ(sonuc.wait_for(std::chrono::seconds(2)), std::future_status::timeout);
  ASSERT_GT(tutan(), 0);
  ::kill(tutan(), SIGKILL);
  ASSERT_EQ(sonuc.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(sonuc.get());

  // The lock of a browser that is gone keeps nothing waiting.
  ortamAyarla("VORLEK_TEST_CIKIS", std::string("0"));
  ASSERT_TRUE(std::filesystem::is_symlink(yol(veri_.yol(), "pencere-uygulama/SingletonLock")));
  sonuc = ac();
  ASSERT_EQ(sonuc.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_FALSE(sonuc.get());

  // Closing the window ends the wait (the other browser is the user's and stays).
  ortamAyarla("VORLEK_TEST_CIKIS", std::string("devret"));
  sonuc = ac();
  EXPECT_EQ(sonuc.wait_for(std::chrono::seconds(1)), std::future_status::timeout);
  pencereKapat();
  ASSERT_EQ(sonuc.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_FALSE(sonuc.get());
  EXPECT_EQ(::kill(tutan(), 0), 0);
  ::kill(tutan(), SIGKILL);
}

TEST_F(TarayiciPenceresi, NoBrowserOnPath) {
  ortamAyarla("PATH", veri_.yol());
  std::shared_ptr<Surec> s;
  Hata h = pencereAc("http://127.0.0.1:9/", "uygulama", false, s);
  EXPECT_EQ(h.metin(),
            "Pencere bileşeni bulunamadı. Microsoft Edge WebView2 çalışma zamanını kurup tekrar "
            "deneyin.");
  EXPECT_FALSE(s);
  EXPECT_EQ(tarayiciBul(), "");
}

}  // namespace
