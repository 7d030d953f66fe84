// Fuzz target of the page message dispatch. The first byte picks the sending document from a
// table of the application's own pages and of other sites (255: the first line is the sender's
// address; with the high bit set otherwise, the sender is a pop-up with its own way back);
// each further line is one message.
// A line's "$K" stands for the key that the last "seri.ac" of the input answered, so writes
// and closes reach an open port. Ports, balloons and external addresses are fakes that only
// count; the state file lives in a scratch folder.
//
// Checked: a message of another site's document gets no reply and has no effect (no service,
// no window action, no state change); a message of the application's own page gets at most
// one reply, a well-formed {"n", "ok", "veri" | "hata"} object, on the way back of the
// document that sent it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fuzz_ortak.hpp"
#include "kopru/kopru.hpp"
#include "kopru/kopru_port.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"

using json = nlohmann::json;

namespace {

const char* const kBaslangic = "http://127.0.0.1:47811/";

struct Gonderen {
  const char* Adres;
  bool Kendi;  // a page of the window's own application
};
const Gonderen kGonderenler[] = {
    {"http://127.0.0.1:47811/satis.php", true},
    {"http://localhost:47811/", true},
    {"http://127.0.0.1:47811/a/b?c=1#d", true},
    {"https://ornek.com.tr/", false},
    {"http://127.0.0.1.ornek.com.tr:47811/", false},
    {"https://ornek.com.tr/?u=http://127.0.0.1:47811/", false},
    {"http://ornek.com.tr\\@127.0.0.1:47811/", false},
    {"http://127.0.0.1:47811@ornek.com.tr/", false},
    {"HTTP://LOCALHOST:47811/", true},
    {"file:///etc/passwd", false},
    {"about:blank", false},
    {"data:text/html,<p>x</p>", false},
    {"", false},
};

// A port that has nothing to read until it is closed.
class BekleyenPort : public SeriPort {
 public:
  Hata Close() override {
    std::lock_guard<std::mutex> k(kilit_);
    kapali_ = true;
    cv_.notify_all();
    return Hata();
  }
  Hata Read(std::span<std::uint8_t>, std::size_t& adet) override {
    std::unique_lock<std::mutex> k(kilit_);
    adet = 0;
    cv_.wait_for(k, std::chrono::seconds(5), [&] { return kapali_; });
    return Hata("port kapalı");
  }
  Hata Write(std::span<const std::uint8_t> veri, std::size_t& adet) override {
    adet = veri.size();
    return Hata();
  }

