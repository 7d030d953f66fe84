// Page messages: replies as the page receives them through the script runner, the sender
// check, and serial ports through a fake port.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/base64.hpp"
#include "kopru/kopru.hpp"
#include "kopru/kopru_port.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"
#include "kopru/tam_ekran.hpp"
#include "test_ortak.hpp"
#include "cekirdek/urun.hpp"

using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

const char* kBaslangic = "http://127.0.0.1:47811/";
const char* kGonderen = "http://127.0.0.1:47811/satis.php";

// Collects what the dispatch sends to the page, as the JSON texts handed to __vorlekAl.
class Yakalayici {
 public:
  Yakalayici() {
    betikCalistiriciAyarla([this](const std::string& betik) {
      static const std::string on = "window.__vorlekAl && window.__vorlekAl(";
      std::lock_guard<std::mutex> k(kilit_);
      if (betik.rfind(on, 0) == 0 && betik.back() == ')') {
        metinler_.push_back(betik.substr(on.size(), betik.size() - on.size() - 1));
      } else {
        metinler_.push_back("<biçimsiz> " + betik);
      }
      cv_.notify_all();
    });
  }
  ~Yakalayici() { betikCalistiriciAyarla(nullptr); }

  // Waits (bounded) until `adet` texts have arrived and returns all of them.
  std::vector<std::string> bekle(std::size_t adet) {
    std::unique_lock<std::mutex> k(kilit_);
    cv_.wait_for(k, 5s, [&] { return metinler_.size() >= adet; });
    return metinler_;
  }
  std::vector<std::string> al() {
    std::lock_guard<std::mutex> k(kilit_);
    return metinler_;
  }
  void temizle() {
    std::lock_guard<std::mutex> k(kilit_);
    metinler_.clear();
  }

 private:
  std::mutex kilit_;
  std::condition_variable cv_;
  std::vector<std::string> metinler_;
};

// A port whose reads the test feeds and whose writes it records.
class SahtePort : public SeriPort {
 public:
  Hata Close() override {
    std::lock_guard<std::mutex> k(kilit_);
    if (!kapali_) ++kapanma_;
    kapali_ = true;
    cv_.notify_all();
    return Hata();
  }
  Hata Read(std::span<std::uint8_t> tampon, std::size_t& adet) override {
    std::unique_lock<std::mutex> k(kilit_);
    adet = 0;
    cv_.wait_for(k, 10s, [&] { return kapali_ || kopuk_ || !gelen_.empty(); });
    if (!gelen_.empty()) {
      std::string parca = gelen_.front();
      gelen_.pop_front();
      adet = std::min(parca.size(), tampon.size());
      std::copy_n(parca.begin(), adet, tampon.begin());
      return Hata();
    }
    if (kopuk_) return Hata("aygıt çıkarıldı");
    return Hata("kapalı");
  }
  Hata Write(std::span<const std::uint8_t> veri, std::size_t& adet) override {
    std::lock_guard<std::mutex> k(kilit_);
    yazilan_.append(reinterpret_cast<const char*>(veri.data()), veri.size());
    adet = veri.size();
    return Hata();
  }

  void gonder(std::string parca) {
    std::lock_guard<std::mutex> k(kilit_);
    gelen_.push_back(std::move(parca));
    cv_.notify_all();
  }
  void kopar() {
    std::lock_guard<std::mutex> k(kilit_);
    kopuk_ = true;
    cv_.notify_all();
  }
  Hata CikislariAyarla(const SeriCikislar& c) override {
    std::lock_guard<std::mutex> k(kilit_);
    if (hatsiz_) return Hata("bu port sinyal hatlarını desteklemiyor");
    cikislar_.push_back(c);
    return Hata();
  }
  Hata GirisleriOku(SeriGirisler& g) override {
    std::lock_guard<std::mutex> k(kilit_);
    if (hatsiz_) return Hata("bu port sinyal hatlarını desteklemiyor");
    g = SeriGirisler{true, false, true, false};
    return Hata();
  }
  // Makes the port one without modem lines.
  void hatsiz() {
    std::lock_guard<std::mutex> k(kilit_);
    hatsiz_ = true;
  }
  std::vector<SeriCikislar> cikislar() {
    std::lock_guard<std::mutex> k(kilit_);
    return cikislar_;
  }
  std::string yazilan() {
    std::lock_guard<std::mutex> k(kilit_);
    return yazilan_;
  }
  int kapanma() {
    std::lock_guard<std::mutex> k(kilit_);
    return kapanma_;
  }

 private:
  std::mutex kilit_;
  std::condition_variable cv_;
  std::deque<std::string> gelen_;
  std::string yazilan_;
  bool kapali_ = false;
  bool kopuk_ = false;
  bool hatsiz_ = false;
  int kapanma_ = 0;
  std::vector<SeriCikislar> cikislar_;
};

