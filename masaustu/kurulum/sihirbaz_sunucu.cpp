// The setup screen's loopback HTTP server over Boost.Beast (kept to this file): listener,
// connections, header time-out, bounded bodies, one task per request and an orderly close.
// Generic: what a request means is the IstekIsleyici's business.
#include "kurulum/sihirbaz_sunucu.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <thread>

#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

struct Baglanti;

// Lets operation tasks hand their replies back to the serving task, and drops them once the
// server is gone.
struct Kapi {
  std::mutex kilit;
  net::io_context* ioc = nullptr;
  template <typename F>
  void gonder(F&& f) {
    std::lock_guard<std::mutex> k(kilit);
    if (ioc) net::post(*ioc, std::forward<F>(f));
  }
};

std::string yuzdeCoz(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int a = hex(s[i + 1]), b = hex(s[i + 2]);
      if (a >= 0 && b >= 0) {
        r += static_cast<char>(a * 16 + b);
        i += 2;
        continue;
      }
    }
    r += s[i];
  }
  return r;
}

}  // namespace

struct SihirbazSunucu::Ic {
  std::shared_ptr<IstekIsleyici> isleyici;
  net::io_context ioc;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> is{ioc.get_executor()};
  tcp::acceptor kabul{ioc};
  net::steady_timer bekleme{ioc};
  std::thread hizmet;
  std::shared_ptr<Kapi> kapi = std::make_shared<Kapi>();
  std::atomic<int> port{0};
  bool baslatildi = false;
  bool kapandi = false;
  // Only the serving task touches these two.
  bool kapaniyor = false;
  std::map<std::uint64_t, std::shared_ptr<Baglanti>> baglantilar;
  std::uint64_t sira = 0;
  // Requests whose reply has not been written yet; kapat waits for them.
  std::mutex suren_kilit;
  std::condition_variable suren_cv;
  int suren = 0;

  void kabulEt();
  void birak(std::uint64_t kimlik) { baglantilar.erase(kimlik); }
  void surenDegis(int d) {
    {
      std::lock_guard<std::mutex> k(suren_kilit);
      suren += d;
    }
    suren_cv.notify_all();
  }
};

namespace {

struct Baglanti : std::enable_shared_from_this<Baglanti> {
  Baglanti(SihirbazSunucu::Ic* ic_, tcp::socket s, std::uint64_t k)
      : ic(ic_), akis(std::move(s)), kimlik(k) {}

  SihirbazSunucu::Ic* ic;
  beast::tcp_stream akis;
  std::uint64_t kimlik;
  beast::flat_buffer tampon;
  std::optional<http::request_parser<http::buffer_body>> ayrac;
  std::vector<char> parca;
  SihirbazIstek istek;
  bool bosta = true;     // waiting for a request's header
  bool surdu = false;    // counted in Ic::suren
  bool surekli = false;  // keep the connection for the next request
  std::shared_ptr<http::response<http::string_body>> yanit;
  std::array<char, 8192> cop{};
  std::size_t atilan = 0;

  void oku() {
    if (ic->kapaniyor) return kapat();
    bosta = true;
    ayrac.emplace();
    ayrac->body_limit(std::numeric_limits<std::uint64_t>::max());
    // Room for the cookies a browser keeps for 127.0.0.1, whatever the port.
    ayrac->header_limit(64 * 1024);
    akis.expires_after(std::chrono::seconds(10));
    http::async_read_header(akis, tampon, *ayrac,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              self->basliklarGeldi(ec);
                            });
  }