 private:
  std::mutex kilit_;
  std::condition_variable cv_;
  bool kapali_ = false;
};

// What the dispatch did, counted by the fakes.
struct Etkiler {
  std::mutex kilit;
  std::vector<std::string> betikler;
  std::vector<std::string> acilirYanitlari;
  std::atomic<int> hizmet{0};
  std::atomic<int> pencere{0};
  std::atomic<int> acilis{0};
};

Etkiler& etkiler() {
  static Etkiler& e = *new Etkiler();
  return e;
}

void hazirla() {
  static const bool hazir = [] {
    const std::string k = fuzzKlasoru("sayfa");
    klasorleriAyarla(k, k);
    DENETLE(!klasorOlustur(yol(k, "gunluk")), "cannot make the log folder");
    betikCalistiriciAyarla([](const std::string& betik) {
      std::lock_guard<std::mutex> kilit(etkiler().kilit);
      etkiler().betikler.push_back(betik);
    });
    seriIslevleriDegistir(
        [] {
          return std::vector<SeriBilgi>{{"/dev/ttyUSB0", "USB seri dönüştürücü"},
                                        {"USB-TERAZI-1", "Terazi"}};
        },
        [](const std::string& ad, const SeriAyar&, std::shared_ptr<SeriPort>& port) {
          ++etkiler().acilis;
          if (ad == "YOK") return Hata("geçersiz port");
          port = std::make_shared<BekleyenPort>();
          return Hata();
        });
    return true;
  }();
  (void)hazir;
}

// Checks one text that the dispatch handed to the page, and returns the reply's "veri".
const std::string kOnek = "window.__vorlekAl && window.__vorlekAl(";

json yanitDenetle(const std::string& betik) {
  const std::string& on = kOnek;
  DENETLE(betik.size() > on.size() && betik.compare(0, on.size(), on) == 0 && betik.back() == ')',
          "script of an unknown shape: " + betik);
  const std::string metin = betik.substr(on.size(), betik.size() - on.size() - 1);
  const json j = json::parse(metin, nullptr, false);
  DENETLE(j.is_object(), "reply is no JSON object: " + metin);
  DENETLE(j.contains("n") && j["n"].is_number(), "reply without its number: " + metin);
  DENETLE(j.contains("ok") && j["ok"].is_boolean(), "reply without ok: " + metin);
  if (j["ok"].get<bool>()) {
    DENETLE(j.contains("veri") && !j.contains("hata"), "ok reply of the wrong shape: " + metin);
    return j["veri"];
  }
  DENETLE(j.contains("hata") && j["hata"].is_string() && !j.contains("veri"),
          "failed reply of the wrong shape: " + metin);
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* veri, size_t boyut) {
  if (boyut == 0) return 0;
  hazirla();
  std::string girdi(reinterpret_cast<const char*>(veri + 1), boyut - 1);
  // A first byte of 255 takes the sender from the first line: any address goes through the
  // sender check without harm, and replies to it keep their shape.
  std::string serbest;
  Gonderen g = kGonderenler[(veri[0] & 0x7f) % std::size(kGonderenler)];
  // With the high bit the sender is a pop-up window of its own: its replies and its ports'
  // events take its own way back, and its ports close with it.
  const bool acilir = (veri[0] & 0x80) != 0 && veri[0] != 255;
  if (veri[0] == 255) {
    const std::size_t lf = girdi.find('\n');
    serbest = girdi.substr(0, lf);
    girdi = lf == std::string::npos ? std::string() : girdi.substr(lf + 1);
    g = {serbest.c_str(), true};
  }
  const std::string durumDosyasi = yol(veriKlasoru(), "durum.json");
  std::string durumOnce;
  dosyaOku(durumDosyasi, durumOnce);

  Etkiler& e = etkiler();
  SayfaIslevleri islevler;
  islevler.TamEkran = [&] { ++e.pencere; };
  islevler.Kapat = [&] { ++e.pencere; };
  islevler.DisAc = [&](const std::string&) { ++e.hizmet; };
  islevler.Bildirim = [&](const std::string&, const std::string&) { ++e.hizmet; };
  islevler.Okunmamis = [&](long long) { ++e.hizmet; };
  if (acilir) {
    // Port pumps keep this past the input: it holds only the process-wide record.
    islevler.Yanit = [ep = &e](const std::string& json) {
      std::lock_guard<std::mutex> kilit(ep->kilit);
      ep->acilirYanitlari.push_back(json);
    };
    islevler.PortSahibi = "acilir-1";
  }
  std::string anahtar = "0";
  std::size_t bas = 0;
  for (int satir = 0; satir < 16 && bas <= girdi.size(); ++satir) {
    std::size_t son = girdi.find('\n', bas);
    if (son == std::string::npos) son = girdi.size();
    std::string mesaj = girdi.substr(bas, son - bas);
    bas = son + 1;
    for (std::size_t k = mesaj.find("$K"); k != std::string::npos; k = mesaj.find("$K", k)) {
      mesaj.replace(k, 2, anahtar);
      k += anahtar.size();
    }
    {
      std::lock_guard<std::mutex> kilit(e.kilit);
      e.betikler.clear();
      e.acilirYanitlari.clear();
    }
    const int hizmetOnce = e.hizmet, pencereOnce = e.pencere, acilisOnce = e.acilis;
    sayfaIletisi(mesaj, g.Adres, kBaslangic, islevler);
    std::vector<std::string> betikler;
    std::vector<std::string> acilirYanitlari;
    {
      std::lock_guard<std::mutex> kilit(e.kilit);
      betikler.swap(e.betikler);
      acilirYanitlari.swap(e.acilirYanitlari);
    }
    // A pop-up's replies go to the pop-up, never to the main window's page.
    if (acilir) {
      DENETLE(betikler.empty(), "a pop-up's reply went to the main window");
      for (const std::string& y : acilirYanitlari) betikler.push_back(kOnek + y + ")");
    } else {
      DENETLE(acilirYanitlari.empty(), "a reply went to a pop-up that did not ask");
    }
    if (!g.Kendi) {
      DENETLE(betikler.empty(), std::string("another site got a reply: ") + g.Adres);
      DENETLE(e.hizmet == hizmetOnce && e.pencere == pencereOnce && e.acilis == acilisOnce,
              std::string("another site's message had an effect: ") + g.Adres);
      continue;
    }
    DENETLE(betikler.size() <= 1, "more than one reply to one message");
    if (betikler.size() == 1) {
      const json v = yanitDenetle(betikler[0]);
      if (e.acilis != acilisOnce && v.is_number_integer()) anahtar = v.dump();
    }
  }
  if (!g.Kendi) {
    std::string durumSonra;
    dosyaOku(durumDosyasi, durumSonra);
    DENETLE(durumSonra == durumOnce, "another site changed the state file");
  }
  if (acilir) seriSahibininPortlariniKapat("acilir-1");
  seriHepsiniKapat();
  return 0;
}