struct Acilis {
  std::string Ad, Parite;
  int Baud = 0, Veri = 0, Dur = 0;
  std::string Akis{};
};

class SayfaIletisiTesti : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    VeriKlasoruTesti::SetUp();
    EXPECT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
    seriIslevleriDegistir(
        [this] {
          std::lock_guard<std::mutex> k(kilit_);
          return liste_;
        },
        [this](const std::string& ad, const SeriAyar& ayar, std::shared_ptr<SeriPort>& port) {
          std::unique_lock<std::mutex> k(kilit_);
          acilislar_.push_back({ad, ayar.Parite, ayar.Baud, ayar.VeriBiti, ayar.DurBiti, ayar.Akis});
          acildi_.notify_all();
          // A slow device: the open ends when the test lets it.
          if (ad == "YAVAS") acildi_.wait_for(k, 10s, [this] { return birak_; });
          if (ad == "YOK") return Hata("geçersiz port");
          auto p = std::make_shared<SahtePort>();
          portlar_.push_back(p);
          port = p;
          return Hata();
        });
    // Nothing leaves the machine: addresses and balloons are only recorded.
    islevler_.TamEkran = [this] { ++tamEkran_; };
    islevler_.Kapat = [this] { ++kapat_; };
    islevler_.DisAc = [this](const std::string& adres) {
      std::lock_guard<std::mutex> k(kilit_);
      acilan_.push_back(adres);
    };
    islevler_.Bildirim = [this](const std::string& baslik, const std::string& govde) {
      std::lock_guard<std::mutex> k(kilit_);
      balonlar_.push_back(baslik + "|" + govde);
    };
    islevler_.Okunmamis = [this](long long n) {
      std::lock_guard<std::mutex> k(kilit_);
      okunmamis_.push_back(n);
    };
  }
  void TearDown() override {
    seriHepsiniKapat();
    seriIslevleriDegistir(nullptr, nullptr);
    seriAcmaSuresiDegistir(10s);
  }

  // Sends one message from the application's own page and returns what the page got.
  std::vector<std::string> gonder(const std::string& metin, std::size_t beklenen = 1) {
    yakala_.temizle();
    sayfaIletisi(metin, kGonderen, kBaslangic, islevler_);
    return beklenen ? yakala_.bekle(beklenen) : yakala_.al();
  }
  long long ac(const std::string& govde) {
    auto y = gonder(R"({"t":"seri.ac","n":1,)" + govde + "}");
    EXPECT_EQ(y.size(), 1u);
    json j = json::parse(y.at(0));
    EXPECT_TRUE(j["ok"].get<bool>()) << y.at(0);
    return j["veri"].get<long long>();
  }
  std::shared_ptr<SahtePort> sonPort() {
    std::lock_guard<std::mutex> k(kilit_);
    return portlar_.back();
  }
  Acilis sonAcilis() {
    std::lock_guard<std::mutex> k(kilit_);
    return acilislar_.back();
  }
  std::string gunlukMetni() {
    std::string s;
    dosyaOku(gunlukDosyasi(), s);
    return s;
  }

  Yakalayici yakala_;
  SayfaIslevleri islevler_;
  int tamEkran_ = 0;
  int kapat_ = 0;
  std::mutex kilit_;
  std::vector<Acilis> acilislar_;
  std::vector<SeriBilgi> liste_ = {{"COM3", "Bilgisayarın seri portu"},
                                   {"USB-TERAZI-1", "Terazi \"A\""}};
  std::condition_variable acildi_;
  bool birak_ = false;
  std::vector<std::shared_ptr<SahtePort>> portlar_;
  std::vector<std::string> acilan_;
  std::vector<std::string> balonlar_;
  std::vector<long long> okunmamis_;
};

