// The till of the sample application in the Linux edition's real window: its weighing panel
// picks a port through navigator.serial and shows the weight that arrives, from a
// pseudo-terminal behind the port list and from a USB scale's report source.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "cekirdek/ortam.hpp"
#include "pencere/pencere.hpp"
#include "kopru/kopru.hpp"
#include "cekirdek/php_kurulum.hpp"
#include "cekirdek/php_sunucu.hpp"
#include "pencere_testi.hpp"
#include "platform/platform.hpp"
#include "pty_portu.hpp"
#include "sahte_terazi.hpp"
#include "cihaz/seri.hpp"
#include "cihaz/terazi_hid.hpp"
#include "test_ortak.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// What the page reports of its weighing panel: the page sends it to a recording server of
// the test's own (tests/pencere/sunucu.php), which writes one line per report.
class PanelDurumu {
 public:
  explicit PanelDurumu(std::string kayit) : kayit_(std::move(kayit)) {}
  // Waits (at most `sure`) until `kosul` holds for the latest report; returns that report
  // (an empty object when there is none).
  nlohmann::json bekle(const std::function<bool(const nlohmann::json&)>& kosul,
                       std::chrono::milliseconds sure = 20s) {
    const auto son = std::chrono::steady_clock::now() + sure;
    nlohmann::json j = nlohmann::json::object();
    for (;;) {
      j = oku();
      if (kosul(j) || std::chrono::steady_clock::now() >= son) return j;
      std::this_thread::sleep_for(50ms);
    }
  }

 private:
  nlohmann::json oku() {
    std::string metin;
    dosyaOku(kayit_, metin);
    std::size_t bas = metin.rfind('\n', metin.size() >= 2 ? metin.size() - 2 : 0);
    std::string satir = metin.substr(bas == std::string::npos ? 0 : bas + 1);
    satir = satir.substr(0, satir.find(" | "));
    nlohmann::json j = nlohmann::json::parse(satir, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
  }
  std::string kayit_;
};

// Sends the panel's state to the recording server every 150 ms; "KAYIT" is its address.
const char* kRaporBetigi = R"JS(
(() => {
  if (window.__panelRaporu || !document.getElementById('terazi-deger')) return;
  window.__panelRaporu = setInterval(() => {
    const m = (id) => { const e = document.getElementById(id); return e ? e.textContent : null; };
    const p = document.getElementById('terazi-port');
    const durum = JSON.stringify({
      deger: m('terazi-deger'), durum: m('terazi-durum'), rozet: m('terazi-rozet'),
      port: p && !p.hidden ? p.textContent : '', yazildi: window.__yazildi || ''
    });
    fetch('KAYIT/olay?' + encodeURIComponent(durum), {mode: 'no-cors'}).catch(() => {});
  }, 150);
})();
)JS";

// Signs the administrator of SetUp in when the till shows its sign-in form (once per page).
const char* kGirisBetigi = R"JS(
(() => {
  const f = document.getElementById('giris');
  if (!f || !f.offsetParent || window.__girisGonderildi) return;
  window.__girisGonderildi = true;
  document.getElementById('giris-eposta').value = 'ayse@manav.tr';
  document.getElementById('giris-parola').value = 'Manav-2026-Kasa';
  f.requestSubmit();
})();
)JS";

class TeraziPenceresi : public PencereTesti {
 protected:
  void SetUp() override {
    PencereTesti::SetUp();
    if (IsSkipped()) return;
    if (!bilesenHazirMi()) GTEST_SKIP() << "php-cli needed";
    EXPECT_FALSE(klasorOlustur(depoKlasoru()));
    const nlohmann::json kur = {
        {"kip", "masaustu"},     {"urun", "orbeno"},           {"firma", "Yıldız Manav"},
        {"ad", "Ayşe Yıldız"},   {"eposta", "ayse@manav.tr"}, {"parola", "Manav-2026-Kasa"},
        {"telefon", ""}};
    nlohmann::json y = sunucu().cli("kur", kur);
    ASSERT_TRUE(y.value("ok", false)) << y.dump();

    // The recording server of the page's reports.
    kayitPortu_ = sistemPortu();
    Komut kk = gizliKomut("php", {"-S", "127.0.0.1:" + std::to_string(kayitPortu_),
                                  kaynakKlasoru() + "/tests/pencere/sunucu.php"});
    kk.Bagli = true;
    kk.EkOrtam = {"PENCERE_KAYIT=" + kayit_};
    ASSERT_FALSE(surecBaslat(kk, kayitci_));
    ASSERT_TRUE(portHazirMi(kayitPortu_, 10s));

    port_ = sistemPortu();
    Komut k = gizliKomut("php", {"-d", "display_errors=0", "-S",
                                 "127.0.0.1:" + std::to_string(port_), "tulvik-router.php"});
    k.Klasor = uygulamaKlasoru();
    k.Bagli = true;
    k.EkOrtam = Sunucu::ortam();
    ASSERT_FALSE(surecBaslat(k, php_));
    ASSERT_TRUE(portHazirMi(port_, 10s));

    // The port list of this test: a tty class and a device folder of its own.
    fs::path kok = agac_.yol();
    fs::create_directories(kok / "class" / "tty");
    fs::create_directories(kok / "dev");
    seriKokleriDegistir((kok / "class" / "tty").string(), (kok / "dev").string());
    hidArkaUcDegistir({[] { return std::vector<hidAygit>{}; }, nullptr});
  }
  void TearDown() override {
    hidArkaUcDegistir({});
    seriKokleriDegistir("", "");
    for (auto* s : {&php_, &kayitci_}) {
      if (*s) {
        (*s)->sonlandir();
        (*s)->bekle();
      }
    }
  }


