// The delay from a write on the other side of a pseudo-terminal to its "seri.veri" event in
// a page of the Linux edition's real window (goal: median under 5 ms). Run by hand under a
// display and a session bus:
//   dbus-run-session -- build/linux/bench/bench_seri_gecikme [samples, default 200]
// Two figures: the way there and back (write, event in the page, the page's write of the
// same line back through the port), timed by the launcher's clock alone: an upper bound of
// the delay, checked against the goal; and the page's own view, its clock against the
// writer's (both the machine's real-time clock, which pages see to the millisecond).
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cekirdek/ortam.hpp"
#include "pencere/pencere.hpp"
#include "platform/platform.hpp"
#include "cihaz/seri.hpp"
#include "cihaz/terazi_hid.hpp"

namespace fs = std::filesystem;

namespace {

long long simdiUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Reads one line from the master side, waiting at most `ms`; "" when none came.
std::string satirOku(int ana, std::string& tampon, int ms) {
  const auto son = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    std::size_t i = tampon.find('\n');
    if (i != std::string::npos) {
      std::string satir = tampon.substr(0, i);
      tampon.erase(0, i + 1);
      return satir;
    }
    const auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(
        son - std::chrono::steady_clock::now());
    if (kalan.count() <= 0) return "";
    pollfd p{ana, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(kalan.count())) <= 0) continue;
    char b[4096];
    ssize_t n = ::read(ana, b, sizeof b);
    if (n > 0) tampon.append(b, static_cast<std::size_t>(n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int adet = argc > 1 ? std::atoi(argv[1]) : 200;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "bir ekran gerekli (DISPLAY)\n");
    return 2;
  }
  fs::path kok = fs::temp_directory_path() / ("vorlek-bench-gecikme-" + std::to_string(::getpid()));
  fs::create_directories(kok / "veri" / "gunluk");
  fs::create_directories(kok / "class" / "tty" / "ttyVB0");
  fs::create_directories(kok / "devices" / "ttyVB0");
  fs::create_directories(kok / "dev");
  fs::create_directory_symlink(kok / "devices" / "ttyVB0", kok / "class" / "tty" / "ttyVB0" / "device");
  klasorleriAyarla(kok.string(), (kok / "veri").string());
  int ana = -1, yan = -1;
  if (::openpty(&ana, &yan, nullptr, nullptr, nullptr) != 0) return 1;
  fs::create_symlink(::ttyname(yan), kok / "dev" / "ttyVB0");
  seriKokleriDegistir((kok / "class" / "tty").string(), (kok / "dev").string());
  hidArkaUcDegistir({[] { return std::vector<hidAygit>{}; }, nullptr});

  const int port = sistemPortu();
  std::shared_ptr<Surec> php;
  Komut k = gizliKomut("php", {"-S", "127.0.0.1:" + std::to_string(port), "-t",
                               fs::path(__FILE__).parent_path().string()});
  k.Bagli = true;
  if (surecBaslat(k, php) || !portHazirMi(port, std::chrono::seconds(10))) {
    std::fprintf(stderr, "php -S başlatılamadı\n");
    return 1;
  }

  std::vector<double> donus, sayfa;
  std::string hata;
  std::thread surucu([&] {
    std::string tampon;
    std::string satir = satirOku(ana, tampon, 30000);
    if (satir != "hazir") {
      hata = "sayfa portu açmadı: " + satir;
    } else {
      for (int i = 0; i < adet && hata.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const long long t = simdiUs();
        const std::string giden = std::to_string(t) + "\n";
        if (::write(ana, giden.data(), giden.size()) < 0) hata = "yazılamadı";
        if (satirOku(ana, tampon, 2000) == std::to_string(t)) {
          donus.push_back((simdiUs() - t) / 1000.0);
        }
      }
      if (::write(ana, "son\n", 4) < 0) hata = "yazılamadı";
      for (int i = 0; i < 10 && hata.empty(); ++i) {
        satir = satirOku(ana, tampon, 3000);
        if (satir.rfind("olcum:", 0) != 0) continue;
        nlohmann::json j = nlohmann::json::parse(satir.substr(6), nullptr, false);
        if (j.is_array()) {
          for (const auto& v : j) sayfa.push_back(v.get<double>());
        }
        break;
      }
    }
    pencereKapat();
  });
  PencereAyar a;
  a.Adres = "http://127.0.0.1:" + std::to_string(port) + "/seri_gecikme.html";
  a.Profil = "uygulama";
  Hata h = yerlesikCalistir(a);
  surucu.join();
  php->sonlandir();
  php->bekle();
  ::close(ana);
  ::close(yan);
  std::error_code e;
  fs::remove_all(kok, e);
  if (h || !hata.empty() || donus.empty()) {
    std::fprintf(stderr, "ölçülemedi: %s%s\n", h.metin().c_str(), hata.c_str());
    return 1;
  }
  std::sort(donus.begin(), donus.end());
  const double ortanca = donus[donus.size() / 2];
  std::printf("gidiş-dönüş, %zu ölçüm: ortanca %.2f ms, %%90 %.2f ms, en çok %.2f ms\n",
              donus.size(), ortanca, donus[donus.size() * 9 / 10], donus.back());
  if (!sayfa.empty()) {
    std::sort(sayfa.begin(), sayfa.end());
    std::printf("sayfanın saatiyle, %zu ölçüm: ortanca %.0f ms, %%90 %.0f ms\n", sayfa.size(),
                sayfa[sayfa.size() / 2], sayfa[sayfa.size() * 9 / 10]);
  }
  std::printf("hedef: yazmadan olaya ortanca < 5 ms (gidiş-dönüş üst sınırıyla) %s\n",
              ortanca < 5.0 ? "TAMAM" : "HEDEFİN ALTINDA");
  return 0;
}