TEST_F(SayfaIletisiTesti, MesajlarVeYanitlari) {
  struct Durum {
    const char* mesaj;
    const char* yanit;  // nullptr: no reply at all
  };
  const Durum tablo[] = {
      {R"({"t":"surum","n":3})",
       R"({"n":3,"ok":true,"veri":{"ad":"ORBENO","surum":"3.2.0","urun":"orbeno"}})"},
      {R"("{\"t\":\"surum\",\"n\":4}")",
       R"({"n":4,"ok":true,"veri":{"ad":"ORBENO","surum":"3.2.0","urun":"orbeno"}})"},
      {R"({"t":"surum"})",
       R"({"n":0,"ok":true,"veri":{"ad":"ORBENO","surum":"3.2.0","urun":"orbeno"}})"},
      {R"({"t":"surum","n":"7"})",
       R"({"n":0,"ok":true,"veri":{"ad":"ORBENO","surum":"3.2.0","urun":"orbeno"}})"},
      {R"({"t":"surum","n":2.5})",
       R"({"n":2.5,"ok":true,"veri":{"ad":"ORBENO","surum":"3.2.0","urun":"orbeno"}})"},
      {R"({"t":"dis","n":5,"url":"https://ornek.com.tr/"})", R"({"n":5,"ok":true,"veri":true})"},
      {R"({"t":"dis","n":6,"url":"javascript:alert"})", R"({"n":6,"ok":true,"veri":true})"},
      {R"({"t":"dis","n":7,"url":"HTTP://ornek.com.tr/"})", R"({"n":7,"ok":true,"veri":true})"},
      {R"({"t":"dis","n":8})", R"({"n":8,"ok":true,"veri":true})"},
      {R"({"t":"seri.liste","n":9})",
       R"({"n":9,"ok":true,"veri":[{"ad":"COM3","aciklama":"Bilgisayarın seri portu"},{"ad":"USB-TERAZI-1","aciklama":"Terazi \"A\""}]})"},
      {R"({"t":"seri.ac","n":10,"port":"YOK"})",
       R"({"hata":"Failed to open serial port: geçersiz port","n":10,"ok":false})"},
      {R"({"t":"seri.yaz","n":11,"k":999,"b64":"QQ=="})",
       R"({"hata":"InvalidStateError: port kapalı","n":11,"ok":false})"},
      {R"({"t":"seri.kapat","n":12,"k":999})", R"({"n":12,"ok":true,"veri":true})"},
      {R"({"t":"bildirim","n":13,"baslik":"Sipariş","govde":"Yeni sipariş geldi"})",
       R"({"n":13,"ok":true,"veri":true})"},
      {R"({"t":"pencere.tamekran","n":14})", R"({"n":14,"ok":true,"veri":true})"},
      {R"({"t":"ayar.yaz","n":15,"tamEkranBaslat":"true"})", R"({"n":15,"ok":true,"veri":true})"},
      {R"({"t":"ayar.yaz","n":16})", R"({"n":16,"ok":true,"veri":true})"},
      {R"({"t":"dis","n":21,"url":"mailto:destek@ornek.com.tr?subject=Fi%C5%9F"})",
       R"({"n":21,"ok":true,"veri":true})"},
      {R"({"t":"dis","n":22,"url":" https://ornek.com.tr/"})", R"({"n":22,"ok":true,"veri":true})"},
      {R"({"t":"okunmamis","n":17})", nullptr},
      {R"({"t":"okunmamis","n":2.9})", nullptr},
      {R"({"t":"okunmamis","n":"5"})", nullptr},
      {R"({"t":"pencere.kapat","n":18})", nullptr},
      {R"({"t":"bilinmeyen","n":19})", nullptr},
      {R"({"n":20})", nullptr},
      {R"({"t":"surum",)", nullptr},
      {R"([1,2])", nullptr},
      {R"("metin")", nullptr},
      {"", nullptr},
  };
  for (const Durum& d : tablo) {
    auto y = gonder(d.mesaj, d.yanit ? 1 : 0);
    if (d.yanit) {
      ASSERT_EQ(y.size(), 1u) << d.mesaj;
      EXPECT_EQ(y[0], d.yanit) << d.mesaj;
    } else {
      EXPECT_TRUE(y.empty()) << d.mesaj << " → " << (y.empty() ? "" : y[0]);
    }
  }
  EXPECT_EQ(tamEkran_, 1);
  EXPECT_EQ(kapat_, 1);
  std::lock_guard<std::mutex> k(kilit_);
  EXPECT_EQ(acilan_, (std::vector<std::string>{"https://ornek.com.tr/",
                                               "mailto:destek@ornek.com.tr?subject=Fi%C5%9F"}));
  EXPECT_EQ(balonlar_, std::vector<std::string>{"Sipariş|Yeni sipariş geldi"});
  EXPECT_EQ(okunmamis_, (std::vector<long long>{17, 2, 0}));
}

TEST_F(SayfaIletisiTesti, EksikIslevlerleKapatmaVeTamEkranCokmez) {
  yakala_.temizle();
  sayfaIletisi(R"({"t":"pencere.tamekran","n":1})", kGonderen, kBaslangic, {});
  sayfaIletisi(R"({"t":"pencere.kapat"})", kGonderen, kBaslangic, {});
  EXPECT_EQ(yakala_.bekle(1), std::vector<std::string>{R"({"n":1,"ok":true,"veri":true})"});
}