  // Opens the till in the embedded window, runs `adimlar` on a task of its own while the
  // window is open, then closes the window.
  void calistir(const std::function<void()>& adimlar) {
    pencerede("http://127.0.0.1:" + std::to_string(port_) + "/", [&] {
      // The page reports its panel once the bridge and the till are there (the script is
      // given again until the till's own document has it).
      auto hazir = [](const nlohmann::json& j) {
        return j.value("durum", "").find("Teraziye bağlan") != std::string::npos;
      };
      std::string betik = kRaporBetigi;
      betik.replace(betik.find("KAYIT"), 5, "http://127.0.0.1:" + std::to_string(kayitPortu_));
      for (int i = 0; i < 100 && !hazir(panel_.bekle(hazir, 300ms)); ++i) {
        betikCalistir(kGirisBetigi);
        betikCalistir(betik);
      }
      adimlar();
    });
  }

  // Chooses the port in the till's settings (the only port is taken without a chooser), saves
  // them and connects: the till opens no port that was not chosen there.
  void baglan() {
    betikCalistir(R"JS((async () => {
      const $ = (i) => document.getElementById(i);
      const bekle = async (kosul) => {
        for (let i = 0; i < 200 && !kosul(); i++) await new Promise((r) => setTimeout(r, 50));
      };
      $('terazi-baglan').click();
      await bekle(() => $('ayarlar').open);
      $('ayar-terazi-sec').click();
      await bekle(() => $('ayar-terazi-port').textContent !== 'Seçilmedi');
      $('ayar-kaydet').click();
      await bekle(() => !$('ayarlar').open);
      $('terazi-baglan').click();
    })())JS");
  }

  GeciciOrtam uygulama_{"VORLEK_UYGULAMA", yol(kaynakKlasoru(), "app")};
  GeciciKlasor agac_;
  GeciciKlasor kayitKlasoru_;
  std::string kayit_ = yol(kayitKlasoru_.yol(), "panel.txt");
  int port_ = 0, kayitPortu_ = 0;
  std::shared_ptr<Surec> php_, kayitci_;
  PanelDurumu panel_{kayit_};
};

bool icerir(const nlohmann::json& j, const char* alan, const std::string& parca) {
  return j.value(alan, "").find(parca) != std::string::npos;
}

TEST_F(TeraziPenceresi, SeriTeraziSahteUctanAgirlikGosterirVeYazar) {
  PtyPortu pty(agac_.yol(), "ttyVT0");
  const std::string ad = pty.yol();
  calistir([&] {
    baglan();
    nlohmann::json j = panel_.bekle([](const auto& j) { return icerir(j, "durum", "ağırlık bekleniyor"); });
    ASSERT_TRUE(icerir(j, "durum", "ağırlık bekleniyor")) << j.dump();
    EXPECT_EQ(j.value("port", ""), "Port: " + ad);

    // A weight line, cut in two as a serial line may deliver it.
    ASSERT_TRUE(pty.yaz("ST,GS,+    1.2"));
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(pty.yaz("50kg\r\n"));
    j = panel_.bekle([](const auto& j) { return j.value("deger", "") == "1,250"; });
    EXPECT_EQ(j.value("deger", ""), "1,250") << j.dump();
    EXPECT_TRUE(icerir(j, "durum", "Ağırlık sabit")) << j.dump();

    // What the page writes through the same port reaches the other side.
    betikCalistir(R"JS(navigator.serial.getPorts().then(async (p) => {
      const w = p[0].writable.getWriter();
      await w.write(new TextEncoder().encode('T\r\n'));
      w.releaseLock();
      window.__yazildi = 'evet';
    }).catch((e) => { window.__yazildi = 'hata: ' + e.message; }))JS");
    EXPECT_EQ(pty.oku(3), "T\r\n");
    j = panel_.bekle([](const auto& j) { return !j.value("yazildi", "").empty(); });
    EXPECT_EQ(j.value("yazildi", ""), "evet");
  });
}

TEST_F(TeraziPenceresi, UsbTeraziAyniPaneldeAgirlikGosterir) {
  auto kaynak = std::make_shared<SahteKaynak>();
  hidArkaUcDegistir({[] { return std::vector<hidAygit>{{"/dev/hidraw-sahte", "USB terazi — Tartı A.Ş.", 8}}; },
                     [kaynak](const hidAygit&, std::shared_ptr<hidOkuyucu>& o) {
                       o = kaynak;
                       return Hata();
                     }});
  calistir([&] {
    baglan();
    nlohmann::json j = panel_.bekle([](const auto& j) { return icerir(j, "durum", "ağırlık bekleniyor"); });
    ASSERT_TRUE(icerir(j, "durum", "ağırlık bekleniyor")) << j.dump();
    EXPECT_EQ(j.value("port", ""), "Port: USB-TERAZI-1");
    kaynak->ver({3, 3, 2, 0, 0x2A, 0x03});  // 810 g, in motion
    j = panel_.bekle([](const auto& j) { return j.value("deger", "") == "0,810"; });
    EXPECT_EQ(j.value("deger", ""), "0,810") << j.dump();
    EXPECT_TRUE(icerir(j, "durum", "Tartılıyor")) << j.dump();
    kaynak->ver({3, 4, 12, 0xFF, 25, 0});  // 2.5 lb, stable
    j = panel_.bekle([](const auto& j) { return j.value("deger", "") == "1,134"; });
    EXPECT_EQ(j.value("deger", ""), "1,134") << j.dump();
    EXPECT_TRUE(icerir(j, "durum", "Ağırlık sabit")) << j.dump();
  });
  EXPECT_GE(kaynak->kapatma(), 1);  // the window's end closed the scale
}

}  // namespace
