#include "test_ortak.hpp"

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <boost/asio.hpp>

#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"

namespace fs = std::filesystem;

GeciciKlasor::GeciciKlasor() {
  static std::atomic<int> sayac{0};
  auto an = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path p = fs::temp_directory_path() /
               ("vorlek-test-" + std::to_string(an) + "-" + std::to_string(sayac++));
  fs::create_directories(p);
  yol_ = yolMetni(p);
}

GeciciKlasor::~GeciciKlasor() {
  std::error_code e;
  fs::remove_all(fsYol(yol_), e);
}

GeciciOrtam::GeciciOrtam(const char* ad, std::optional<std::string> deger)
    : ad_(ad), eski_(ortamDegiskeni(ad)) {
  ortamAyarla(ad, deger);
}

GeciciOrtam::~GeciciOrtam() { ortamAyarla(ad_.c_str(), eski_); }

void VeriKlasoruTesti::SetUp() { klasorleriAyarla(program_.yol(), veri_.yol()); }

std::string yerelYol(const std::string& unixYolu) {
  if (yolAyraci() == '/') return unixYolu;
  std::string s = "Z:" + unixYolu;
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return s;
}

std::string kaynakKlasoru() { return yerelYol(VORLEK_KAYNAK_KLASORU); }
std::string derlemeKlasoru() { return yerelYol(VORLEK_DERLEME_KLASORU); }
std::string yankiProgrami() { return yerelYol(VORLEK_YANKI); }

std::string urunProgrami(const std::string& kod) {
  if (yolAyraci() == '/') return yol(derlemeKlasoru(), kod);
  std::string buyuk = kod;
  for (char& c : buyuk) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return yol(derlemeKlasoru(), buyuk + ".exe");
}

struct TestDinleyici::Ic {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor kabul{io};
};

TestDinleyici::TestDinleyici(int port) : ic_(std::make_unique<Ic>()) {
  namespace ip = boost::asio::ip;
  boost::system::error_code e;
  ic_->kabul.open(ip::tcp::v4(), e);
#ifndef _WIN32
  // A port whose last connections still linger (TIME_WAIT after an earlier test's server)
  // is free to listen on; on Windows the same option would let two listeners share a port.
  if (!e) ic_->kabul.set_option(ip::tcp::acceptor::reuse_address(true), e);
#endif
  if (!e) ic_->kabul.bind({ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)}, e);
  if (!e) ic_->kabul.listen(8, e);
  if (!e) port_ = ic_->kabul.local_endpoint(e).port();
  if (e) port_ = 0;
}

TestDinleyici::~TestDinleyici() = default;

nlohmann::json getJson(const std::string& adres) {
  HttpIstek i;
  i.Adres = adres;
  i.Sinir = std::chrono::seconds(10);
  HttpYanit y;
  if (httpGonder(i, y)) return nullptr;
  return nlohmann::json::parse(y.Govde, nullptr, false);
}

void cocukKlasorleriniSil(const std::string& metin) {
  size_t bas = metin.find('\n');
  while (bas != std::string::npos && bas + 1 < metin.size()) {
    const size_t son = metin.find('\n', bas + 1);
    const std::string klasor = metin.substr(bas + 1, son - bas - 1);
    std::error_code ec;
    if (klasor.find("vorlek-test-") != std::string::npos)
      std::filesystem::remove_all(fsYol(klasor), ec);
    bas = son;
  }
}