TEST_F(SayfaIletisiTesti, BaskaSitelerinSayfalariYanitAlmaz) {
  struct Durum {
    const char* baslangic;
    const char* gonderen;
    bool yanit;
  };
  const Durum tablo[] = {
      {"http://127.0.0.1:47811/", "http://127.0.0.1:47811/index.php", true},
      // Another name or another port of the same machine is another site: a frame of another
      // site can send the window's page there.
      {"http://127.0.0.1:47811/", "http://localhost:47811/", false},
      {"http://127.0.0.1:47811/", "http://127.0.0.1:47812/ayar.php", false},
      {"http://127.0.0.1:47811/", "http://127.0.0.1:9000/", false},
      {"https://kasa.brenza.com.tr/giris", "https://KASA.brenza.com.tr/satis", true},
      {"https://kasa.brenza.com.tr/giris", "https://odeme.baskasi.com/", false},
      {"https://kasa.brenza.com.tr/giris", "https://kasa.brenza.com.tr:8443/", false},
      {"http://127.0.0.1:47811/", "https://ornek.com.tr/", false},
      {"http://127.0.0.1:47811/", "http://ornek.com.tr\\@127.0.0.1:47811/", false},
      {"http://127.0.0.1:47811/", "http://127.0.0.1:47811@ornek.com.tr/", false},
      {"http://127.0.0.1:47811/", "about:blank", false},
      {"http://127.0.0.1:47811/", "data:text/html,<p>x</p>", false},
      {"http://127.0.0.1:47811/", "file:///etc/passwd", false},
      {"http://127.0.0.1:47811/", "", false},
      {"", "https://ornek.com.tr/", false},
  };
  for (const Durum& d : tablo) {
    yakala_.temizle();
    sayfaIletisi(R"({"t":"surum","n":1})", d.gonderen, d.baslangic, islevler_);
    EXPECT_EQ(yakala_.al().size(), d.yanit ? 1u : 0u) << d.baslangic << " ← " << d.gonderen;
  }
  // A dropped sender gets no port either.
  yakala_.temizle();
  sayfaIletisi(R"({"t":"seri.ac","n":1,"port":"COM3"})", "https://ornek.com.tr/", kBaslangic,
               islevler_);
  // Nor does a page of another local server write a setting.
  sayfaIletisi(R"({"t":"ayar.yaz","n":2,"tamEkranBaslat":true})", "http://127.0.0.1:47812/",
               kBaslangic, islevler_);
  EXPECT_EQ(durumOku().TamEkrBaslat, std::nullopt);
  std::lock_guard<std::mutex> k(kilit_);
  EXPECT_TRUE(acilislar_.empty());
  EXPECT_TRUE(yakala_.al().empty());
}

TEST_F(SayfaIletisiTesti, AyarlarOkunurVeYazilir) {
  auto oku = [this] { return json::parse(gonder(R"({"t":"ayar.oku","n":1})").at(0)); };
  tamEkranDurumuKaydet(false, false);
  json j = oku();
  EXPECT_EQ(j["veri"]["tamEkranBaslat"], urun().TamEkran);
  EXPECT_EQ(j["veri"]["tamEkran"], false);
  EXPECT_EQ(j["veri"]["kiosk"], false);
  EXPECT_EQ(j["veri"]["ad"], "ORBENO");
  EXPECT_EQ(j["veri"]["surum"], "3.2.0");
  EXPECT_EQ(j["veri"]["veri"], veriKlasoru());

  gonder(R"({"t":"ayar.yaz","n":2,"tamEkranBaslat":true})");
  tamEkranDurumuKaydet(true, true);
  j = oku();
  EXPECT_EQ(j["veri"]["tamEkranBaslat"], true);
  EXPECT_EQ(j["veri"]["tamEkran"], true);
  EXPECT_EQ(j["veri"]["kiosk"], true);
  EXPECT_EQ(durumOku().TamEkrBaslat, std::optional<bool>(true));
  EXPECT_NE(gunlukMetni().find("ayar: tam ekranda başlat = true"), std::string::npos);

  gonder(R"({"t":"ayar.yaz","n":3,"tamEkranBaslat":1})");
  EXPECT_EQ(durumOku().TamEkrBaslat, std::optional<bool>(true));
  gonder(R"({"t":"ayar.yaz","n":4,"tamEkranBaslat":false})");
  EXPECT_EQ(oku()["veri"]["tamEkranBaslat"], false);
  tamEkranDurumuKaydet(false, false);
}

// A preference that could not be saved is no success: the page hears why, and the log says so.
TEST_F(SayfaIletisiTesti, KaydedilemeyenAyarHataDoner) {
  std::filesystem::create_directories(std::filesystem::u8path(yol(veriKlasoru(), "durum.json")) /
                                      "engel");
  json j = json::parse(gonder(R"({"t":"ayar.yaz","n":5,"tamEkranBaslat":true})").at(0));
  EXPECT_EQ(j["n"], 5);
  EXPECT_FALSE(j["ok"].get<bool>()) << j.dump();
  EXPECT_FALSE(j["hata"].get<std::string>().empty()) << j.dump();
  EXPECT_NE(gunlukMetni().find("ayar kaydedilemedi: "), std::string::npos) << gunlukMetni();
  EXPECT_EQ(gunlukMetni().find("ayar: tam ekranda başlat = true"), std::string::npos);
}

