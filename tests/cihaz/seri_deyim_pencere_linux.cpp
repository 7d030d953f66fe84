// Serial code as the Web Serial documentation writes it, in the Linux edition's real window,
// with a pseudo-terminal behind the port list: the renewed-stream read loop, a cancel and a
// new reader, a TextDecoderStream pipe, a closed writer and a new one, a BYOB reader, and the
// chunk types of a write.
// The page (seri_deyimler.html) runs one scenario at a time and reports to a loopback server
// of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cekirdek/ortam.hpp"
#include "cihaz/seri.hpp"
#include "cihaz/terazi_hid.hpp"
#include "kopru/kopru.hpp"
#include "kurulum/sihirbaz_sunucu.hpp"
#include "pencere_testi.hpp"
#include "platform/platform.hpp"
#include "pty_portu.hpp"
#include "sayfa_raporlari.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Serves the scenario page and keeps what it reports.
class DeyimSunucusu : public SayfaRaporlari {
 public:
  DeyimSunucusu() : SayfaRaporlari("tests/cihaz/seri_deyimler.html") {}
  // Waits (at most `sure`) for the report of scenario `ad` at step `adim`; an empty object
  // when none came. A report of the step "hata" ends the wait at once.
  nlohmann::json bekle(const std::string& ad, const std::string& adim,
                       std::chrono::milliseconds sure = 30s) {
    return SayfaRaporlari::bekle(
        [&](const nlohmann::json& r) {
          return r.value("ad", "") == ad &&
                 (r.value("adim", "") == adim || r.value("adim", "") == "hata");
        },
        sure);
  }
};

class SeriDeyimleri : public PencereTesti {
 protected:
  void SetUp() override {
    PencereTesti::SetUp();
    if (IsSkipped()) return;
    ASSERT_FALSE(sunucu_.baslat());
    ASSERT_FALSE(pty_.yol().empty());
  }
  void TearDown() override {
    sunucu_.kapat();
  }

  void yaz(const std::string& s) { ASSERT_TRUE(pty_.yaz(s)); }
  std::string oku(std::size_t adet) { return pty_.oku(adet, 20s); }

  // Opens the page in the embedded window, starts scenario `ad` once the page is there and
  // runs `adimlar` on a task of its own while the window is open; then closes the window.
  void calistir(const std::string& ad, const std::function<void()>& adimlar) {
    pencerede("http://127.0.0.1:" + std::to_string(sunucu_.port()) + "/", [&] {
      // The page tells that it runs the scenario; it is asked again until its document has
      // the bridge and the script.
      for (int i = 0; i < 100 && isleyici_->bekle("hazir", "hazir", 0ms).empty(); ++i) {
        betikCalistir("window.deyim && fetch('/olay', {method: 'POST', body: '{\"ad\":\"hazir\",\"adim\":\"hazir\"}'})");
        isleyici_->bekle("hazir", "hazir", 300ms);
      }
      betikCalistir("window.deyim('" + ad + "')");
      adimlar();
    });
  }

  std::shared_ptr<DeyimSunucusu> isleyici_ = std::make_shared<DeyimSunucusu>();
  SihirbazSunucu sunucu_{isleyici_};
  GeciciKlasor agac_;
  PtyPortu pty_{agac_.yol(), "ttyVD0"};
  PtyListesi liste_{agac_.yol()};  // this test's port list: the one terminal
};

TEST_F(SeriDeyimleri, YenilenenOkumaDongusuIptaldenSonraOkumayiSurdurur) {
  calistir("dongu", [&] {
    ASSERT_FALSE(isleyici_->bekle("dongu", "okuyor").empty());
    yaz("bir\n");
    // The loop's second reader, made after the cancel.
    nlohmann::json r = isleyici_->bekle("dongu", "yenilendi");
    EXPECT_EQ(r.value("okuyucu", 0), 2) << r.dump();
    yaz("iki\n");
    r = isleyici_->bekle("dongu", "bitti");
    EXPECT_EQ(r.value("metin", ""), "bir\niki\n") << r.dump();
    EXPECT_EQ(r.value("okuyucu", 0), 2) << r.dump();
    EXPECT_EQ(r.value("kilitli", ""), "TypeError") << r.dump();
  });
}

