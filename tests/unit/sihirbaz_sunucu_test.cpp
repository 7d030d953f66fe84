// The setup screen's HTTP server on a real loopback listener, spoken to over plain sockets so
// that every byte of the requests (method, Host, token, body) is the test's own.
#include <utility>  // before Asio: its C++20 parts need std::exchange

#include <algorithm>
#include <boost/asio.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gomulu.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"
#include "kurulum/sihirbaz.hpp"
#include "test_ortak.hpp"
#include "cekirdek/urun.hpp"

namespace net = boost::asio;
using tcp = net::ip::tcp;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const std::string YASAK = "{\"ok\":false,\"mesaj\":\"Yetkisiz istek.\"}\n";

struct Yanit {
  int Durum = 0;
  std::map<std::string, std::string> Basliklar;  // names in lower case
  std::string Govde;
  std::string baslik(const std::string& ad) const {
    auto it = Basliklar.find(ad);
    return it == Basliklar.end() ? "" : it->second;
  }
};

// Sends `istek` as it is and reads until the server closes (or `sinir` runs out).
std::string hamGonder(int port, const std::string& istek, std::chrono::seconds sinir = 20s) {
  net::io_context ioc;
  tcp::socket s(ioc);
  std::string alinan;
  std::array<char, 16384> tampon;
  std::function<void()> oku = [&] {
    s.async_read_some(net::buffer(tampon), [&](boost::system::error_code ec, std::size_t n) {
      alinan.append(tampon.data(), n);
      if (!ec) oku();
    });
  };
  s.async_connect({net::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)},
                  [&](boost::system::error_code ec) {
                    if (ec) return;
                    oku();
                    net::async_write(s, net::buffer(istek),
                                     [](boost::system::error_code, std::size_t) {});
                  });
  ioc.run_for(sinir);
  return alinan;
}

Yanit coz(const std::string& ham) {
  Yanit y;
  const std::size_t son = ham.find("\r\n\r\n");
  if (ham.rfind("HTTP/1.1 ", 0) != 0 || son == std::string::npos) return y;
  y.Durum = std::stoi(ham.substr(9, 3));
  std::size_t i = ham.find("\r\n") + 2;
  while (i < son) {
    std::size_t j = ham.find("\r\n", i);
    std::string satir = ham.substr(i, j - i);
    std::size_t iki = satir.find(':');
    std::string ad = satir.substr(0, iki);
    std::transform(ad.begin(), ad.end(), ad.begin(), [](char c) { return std::tolower(c); });
    std::string deger = satir.substr(iki + 1);
    deger.erase(0, deger.find_first_not_of(' '));
    y.Basliklar[ad] = deger;
    i = j + 2;
  }
  y.Govde = ham.substr(son + 4);
  return y;
}

class SihirbazSunucuTesti : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    VeriKlasoruTesti::SetUp();
    hazir_ = std::make_shared<TekSeferlik>();
    isleyici_ = std::make_shared<Sihirbaz>(yeniJeton(), hazir_, "kurulum");
    sunucu_ = std::make_unique<SihirbazSunucu>(isleyici_);
    ASSERT_FALSE(sunucu_->baslat());
    port_ = sunucu_->port();
    ASSERT_GT(port_, 0);
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string istek(const std::string& yontem, const std::string& yol,
                    const std::vector<std::string>& basliklar = {},
                    const std::string& govde = "") const {
    std::string s = yontem + " " + yol + " HTTP/1.1\r\nConnection: close\r\n";
    bool hostVar = false;
    for (const auto& b : basliklar) {
      s += b + "\r\n";
      if (b.rfind("Host:", 0) == 0) hostVar = true;
    }
    if (!hostVar) s += "Host: " + host() + "\r\n";
    if (!govde.empty() || yontem == "POST") {
      s += "Content-Length: " + std::to_string(govde.size()) + "\r\n";
    }
    return s + "\r\n" + govde;
  }
  Yanit gonder(const std::string& yontem, const std::string& yol,
               const std::vector<std::string>& basliklar = {}, const std::string& govde = "") {
    return coz(hamGonder(port_, istek(yontem, yol, basliklar, govde)));
  }
  Yanit islem(const std::string& yol, const std::string& govde = "{}") {
    return gonder("POST", yol, {"X-Jeton: " + isleyici_->jeton(), "Content-Type: application/json"},
                  govde);
  }
  static void ortakBasliklar(const Yanit& y, const std::string& neden) {
    EXPECT_EQ(y.baslik("cache-control"), "no-store") << neden;
    EXPECT_EQ(y.baslik("x-frame-options"), "DENY") << neden;
  }

  std::shared_ptr<TekSeferlik> hazir_;
  std::shared_ptr<Sihirbaz> isleyici_;
  std::unique_ptr<SihirbazSunucu> sunucu_;
  int port_ = 0;
};

}  // namespace