TEST_F(SayfaIletisiTesti, PortAcilisAyarlari) {
  struct Durum {
    const char* govde;
    Acilis beklenen;
  };
  const Durum tablo[] = {
      {R"("port":"COM3")", {"COM3", "", 9600, 8, 1}},
      {R"("port":"COM3","baud":2400.9,"veri":7,"parite":"even","dur":2)",
       {"COM3", "even", 2400, 7, 2}},
      {R"("port":"COM3","baud":"19200","veri":null,"parite":5,"dur":1.5)",
       {"COM3", "", 9600, 8, 1}},
      {R"("port":"COM3","baud":1e300)", {"COM3", "", 2147483647, 8, 1}},
  };
  for (const Durum& d : tablo) {
    ac(d.govde);
    Acilis a = sonAcilis();
    EXPECT_EQ(a.Ad, d.beklenen.Ad) << d.govde;
    EXPECT_EQ(a.Baud, d.beklenen.Baud) << d.govde;
    EXPECT_EQ(a.Veri, d.beklenen.Veri) << d.govde;
    EXPECT_EQ(a.Dur, d.beklenen.Dur) << d.govde;
    EXPECT_EQ(a.Parite, d.beklenen.Parite) << d.govde;
  }
}

TEST_F(SayfaIletisiTesti, PortAnahtarlariYenidenKullanilmaz) {
  long long a = ac(R"("port":"COM3")");
  long long b = ac(R"("port":"COM3")");
  EXPECT_EQ(b, a + 1);
  gonder(R"({"t":"seri.kapat","n":2,"k":)" + std::to_string(b) + "}");
  seriHepsiniKapat();
  long long c = ac(R"("port":"COM3")");
  EXPECT_EQ(c, b + 1);
  EXPECT_NE(gunlukMetni().find("seri port açıldı COM3"), std::string::npos);
  gonder(R"({"t":"seri.ac","n":1,"port":"YOK"})");
  EXPECT_NE(gunlukMetni().find("seri port açılamadı YOK: geçersiz port"), std::string::npos);
}

TEST_F(SayfaIletisiTesti, YazmaOkumaVeKapatma) {
  long long k = ac(R"("port":"COM3")");
  auto port = sonPort();
  std::string ks = std::to_string(k);

  auto y = gonder(R"({"t":"seri.yaz","n":2,"k":)" + ks + R"(,"b64":"SGVsbG8K"})");
  EXPECT_EQ(y.at(0), R"({"n":2,"ok":true,"veri":true})");
  EXPECT_EQ(port->yazilan(), "Hello\n");

  y = gonder(R"({"t":"seri.yaz","n":3,"k":)" + ks + R"(,"b64":"SGV*bG8K"})");
  json j = json::parse(y.at(0));
  EXPECT_FALSE(j["ok"].get<bool>());
  EXPECT_FALSE(j["hata"].get<std::string>().empty());
  EXPECT_EQ(port->yazilan(), "Hello\n");  // nothing written

  // Every read reaches the page as one event, bytes intact.
  yakala_.temizle();
  port->gonder(std::string("\x00\xff\x80 ", 4));
  port->gonder(std::string(600, 'x'));
  auto olaylar = yakala_.bekle(2);
  ASSERT_EQ(olaylar.size(), 2u);
  EXPECT_EQ(olaylar[0], R"({"b64":"AP+AIA==","k":)" + ks + R"(,"olay":"seri.veri"})");
  EXPECT_EQ(json::parse(olaylar[1])["b64"], base64Kodla(std::string(512, 'x')));

  // Closing on request: true twice, one close, no "seri.kopma", no log line.
  y = gonder(R"({"t":"seri.kapat","n":4,"k":)" + ks + "}");
  EXPECT_EQ(y.at(0), R"({"n":4,"ok":true,"veri":true})");
  y = gonder(R"({"t":"seri.kapat","n":5,"k":)" + ks + "}");
  EXPECT_EQ(y.at(0), R"({"n":5,"ok":true,"veri":true})");
  EXPECT_EQ(port->kapanma(), 1);
  std::this_thread::sleep_for(300ms);
  for (const auto& s : yakala_.al()) EXPECT_EQ(s.find("seri.kopma"), std::string::npos) << s;
  EXPECT_EQ(gunlukMetni().find("seri port koptu"), std::string::npos);

  y = gonder(R"({"t":"seri.yaz","n":6,"k":)" + ks + R"(,"b64":"QQ=="})");
  EXPECT_EQ(y.at(0), R"({"hata":"InvalidStateError: port kapalı","n":6,"ok":false})");
}

