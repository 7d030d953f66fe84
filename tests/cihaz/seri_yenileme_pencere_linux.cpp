// A till page in the Linux edition's real window that reloads while its port is open: the
// port of the document that went is closed, so the new document holds the device alone and
// every byte that comes afterwards reaches it. A pseudo-terminal stands behind the port list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cekirdek/ortam.hpp"
#include "cihaz/seri.hpp"
#include "cihaz/terazi_hid.hpp"
#include "kopru/kopru.hpp"
#include "kurulum/sihirbaz_sunucu.hpp"
#include "pencere/pencere.hpp"
#include "pencere_testi.hpp"
#include "platform/platform.hpp"
#include "pty_portu.hpp"
#include "sayfa_raporlari.hpp"
#include "test_ortak.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Serves the page and keeps its reports, by document and step.
class YenilemeSunucusu : public SayfaRaporlari {
 public:
  YenilemeSunucusu() : SayfaRaporlari("tests/cihaz/seri_yenileme.html") {}
  // Waits (at most `sure`) for document `belge`'s report of `adim` or of a failure; an empty
  // object when none came.
  nlohmann::json bekle(int belge, const std::string& adim, std::chrono::milliseconds sure = 30s) {
    return SayfaRaporlari::bekle(
        [&](const nlohmann::json& r) {
          const std::string a = r.value("adim", "");
          return r.value("belge", 0) == belge && (a == adim || a == "hata");
        },
        sure);
  }
};

// Returns how many descriptors of this process are open on the terminal `pts`.
int acikTutamaclar(const std::string& pts) {
  int n = 0;
  std::error_code e;
  for (fs::directory_iterator it("/proc/self/fd", e), son; !e && it != son; it.increment(e)) {
    std::error_code h;
    if (fs::read_symlink(it->path(), h).string() == pts) ++n;
  }
  return n;
}

class SeriYenileme : public PencereTesti {
 protected:
  void SetUp() override {
    PencereTesti::SetUp();
    if (IsSkipped()) return;
    ASSERT_FALSE(sunucu_.baslat());
    ASSERT_FALSE(pty_.yol().empty());
  }
  void TearDown() override { sunucu_.kapat(); }

  std::shared_ptr<YenilemeSunucusu> isleyici_ = std::make_shared<YenilemeSunucusu>();
  SihirbazSunucu sunucu_{isleyici_};
  GeciciKlasor agac_;
  PtyPortu pty_{agac_.yol(), "ttyVY0"};
  PtyListesi liste_{agac_.yol()};  // this test's port list: the one terminal
};

TEST_F(SeriYenileme, YenilenenSayfaPortuYenidenAcarVeHerBaytYeniBelgeye) {
  constexpr int kSatir = 300;
  const std::string pts = fs::read_symlink(pty_.yol()).string();
  const int kendi = acikTutamaclar(pts);  // the test's own side of the terminal
  std::atomic<bool> bitti{false};
  // The steps run on a task while the window is open; the window closes after them, also when
  // one of them fails.
  const std::function<void()> adimlar = [&] {
    // Asked again until the first document has the bridge and the script.
    auto basla = [&](int belge, int beklenen) {
      for (int i = 0; i < 100 && isleyici_->bekle(belge, "acik", 300ms).empty(); ++i) {
        betikCalistir("window.basla && !window.basladi && (window.basladi = true, basla(" +
                      std::to_string(beklenen) + "))");
      }
    };
    basla(1, kSatir);
    nlohmann::json r = isleyici_->bekle(1, "acik");
    ASSERT_EQ(r.value("adim", ""), "acik") << r.dump();
    ASSERT_TRUE(pty_.yaz("ilk\n"));
    r = isleyici_->bekle(1, "ilk");
    ASSERT_EQ(r.value("satir", ""), "ilk") << r.dump();
    EXPECT_EQ(acikTutamaclar(pts), kendi + 1);

    // The page reloads with its port open and reading; the new document opens it again.
    betikCalistir("location.reload()");
    basla(2, kSatir);
    r = isleyici_->bekle(2, "acik");
    ASSERT_EQ(r.value("adim", ""), "acik") << r.dump();
    EXPECT_EQ(acikTutamaclar(pts), kendi + 1) << "the device is held once";

    std::string hepsi;
    for (int i = 1; i <= kSatir; ++i) hepsi += "satır " + std::to_string(i) + "\n";
    ASSERT_TRUE(pty_.yaz(hepsi));
    r = isleyici_->bekle(2, "bitti");
    const auto satirlar = r.value("satirlar", std::vector<std::string>{});
    ASSERT_EQ(satirlar.size(), static_cast<std::size_t>(kSatir)) << r.dump();
    for (int i = 1; i <= kSatir; ++i) EXPECT_EQ(satirlar[i - 1], "satır " + std::to_string(i));
    bitti = true;
  };
  pencerede("http://127.0.0.1:" + std::to_string(sunucu_.port()) + "/", adimlar);
  EXPECT_TRUE(bitti) << "every step ran";
  EXPECT_EQ(acikTutamaclar(pts), kendi) << "closed with the window";
}

}  // namespace