  void basliklarGeldi(beast::error_code ec) {
    if (ec || ic->kapaniyor) return kapat();
    bosta = false;
    surdu = true;
    ic->surenDegis(1);
    const auto& b = ayrac->get();
    istek = SihirbazIstek{};
    istek.Yontem = std::string(b.method_string());
    std::string_view hedef(b.target().data(), b.target().size());
    hedef = hedef.substr(0, hedef.find_first_of("?#"));
    istek.Yol = yuzdeCoz(hedef);
    if (auto it = b.find(http::field::host); it != b.end()) {
      istek.HostVar = true;
      istek.Host = std::string(it->value());
    }
    if (auto it = b.find("X-Jeton"); it != b.end()) {
      istek.JetonVar = true;
      istek.Jeton = std::string(it->value());
    }
    surekli = b.keep_alive();
    if (ic->isleyici->govdeGerekir(istek, ic->port)) {
      if (ayrac->is_done()) return isle();
      if (beast::iequals(b[http::field::expect], "100-continue")) {
        auto devam = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
        akis.expires_after(std::chrono::seconds(60));
        return net::async_write(
            akis, net::buffer(*devam),
            [self = shared_from_this(), devam](beast::error_code e, std::size_t) {
              if (e) return self->kapat();
              self->govdeOku();
            });
      }
      return govdeOku();
    }
    // Nothing else needs a body; one that is still coming means the connection cannot carry
    // another request.
    if (!ayrac->is_done()) surekli = false;
    yaz(ic->isleyici->ServeHTTP(istek, ic->port));
  }

  void govdeOku() {
    if (istek.Govde.size() >= SIHIRBAZ_GOVDE_SINIRI) {
      istek.GovdeTam = false;
      surekli = false;
      return isle();
    }
    const std::size_t yer =
        std::min<std::size_t>(64 * 1024, SIHIRBAZ_GOVDE_SINIRI - istek.Govde.size());
    parca.resize(yer);
    auto& govde = ayrac->get().body();
    govde.data = parca.data();
    govde.size = yer;
    akis.expires_after(std::chrono::seconds(60));
    http::async_read(akis, tampon, *ayrac,
                     [self = shared_from_this(), yer](beast::error_code ec, std::size_t) {
                       if (ec == http::error::need_buffer) ec = {};
                       if (ec) return self->kapat();
                       auto& g = self->ayrac->get().body();
                       self->istek.Govde.append(self->parca.data(), yer - g.size);
                       if (self->ayrac->is_done()) return self->isle();
                       self->govdeOku();
                     });
  }

  // Runs the operation on a task of its own: operations may take long (the application's
  // commands) and must not hold up other requests.
  void isle() {
    akis.expires_never();
    std::weak_ptr<Baglanti> zayif = shared_from_this();
    std::thread([isleyici = ic->isleyici, kapi = ic->kapi, istek = istek, port = ic->port.load(),
                 zayif]() mutable {
      SihirbazYanit y = isleyici->ServeHTTP(istek, port);
      kapi->gonder([zayif, y = std::move(y)]() mutable {
        if (auto self = zayif.lock()) self->yaz(std::move(y));
      });
    }).detach();
  }

  void yaz(SihirbazYanit y) {
    yanit = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(y.Durum),
                                                                ayrac->get().version());
    for (auto& [ad, deger] : y.Basliklar) yanit->set(ad, deger);
    yanit->body() = std::move(y.Govde);
    if (ic->kapaniyor) surekli = false;
    yanit->keep_alive(surekli);
    yanit->prepare_payload();
    // A reply to HEAD announces its length but carries no body, or the next reply on the
    // connection would be read from the middle of this one.
    if (istek.Yontem == "HEAD") yanit->body().clear();
    akis.expires_after(std::chrono::seconds(30));
    http::async_write(akis, *yanit, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->yanit.reset();
      self->bitti();
      if (ec) return self->kapat();
      if (!self->surekli || self->ic->kapaniyor) return self->sonlandir();
      self->oku();
    });
  }

  void bitti() {
    if (surdu) {
      surdu = false;
      ic->surenDegis(-1);
    }
  }

  // Ends our side and reads what the client still sends for a moment, so that unread bytes
  // do not turn the close into a reset that could destroy the reply before it is read.
  void sonlandir() {
    beast::error_code e;
    akis.socket().shutdown(tcp::socket::shutdown_send, e);
    akis.expires_after(std::chrono::seconds(2));
    at();
  }

  void at() {
    akis.async_read_some(net::buffer(cop),
                         [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                           self->atilan += n;
                           if (ec || self->atilan > 64 * 1024 * 1024) return self->kapat();
                           self->at();
                         });
  }

  void kapat() {
    bitti();
    beast::error_code e;
    akis.socket().shutdown(tcp::socket::shutdown_both, e);
    akis.socket().close(e);
    ic->birak(kimlik);
  }

  // Closes the connection of the server that is going away, unless `yalnizBosta` and it is
  // busy with a request.
  void durdur(bool yalnizBosta) {
    if (yalnizBosta && !bosta) return;
    beast::error_code e;
    akis.socket().close(e);
  }
};

}  // namespace

