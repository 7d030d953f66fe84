// A loopback HTTP/1.1 server for the tests (Boost.Asio, blocking, one connection at a time):
// the handler picks the answer for each path; answers can lack a length, break off, stall or
// not come at all.
#pragma once

#include <boost/asio.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct DenemeYanit {
  int Durum = 200;
  std::string Govde;
  bool UzunlukYok = false;  // no Content-Length: the body ends when the connection closes
  long long Kesme = -1;     // announce the whole body but close after this many bytes
  int BeklemeMs = 0;        // wait this long after the first half of the body
  int OnceMs = 0;           // wait this long before answering at all
  std::vector<std::pair<std::string, std::string>> Basliklar;
};

struct DenemeIstek {
  std::string Yontem, Yol, Basliklar, Govde;
};

class DenemeHttp {
 public:
  using Isleyici = std::function<DenemeYanit(const std::string& yontem, const std::string& yol)>;

  explicit DenemeHttp(Isleyici isleyici)
      : isleyici_(std::move(isleyici)),
        dinleyici_(io_,
                   boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = dinleyici_.local_endpoint().port();
    is_ = std::thread([this] { dongu(); });
  }
  ~DenemeHttp() {
    dur_ = true;
    // Wake the blocking accept with a connection of our own.
    try {
      boost::asio::io_context io;
      boost::asio::ip::tcp::socket s(io);
      s.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)});
    } catch (...) {
    }
    is_.join();
  }
  DenemeHttp(const DenemeHttp&) = delete;
  DenemeHttp& operator=(const DenemeHttp&) = delete;

  int port() const { return port_; }
  std::string adres() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Returns the requests seen so far.
  std::vector<DenemeIstek> istekler() {
    std::lock_guard<std::mutex> k(m_);
    return istekler_;
  }

 private:
  void dongu() {
    while (!dur_) {
      boost::asio::ip::tcp::socket s(io_);
      boost::system::error_code ec;
      dinleyici_.accept(s, ec);
      if (ec || dur_) break;
      try {
        hizmet(s);
      } catch (...) {
      }
      s.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
      s.close(ec);
    }
  }

  void hizmet(boost::asio::ip::tcp::socket& s) {
    std::string gelen;
    char tampon[4096];
    size_t son = std::string::npos;
    while ((son = gelen.find("\r\n\r\n")) == std::string::npos && gelen.size() < 65536) {
      size_t n = s.read_some(boost::asio::buffer(tampon));
      gelen.append(tampon, n);
    }
    if (son == std::string::npos) return;
    const std::string ilk = gelen.substr(0, gelen.find("\r\n"));
    const size_t b1 = ilk.find(' '), b2 = ilk.find(' ', b1 + 1);
    const std::string yontem = ilk.substr(0, b1);
    const std::string yol = ilk.substr(b1 + 1, b2 - b1 - 1);
    // Read a request body of a given length, so that the client is not cut off mid-send.
    const std::string basliklar = gelen.substr(0, son);
    size_t uz = 0;
    for (const char* ad : {"\r\nContent-Length:", "\r\ncontent-length:"}) {
      size_t i = basliklar.find(ad);
      if (i != std::string::npos) uz = std::stoul(basliklar.substr(i + std::string(ad).size()));
    }
    while (gelen.size() - son - 4 < uz) {
      size_t n = s.read_some(boost::asio::buffer(tampon));
      gelen.append(tampon, n);
    }
    {
      std::lock_guard<std::mutex> k(m_);
      istekler_.push_back({yontem, yol, basliklar, gelen.substr(son + 4)});
    }

    DenemeYanit y = isleyici_(yontem, yol);
    bekle(y.OnceMs);
    if (dur_) return;
    std::string bas = "HTTP/1.1 " + std::to_string(y.Durum) + " Durum\r\nConnection: close\r\n";
    if (!y.UzunlukYok) bas += "Content-Length: " + std::to_string(y.Govde.size()) + "\r\n";
    for (const auto& [a, d] : y.Basliklar) bas += a + ": " + d + "\r\n";
    bas += "\r\n";
    boost::asio::write(s, boost::asio::buffer(bas));
    std::string_view g = y.Govde;
    if (y.Kesme >= 0 && static_cast<size_t>(y.Kesme) < g.size()) g = g.substr(0, y.Kesme);
    if (y.BeklemeMs > 0) {
      boost::asio::write(s, boost::asio::buffer(g.data(), g.size() / 2));
      g = g.substr(g.size() / 2);
      bekle(y.BeklemeMs);
    }
    boost::system::error_code ec;
    boost::asio::write(s, boost::asio::buffer(g.data(), g.size()), ec);
  }

  // Sleeps for `ms`, or less when the server is being shut down.
  void bekle(int ms) {
    const auto bitis = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!dur_ && std::chrono::steady_clock::now() < bitis) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  Isleyici isleyici_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor dinleyici_;
  int port_ = 0;
  std::atomic<bool> dur_{false};
  std::thread is_;
  std::mutex m_;
  std::vector<DenemeIstek> istekler_;
};

// A site of fixed answers by path (404 for any other path), which a test may change while it
// runs.
class DenemeSite {
 public:
  DenemeSite()
      : http_([this](const std::string&, const std::string& yol) {
          std::lock_guard<std::mutex> k(m_);
          auto it = yanitlar_.find(yol);
          if (it != yanitlar_.end()) return it->second;
          DenemeYanit yok;
          yok.Durum = 404;
          return yok;
        }) {}

  std::string adres() const { return http_.adres(); }
  std::vector<DenemeIstek> istekler() { return http_.istekler(); }
  void koy(const std::string& yol, DenemeYanit yanit) {
    std::lock_guard<std::mutex> k(m_);
    yanitlar_[yol] = std::move(yanit);
  }
  // Changes the answers under the site's lock.
  void degistir(const std::function<void(std::map<std::string, DenemeYanit>&)>& f) {
    std::lock_guard<std::mutex> k(m_);
    f(yanitlar_);
  }

 private:
  std::mutex m_;
  std::map<std::string, DenemeYanit> yanitlar_;
  DenemeHttp http_;  // last: its task uses the members above
};