TEST_F(SeriDeyimleri, IptalEdilenOkuyucudanSonraGelenBaytlarYeniOkuyucuya) {
  calistir("iptal", [&] {
    ASSERT_FALSE(isleyici_->bekle("iptal", "okuyor").empty());
    yaz("önce\n");
    nlohmann::json r = isleyici_->bekle("iptal", "iptal");
    EXPECT_EQ(r.value("metin", ""), "önce\n") << r.dump();
    yaz("sonra\n");
    r = isleyici_->bekle("iptal", "bitti");
    EXPECT_EQ(r.value("metin", ""), "sonra\n") << r.dump();
  });
}

TEST_F(SeriDeyimleri, MetinCozucuAkisiIleOkumaVeBelgedekiKapatmaSirasi) {
  calistir("metin", [&] {
    ASSERT_FALSE(isleyici_->bekle("metin", "okuyor").empty());
    // UTF-8 cut inside a letter, as a serial line may deliver it.
    const std::string s = "çay şeker\nson\n";
    yaz(s.substr(0, 1));
    yaz(s.substr(1));
    nlohmann::json r = isleyici_->bekle("metin", "bitti");
    EXPECT_EQ(r.value("metin", ""), s) << r.dump();
    EXPECT_TRUE(r.value("kapali", false)) << r.dump();
  });
}

TEST_F(SeriDeyimleri, KapatilanYazicininYerineYenisiVeMetinKodlayici) {
  calistir("yazici", [&] {
    const std::string beklenen = "bir;iki;üç;\n";
    EXPECT_EQ(oku(beklenen.size()), beklenen);
    nlohmann::json r = isleyici_->bekle("yazici", "bitti");
    EXPECT_EQ(r.value("adim", ""), "bitti") << r.dump();
  });
}

TEST_F(SeriDeyimleri, ByobOkuyucuSayfaninTamponunuDoldurur) {
  calistir("byob", [&] {
    ASSERT_FALSE(isleyici_->bekle("byob", "okuyor").empty());
    std::string baytlar;
    for (int i = 0; i < 100; ++i) baytlar.push_back(static_cast<char>(i * 7 + 1));
    // In pieces that do not match the page's reads of 16 bytes.
    yaz(baytlar.substr(0, 5));
    yaz(baytlar.substr(5, 40));
    yaz(baytlar.substr(45));
    nlohmann::json r = isleyici_->bekle("byob", "bitti");
    EXPECT_TRUE(r.value("sinif", false)) << r.dump();
    EXPECT_TRUE(r.value("ornek", false)) << r.dump();
    std::vector<int> beklenen;
    for (char c : baytlar) beklenen.push_back(static_cast<unsigned char>(c));
    EXPECT_EQ(r.value("baytlar", std::vector<int>{}), beklenen) << r.dump();
    EXPECT_GE(r.value("okuma", 0), 7) << r.dump();
    std::printf("bayt akışı: %s\n", r.value("baytAkisi", false) ? "var" : "yok");
  });
}

TEST_F(SeriDeyimleri, HerBufferSourceBaytlariniGonderirBaskasiTypeError) {
  calistir("parcalar", [&] {
    EXPECT_EQ(oku(11), "0123456789\n");
    nlohmann::json r = isleyici_->bekle("parcalar", "bitti");
    const std::vector<std::string> beklenen = {"yazıldı", "yazıldı", "yazıldı", "yazıldı",
                                               "yazıldı", "TypeError", "TypeError", "TypeError",
                                               "yazıldı"};
    EXPECT_EQ(r.value("sonuc", std::vector<std::string>{}), beklenen) << r.dump();
  });
}

}  // namespace