void SihirbazSunucu::Ic::kabulEt() {
  kabul.async_accept([this](beast::error_code ec, tcp::socket s) {
    if (kapaniyor || !kabul.is_open()) return;
    if (ec) {
      // Out of descriptors and the like: try again shortly rather than stop serving.
      bekleme.expires_after(std::chrono::milliseconds(100));
      bekleme.async_wait([this](beast::error_code) {
        if (!kapaniyor) kabulEt();
      });
      return;
    }
    devralinmaz(static_cast<std::uintptr_t>(s.native_handle()));
    const std::uint64_t k = ++sira;
    auto b = std::make_shared<Baglanti>(this, std::move(s), k);
    baglantilar[k] = b;
    b->oku();
    kabulEt();
  });
}

SihirbazSunucu::SihirbazSunucu(std::shared_ptr<IstekIsleyici> isleyici)
    : ic_(std::make_shared<Ic>()) {
  ic_->isleyici = std::move(isleyici);
}

SihirbazSunucu::~SihirbazSunucu() { kapat(); }

Hata SihirbazSunucu::baslat() {
  Ic& ic = *ic_;
  if (ic.baslatildi) return Hata("Sunucu zaten açık.");
  beast::error_code ec;
  const tcp::endpoint adres(net::ip::make_address_v4("127.0.0.1"), 0);
  ic.kabul.open(adres.protocol(), ec);
  // Child processes (the web view's, PHP's) must not hold the listener or a connection open.
  if (!ec) devralinmaz(static_cast<std::uintptr_t>(ic.kabul.native_handle()));
  if (!ec) ic.kabul.bind(adres, ec);
  if (!ec) ic.kabul.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    beast::error_code e;
    ic.kabul.close(e);
    return Hata(ec.message());
  }
  ic.port = ic.kabul.local_endpoint(ec).port();
  {
    std::lock_guard<std::mutex> k(ic.kapi->kilit);
    ic.kapi->ioc = &ic.ioc;
  }
  ic.baslatildi = true;
  ic.kabulEt();
  ic.hizmet = std::thread([&ic] {
    for (;;) {
      try {
        ic.ioc.run();
        return;
      } catch (const std::exception& e) {
        gunluk("kurulum ekranı sunucusunda hata: %s", e.what());
      }
    }
  });
  return {};
}

int SihirbazSunucu::port() const { return ic_->port; }

void SihirbazSunucu::kapat(std::chrono::milliseconds mehil) {
  Ic& ic = *ic_;
  if (!ic.baslatildi || ic.kapandi) return;
  ic.kapandi = true;
  // Stop taking connections and drop the idle ones; requests under way go on.
  net::post(ic.ioc, [&ic] {
    ic.kapaniyor = true;
    beast::error_code e;
    ic.kabul.close(e);
    ic.bekleme.cancel();
    for (auto& [k, b] : std::map(ic.baglantilar)) b->durdur(true);
  });
  {
    std::unique_lock<std::mutex> k(ic.suren_kilit);
    ic.suren_cv.wait_for(k, mehil, [&ic] { return ic.suren == 0; });
  }
  {
    std::lock_guard<std::mutex> k(ic.kapi->kilit);
    ic.kapi->ioc = nullptr;
  }
  net::post(ic.ioc, [&ic] {
    for (auto& [k, b] : std::map(ic.baglantilar)) b->durdur(false);
    ic.is.reset();
  });
  ic.hizmet.join();
  ic.baglantilar.clear();
}