TEST_F(SihirbazSunucuTesti, GetServesThePageForEveryPathButTheIcon) {
  const std::pair<const char*, const char*> tablo[] = {
      {"/", "kurulum"},        {"/abc", "kurulum"},      {"/servis", "servis"},
      {"/servis/x", "servis"}, {"/servisler", "servis"}, {"/x/servis", "kurulum"},
      {"/?servis", "kurulum"},
  };
  for (const auto& [yol, kip] : tablo) {
    Yanit y = gonder("GET", yol);
    ASSERT_EQ(y.Durum, 200) << yol;
    ortakBasliklar(y, yol);
    EXPECT_EQ(y.baslik("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(y.baslik("content-security-policy"),
              "default-src 'self' 'unsafe-inline'; img-src 'self' data:");
    EXPECT_EQ(y.Govde, sayfaDoldur(sihirbazSablonu(), isleyici_->jeton(), kip)) << yol;
    EXPECT_NE(y.Govde.find("<title>" + urun().Ad + " · Kurulum ve Servis</title>"),
              std::string::npos);
  }
  Yanit y = gonder("GET", "/ikon.png");
  ASSERT_EQ(y.Durum, 200);
  ortakBasliklar(y, "ikon");
  EXPECT_EQ(y.baslik("content-type"), "image/png");
  EXPECT_EQ(y.Govde, std::string(ikonPng()));
  EXPECT_EQ(y.Govde.substr(1, 3), "PNG");
}

TEST_F(SihirbazSunucuTesti, EverythingButAGetOrATokenedPostIsRefused) {
  const std::string j = "X-Jeton: " + isleyici_->jeton();
  const std::string baska = "X-Jeton: " + yeniJeton();
  struct Durum {
    std::string yontem, yol;
    std::vector<std::string> basliklar;
  } tablo[] = {
      {"POST", "/bilgi", {}},
      {"POST", "/bilgi", {baska}},
      {"POST", "/bilgi", {"X-Jeton: " + isleyici_->jeton().substr(0, 23)}},
      {"POST", "/bilgi", {"X-Jeton: "}},
      {"PUT", "/bilgi", {j}},
      {"OPTIONS", "/bilgi", {j}},
      {"DELETE", "/bilgi", {j}},
      {"PATCH", "/bilgi", {j}},
      // A page of another site that reached our port through DNS rebinding.
      {"GET", "/", {"Host: kotu.example:" + std::to_string(port_)}},
      {"GET", "/ikon.png", {"Host: 127.0.0.1:1"}},
      {"POST", "/bilgi", {j, "Host: kotu.example"}},
      {"POST", "/bilgi", {j, "Host: 127.0.0.1"}},
  };
  for (const auto& t : tablo) {
    const std::string neden =
        t.yontem + " " + t.yol + " " + (t.basliklar.empty() ? "" : t.basliklar.back());
    Yanit y = gonder(t.yontem, t.yol, t.basliklar);
    EXPECT_EQ(y.Durum, 403) << neden;
    EXPECT_EQ(y.Govde, YASAK) << neden;
    EXPECT_EQ(y.baslik("content-type"), "text/plain; charset=utf-8") << neden;
    EXPECT_EQ(y.baslik("x-content-type-options"), "nosniff") << neden;
    ortakBasliklar(y, neden);
  }
  // HEAD is refused too; its reply announces the body's length but carries none, so a request
  // after it on the same connection is read right.
  const std::string ham = hamGonder(
      port_, "HEAD / HTTP/1.1\r\nHost: " + host() + "\r\n\r\n" + istek("GET", "/ikon.png"));
  Yanit bas = coz(ham);
  EXPECT_EQ(bas.Durum, 403);
  EXPECT_EQ(bas.baslik("content-length"), std::to_string(YASAK.size()));
  EXPECT_EQ(bas.Govde.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << bas.Govde.substr(0, 60);
  // localhost names our own listener as well.
  EXPECT_EQ(gonder("GET", "/", {"Host: LOCALHOST:" + std::to_string(port_)}).Durum, 200);
}

TEST_F(SihirbazSunucuTesti, PostRunsTheOperationThePathNames) {
  for (const char* yol : {"/bilgi", "/bilgi/", "//bilgi//", "/bilgi?x=1"}) {
    Yanit y = islem(yol);
    ASSERT_EQ(y.Durum, 200) << yol;
    ortakBasliklar(y, yol);
    EXPECT_EQ(y.baslik("content-type"), "application/json; charset=utf-8");
    ASSERT_FALSE(y.Govde.empty());
    EXPECT_EQ(y.Govde.back(), '\n');
    json j = json::parse(y.Govde);
    EXPECT_EQ(j["ok"], true) << yol;
    EXPECT_EQ(j["surum"], SURUM);
  }
  for (const char* yol : {"/servis/bilgi", "/BILGI", "/a/b"}) {
    EXPECT_EQ(json::parse(islem(yol).Govde), (json{{"ok", false}, {"mesaj", "Bilinmeyen işlem."}}))
        << yol;
  }
}

TEST_F(SihirbazSunucuTesti, BodiesThatAreNoObjectGiveNoArguments) {
  const std::string kapali = "Kasa kipi kapatıldı.", acik = "Kasa kipi açıldı.";
  std::string buyuk =
      "{\"acik\":true,\"dolgu\":\"" + std::string(SIHIRBAZ_GOVDE_SINIRI, 'x') + "\"}";
  const std::pair<std::string, std::string> tablo[] = {
      {"{\"acik\":true}", acik},
      {"{\"acik\":true} ve sonrası", acik},
      {"{\"acik\":\"true\"}", kapali},
      {"[{\"acik\":true}]", kapali},
      {"null", kapali},
      {"", kapali},
      {buyuk, kapali},
      // The first value ends within the limit; what follows it is never read.
      {"{\"acik\":true}" + std::string(SIHIRBAZ_GOVDE_SINIRI + 5000, ' '), acik},
  };
  for (const auto& [govde, mesaj] : tablo) {
    Yanit y = islem("/kiosk", govde);
    ASSERT_EQ(y.Durum, 200) << govde.substr(0, 30);
    EXPECT_EQ(json::parse(y.Govde)["mesaj"], mesaj) << govde.substr(0, 30);
  }
  // A chunked body is read as well.
  const std::string ham = "POST /kiosk HTTP/1.1\r\nHost: " + host() +
                          "\r\nX-Jeton: " + isleyici_->jeton() +
                          "\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "5\r\n{\"aci\r\n8\r\nk\":true}\r\n0\r\n\r\n";
  EXPECT_EQ(json::parse(coz(hamGonder(port_, ham)).Govde)["mesaj"], acik);
}

TEST_F(SihirbazSunucuTesti, OneConnectionCarriesSeveralRequests) {
  std::string iki;
  for (int i = 0; i < 2; ++i) {
    iki += "POST /bilgi HTTP/1.1\r\nHost: " + host() + "\r\nX-Jeton: " + isleyici_->jeton() +
           "\r\nContent-Length: 2\r\n" + (i == 1 ? "Connection: close\r\n" : "") + "\r\n{}";
  }
  const std::string ham = hamGonder(port_, iki);
  std::size_t say = 0;
  for (std::size_t i = ham.find("HTTP/1.1 200"); i != std::string::npos;
       i = ham.find("HTTP/1.1 200", i + 1)) {
    ++say;
  }
  EXPECT_EQ(say, 2u) << ham.substr(0, 400);
}

TEST_F(SihirbazSunucuTesti, TwoStartsAtOnceStartOnceAndBothSucceed) {
  EXPECT_FALSE(dosyaYaz(configDosyasi(), "<?php\n"));
  std::vector<std::string> yanitlar(2);
  std::vector<std::thread> t;
  for (int i = 0; i < 2; ++i) {
    t.emplace_back([&, i] {
      yanitlar[i] =
          coz(hamGonder(port_, istek("POST", "/baslat", {"X-Jeton: " + isleyici_->jeton()}))).Govde;
    });
  }
  for (auto& x : t) x.join();
  for (const auto& y : yanitlar) EXPECT_EQ(y, "{\"ok\":true}\n");
  EXPECT_TRUE(hazir_->kalktiMi());
  EXPECT_FALSE(hazir_->kaldir());
}

TEST_F(SihirbazSunucuTesti, StartThatClosesTheScreenStillGetsItsReply) {
  EXPECT_FALSE(dosyaYaz(configDosyasi(), "<?php\n"));
  // As the screen does: the start signal closes it at once.
  std::thread kapatici([this] {
    if (hazir_->bekle(30s)) sunucu_->kapat();
  });
  Yanit y = islem("/baslat");
  kapatici.join();
  EXPECT_EQ(y.Durum, 200);
  EXPECT_EQ(y.Govde, "{\"ok\":true}\n");
  // Closed: nothing answers any more.
  EXPECT_EQ(hamGonder(port_, istek("GET", "/"), 5s), "");
}

namespace {

// An operation that takes its time, to close the server while it runs.
class YavasSihirbaz : public Sihirbaz {
 public:
  using Sihirbaz::Sihirbaz;
  json islem(const std::string& ad, const json& a) override {
    if (ad != "yavas") return Sihirbaz::islem(ad, a);
    basladi.kaldir();
    std::this_thread::sleep_for(std::chrono::milliseconds(a.value("ms", 0)));
    return {{"ok", true}};
  }
  TekSeferlik basladi;
};

}  // namespace

TEST(SihirbazSunucuKapanis, RepliesUnderWayAreWrittenWithinTheGrace) {
  GeciciKlasor veri, program;
  klasorleriAyarla(program.yol(), veri.yol());
  struct Durum {
    int ms;
    bool yanitGelir;
  } tablo[] = {{300, true}, {4000, false}};
  for (const auto& t : tablo) {
    auto isleyici =
        std::make_shared<YavasSihirbaz>(yeniJeton(), std::make_shared<TekSeferlik>(), "kurulum");
    SihirbazSunucu sunucu(isleyici);
    ASSERT_FALSE(sunucu.baslat());
    const std::string govde = "{\"ms\":" + std::to_string(t.ms) + "}";
    const std::string ham =
        "POST /yavas HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(sunucu.port()) +
        "\r\nX-Jeton: " + isleyici->jeton() +
        "\r\nConnection: close\r\nContent-Length: " + std::to_string(govde.size()) + "\r\n\r\n" +
        govde;
    std::string yanit;
    std::thread istemci([&] { yanit = hamGonder(sunucu.port(), ham); });
    ASSERT_TRUE(isleyici->basladi.bekle(20s));
    const auto bas = std::chrono::steady_clock::now();
    sunucu.kapat();
    const auto sure = std::chrono::steady_clock::now() - bas;
    istemci.join();
    if (t.yanitGelir) {
      EXPECT_EQ(coz(yanit).Govde, "{\"ok\":true}\n") << t.ms;
    } else {
      // Closing does not wait for an operation that outlasts the grace.
      EXPECT_EQ(yanit, "") << t.ms;
      EXPECT_LT(sure, 3500ms);
    }
  }
}

TEST_F(SihirbazSunucuTesti, ClosingEndsIdleConnectionsAtOnce) {
  net::io_context ioc;
  tcp::socket s(ioc);
  s.connect({net::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port_)});
  // Make sure the server has taken the connection before it closes.
  EXPECT_EQ(gonder("GET", "/").Durum, 200);
  const auto bas = std::chrono::steady_clock::now();
  sunucu_->kapat();
  std::array<char, 64> t;
  boost::system::error_code ec;
  bool bitti = false;
  s.async_read_some(net::buffer(t), [&](boost::system::error_code e, std::size_t) {
    ec = e;
    bitti = true;
  });
  ioc.run_for(20s);
  EXPECT_TRUE(bitti);
  EXPECT_TRUE(ec);
  // Well below the 10 s a silent client is otherwise given.
  EXPECT_LT(std::chrono::steady_clock::now() - bas, 8s);
}

TEST_F(SihirbazSunucuTesti, AClientThatSendsNoHeaderIsCutOff) {
  net::io_context ioc;
  tcp::socket s(ioc);
  s.connect({net::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port_)});
  net::write(s, net::buffer(std::string("GET / HTTP/1.1\r\nHost: ")));
  std::array<char, 64> t;
  bool bitti = false;
  s.async_read_some(net::buffer(t), [&](boost::system::error_code, std::size_t) { bitti = true; });
  // The header time-out is 10 s; give it generous room.
  ioc.run_for(40s);
  EXPECT_TRUE(bitti);
}