TEST_F(SayfaIletisiTesti, KopanPortBirKezBildirilir) {
  long long k = ac(R"("port":"COM3")");
  auto port = sonPort();
  yakala_.temizle();
  port->gonder("son");
  port->kopar();
  auto olaylar = yakala_.bekle(2);
  ASSERT_EQ(olaylar.size(), 2u);
  EXPECT_EQ(json::parse(olaylar[0])["olay"], "seri.veri");
  EXPECT_EQ(olaylar[1], R"({"k":)" + std::to_string(k) + R"(,"olay":"seri.kopma"})");
  std::string g = gunlukMetni();
  std::size_t ilk = g.find("seri port koptu: aygıt çıkarıldı");
  EXPECT_NE(ilk, std::string::npos);
  EXPECT_EQ(g.find("seri port koptu", ilk + 1), std::string::npos);
  EXPECT_EQ(port->kapanma(), 1);
  auto y = gonder(R"({"t":"seri.yaz","n":2,"k":)" + std::to_string(k) + R"(,"b64":"QQ=="})");
  EXPECT_EQ(json::parse(y.at(0))["hata"], "InvalidStateError: port kapalı");
}

TEST_F(SayfaIletisiTesti, HepsiniKapatSessizceKapatir) {
  ac(R"("port":"COM3")");
  auto p1 = sonPort();
  ac(R"("port":"USB-TERAZI-1")");
  auto p2 = sonPort();
  yakala_.temizle();
  seriHepsiniKapat();
  EXPECT_EQ(p1->kapanma(), 1);
  EXPECT_EQ(p2->kapanma(), 1);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(yakala_.al().empty());
}

// Two documents of one window (its page and a pop-up) each get their own replies and the
// events of the ports they opened, never the window's script runner; the pop-up's ports close
// with it.
TEST_F(SayfaIletisiTesti, YanitlarVePortOlaylariSoranBelgeyeGider) {
  struct Belge {
    std::mutex kilit;
    std::vector<std::string> alinan;
    std::vector<std::string> al() {
      std::lock_guard<std::mutex> k(kilit);
      return alinan;
    }
  };
  Belge ana, acilir;
  auto islevler = [this](Belge& b, const std::string& sahip) {
    SayfaIslevleri f = islevler_;
    f.Yanit = [&b](const std::string& metin) {
      std::lock_guard<std::mutex> k(b.kilit);
      b.alinan.push_back(metin);
    };
    f.PortSahibi = sahip;
    return f;
  };
  const SayfaIslevleri anaIslev = islevler(ana, "");
  const SayfaIslevleri acilirIslev = islevler(acilir, "acilir-1");
  yakala_.temizle();
  sayfaIletisi(R"({"t":"surum","n":1})", kGonderen, kBaslangic, anaIslev);
  sayfaIletisi(R"({"t":"seri.ac","n":1,"port":"COM3"})", kGonderen, kBaslangic, acilirIslev);
  ASSERT_EQ(ana.al().size(), 1u);
  ASSERT_EQ(acilir.al().size(), 1u);
  EXPECT_NE(ana.al()[0].find(R"("urun":"orbeno")"), std::string::npos) << ana.al()[0];
  json j = json::parse(acilir.al()[0]);
  ASSERT_TRUE(j["ok"].get<bool>()) << acilir.al()[0];
  const std::string k = std::to_string(j["veri"].get<long long>());
  auto port = sonPort();
  port->gonder("fis");
  for (int i = 0; i < 200 && acilir.al().size() < 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(acilir.al().size(), 2u);
  EXPECT_EQ(acilir.al()[1], R"({"b64":"Zmlz","k":)" + k + R"(,"olay":"seri.veri"})");
  EXPECT_EQ(ana.al().size(), 1u);
  EXPECT_TRUE(yakala_.al().empty());

  // Ports of the window stay when a pop-up's close its own.
  sayfaIletisi(R"({"t":"seri.ac","n":2,"port":"COM3"})", kGonderen, kBaslangic, anaIslev);
  auto anaPort = sonPort();
  seriSahibininPortlariniKapat("acilir-1");
  EXPECT_EQ(port->kapanma(), 1);
  EXPECT_EQ(anaPort->kapanma(), 0);
  sayfaIletisi(R"({"t":"seri.yaz","n":3,"k":)" + k + R"(,"b64":"QQ=="})", kGonderen, kBaslangic,
               acilirIslev);
  EXPECT_EQ(acilir.al().back(), R"({"hata":"InvalidStateError: port kapalı","n":3,"ok":false})");
}

// Settings that no device takes are refused before anything is opened, in Turkish; the flow
// control reaches the opener.
TEST_F(SayfaIletisiTesti, GecersizAyarlarAcmadanReddedilir) {
  struct Durum {
    const char* govde;
    const char* hata;
  };
  const std::string on = "Failed to open serial port: ";
  const Durum tablo[] = {
      {R"("port":"COM3","baud":0)", "geçersiz hız: 0 (0'dan büyük olmalı)"},
      {R"("port":"COM3","baud":-5)", "geçersiz hız: -5 (0'dan büyük olmalı)"},
      {R"("port":"COM3","veri":9)", "geçersiz veri biti: 9 (5, 6, 7 ya da 8 olmalı)"},
      {R"("port":"COM3","dur":3)", "geçersiz dur biti: 3 (1 ya da 2 olmalı)"},
      {R"("port":"COM3","parite":"mark")", "geçersiz eşlik: \"mark\" (none, even ya da odd olmalı)"},
      {R"("port":"COM3","akis":"software")",
       "geçersiz akış denetimi: \"software\" (none ya da hardware olmalı)"},
  };
  for (const Durum& d : tablo) {
    auto y = gonder(R"({"t":"seri.ac","n":1,)" + std::string(d.govde) + "}");
    ASSERT_EQ(y.size(), 1u) << d.govde;
    EXPECT_EQ(json::parse(y[0]), json::parse(R"({"hata":)" + json(on + d.hata).dump() +
                                             R"(,"n":1,"ok":false})"))
        << d.govde;
  }
  {
    std::lock_guard<std::mutex> k(kilit_);
    EXPECT_TRUE(acilislar_.empty());
  }
  ac(R"("port":"COM3","akis":"hardware")");
  EXPECT_EQ(sonAcilis().Akis, "hardware");
  ac(R"("port":"COM3")");
  EXPECT_EQ(sonAcilis().Akis, "none");
}

TEST_F(SayfaIletisiTesti, SinyallerAyarlanirVeOkunur) {
  const std::string k = std::to_string(ac(R"("port":"COM3")"));
  auto port = sonPort();
  struct Durum {
    std::string mesaj, yanit;
  };
  const Durum tablo[] = {
      {R"({"t":"seri.sinyal","n":2,"k":)" + k + R"(,"dtr":true,"brk":false})",
       R"({"n":2,"ok":true,"veri":null})"},
      {R"({"t":"seri.sinyal","n":3,"k":)" + k + R"(,"rts":"evet"})",
       R"({"n":3,"ok":true,"veri":null})"},
      {R"({"t":"seri.sinyaller","n":4,"k":)" + k + "}",
       R"({"n":4,"ok":true,"veri":{"cts":true,"dcd":false,"dsr":true,"ri":false}})"},
      {R"({"t":"seri.sinyal","n":5,"k":999,"dtr":true})",
       R"({"hata":"InvalidStateError: port kapalı","n":5,"ok":false})"},
      {R"({"t":"seri.sinyaller","n":6,"k":999})",
       R"({"hata":"InvalidStateError: port kapalı","n":6,"ok":false})"},
  };
  for (const Durum& d : tablo) EXPECT_EQ(gonder(d.mesaj).at(0), d.yanit) << d.mesaj;
  // Members that are missing or no booleans stay as they are.
  auto c = port->cikislar();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].Dtr, std::optional<bool>(true));
  EXPECT_EQ(c[0].Rts, std::nullopt);
  EXPECT_EQ(c[0].Brk, std::optional<bool>(false));
  EXPECT_EQ(c[1].Dtr, std::nullopt);
  EXPECT_EQ(c[1].Rts, std::nullopt);

  port->hatsiz();
  EXPECT_EQ(gonder(R"({"t":"seri.sinyal","n":7,"k":)" + k + R"(,"rts":true})").at(0),
            R"({"hata":"sinyaller ayarlanamadı: bu port sinyal hatlarını desteklemiyor","n":7,"ok":false})");
  EXPECT_EQ(gonder(R"({"t":"seri.sinyaller","n":8,"k":)" + k + "}").at(0),
            R"({"hata":"sinyaller okunamadı: bu port sinyal hatlarını desteklemiyor","n":8,"ok":false})");
}

// A device that leaves the list ends its open port as lost before the pages hear that it went;
// one that comes is told with its list entry, USB numbers included.
TEST_F(SayfaIletisiTesti, GelenVeGidenAygitlarBildirilir) {
  seriAygitlariDegisti();  // the fixture's list is the last look's from here
  const long long k = ac(R"("port":"COM3")");
  auto port = sonPort();
  {
    std::lock_guard<std::mutex> kl(kilit_);
    SeriBilgi yeni{"COM7", "USB-seri dönüştürücü (terazi olabilir)"};
    yeni.UsbSatici = 0x0403;
    yeni.UsbUrun = 0x6001;
    liste_ = {{"USB-TERAZI-1", "Terazi \"A\""}, yeni};
  }
  yakala_.temizle();
  seriAygitlariDegisti();
  auto olaylar = yakala_.bekle(3);
  ASSERT_EQ(olaylar.size(), 3u);
  EXPECT_EQ(olaylar[0], R"({"k":)" + std::to_string(k) + R"(,"olay":"seri.kopma"})");
  EXPECT_EQ(olaylar[1], R"({"olay":"seri.ayrildi","ad":"COM3"})");
  EXPECT_EQ(olaylar[2],
            R"j({"olay":"seri.baglandi","ad":"COM7","aciklama":"USB-seri dönüştürücü (terazi olabilir)","usbVendorId":1027,"usbProductId":24577})j");
  EXPECT_EQ(port->kapanma(), 1);
  EXPECT_NE(gunlukMetni().find("seri port koptu: aygıt çıkarıldı"), std::string::npos);
  // Nothing changed: nothing told.
  yakala_.temizle();
  seriAygitlariDegisti();
  EXPECT_TRUE(yakala_.al().empty());
  EXPECT_EQ(gonder(R"({"t":"seri.liste","n":9})").at(0),
            R"j({"n":9,"ok":true,"veri":[{"ad":"USB-TERAZI-1","aciklama":"Terazi \"A\""},{"ad":"COM7","aciklama":"USB-seri dönüştürücü (terazi olabilir)","usbVendorId":1027,"usbProductId":24577}]})j");
}

// An open that ends after its document has gone, or after the page stopped waiting for its
// answer, is closed at once: nobody would ever close it.
TEST_F(SayfaIletisiTesti, GecKalanAcilisKapatilir) {
  struct Durum {
    bool belgeGider;
    std::chrono::milliseconds sinir;
    const char* hata;
  };
  const Durum tablo[] = {
      {true, 10s, "Failed to open serial port: port açılırken sayfa kapandı"},
      {false, 1ms, "Failed to open serial port: port açılması çok uzun sürdü"},
  };
  int sira = 0;
  for (const Durum& d : tablo) {
    const std::string sahip = "belge-" + std::to_string(++sira);
    seriAcmaSuresiDegistir(d.sinir);
    SayfaIslevleri f = islevler_;
    f.PortSahibi = sahip;
    std::size_t once = 0;
    {
      std::lock_guard<std::mutex> k(kilit_);
      once = acilislar_.size();
      birak_ = false;
    }
    yakala_.temizle();
    std::thread t([&] { sayfaIletisi(R"({"t":"seri.ac","n":1,"port":"YAVAS"})", kGonderen, kBaslangic, f); });
    {
      std::unique_lock<std::mutex> k(kilit_);
      acildi_.wait_for(k, 10s, [&] { return acilislar_.size() > once; });
    }
    if (d.belgeGider) seriSahibininPortlariniKapat(sahip);
    std::this_thread::sleep_for(5ms);  // the open takes longer than 1 ms by this at least
    {
      std::lock_guard<std::mutex> k(kilit_);
      birak_ = true;
    }
    acildi_.notify_all();
    t.join();
    auto y = yakala_.bekle(1);
    ASSERT_EQ(y.size(), 1u);
    EXPECT_EQ(json::parse(y[0])["hata"], d.hata);
    EXPECT_EQ(sonPort()->kapanma(), 1) << d.hata;
  }
  // Another document's open is kept as ever.
  seriAcmaSuresiDegistir(10s);
  SayfaIslevleri f = islevler_;
  f.PortSahibi = "belge-3";
  yakala_.temizle();
  sayfaIletisi(R"({"t":"seri.ac","n":2,"port":"COM3"})", kGonderen, kBaslangic, f);
  EXPECT_TRUE(json::parse(yakala_.bekle(1).at(0))["ok"].get<bool>());
  EXPECT_EQ(sonPort()->kapanma(), 0);
}

TEST(SayfayaGonder, PencereYokkenKaybolur) {
  betikCalistiriciAyarla(nullptr);
  sayfayaGonder(json{{"olay", "ayarlar"}});  // must simply vanish
  std::vector<std::string> alinan;
  betikCalistiriciAyarla([&](const std::string& s) { alinan.push_back(s); });
  sayfayaGonder(json{{"v", true}, {"olay", "tamekran"}, {"kiosk", false}});
  betikCalistiriciAyarla(nullptr);
  ASSERT_EQ(alinan.size(), 1u);
  EXPECT_EQ(
      alinan[0],
      R"(window.__vorlekAl && window.__vorlekAl({"kiosk":false,"olay":"tamekran","v":true}))");
}

}  // namespace
