// Bytes per second from a pseudo-terminal into "seri.veri" events, against a plain read loop
// on the same terminal in the same run (goal: at least 0.9 of it). Run by hand:
//   build/linux/bench/bench_seri_akis [megabytes per round, default 32]
// Both readers take 512 bytes per read, as the read pump does; rounds alternate.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cekirdek/ortam.hpp"
#include "kopru/kopru_port.hpp"
#include "cihaz/seri.hpp"
#include "cihaz/terazi_hid.hpp"

namespace fs = std::filesystem;
using saat = std::chrono::steady_clock;

namespace {

struct Uc {
  int ana = -1, yan = -1;
  std::string ad;
};

// Writes `toplam` bytes into the master side as fast as the terminal takes them.
void besle(int ana, std::size_t toplam) {
  std::vector<char> parca(1 << 16, 'x');
  std::size_t yazilan = 0;
  while (yazilan < toplam) {
    ssize_t n = ::write(ana, parca.data(), std::min(parca.size(), toplam - yazilan));
    if (n > 0) yazilan += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR && errno != EAGAIN) return;
  }
}

double duzOkuma(const Uc& uc, std::size_t toplam) {
  termios t{};
  ::tcgetattr(uc.yan, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(uc.yan, TCSANOW, &t);
  std::thread yazici(besle, uc.ana, toplam);
  const auto bas = saat::now();
  std::size_t alinan = 0;
  char b[512];
  while (alinan < toplam) {
    ssize_t n = ::read(uc.yan, b, sizeof b);
    if (n <= 0) break;
    alinan += static_cast<std::size_t>(n);
  }
  const double s = std::chrono::duration<double>(saat::now() - bas).count();
  yazici.join();
  return alinan / s;
}

// The port alone: SeriPort::Read into the pump's 512-byte buffer, no events.
double portOkuma(const std::string& ad, int ana, std::size_t toplam) {
  std::shared_ptr<SeriPort> port;
  if (Hata h = seriAc(ad, 115200, 8, 1, "none", port)) {
    std::fprintf(stderr, "açılamadı: %s\n", h.metin().c_str());
    std::exit(1);
  }
  std::thread yazici(besle, ana, toplam);
  const auto bas = saat::now();
  std::size_t alinan = 0;
  std::uint8_t b[512];
  while (alinan < toplam) {
    std::size_t n = 0;
    if (port->Read(b, n)) break;
    alinan += n;
  }
  const double s = std::chrono::duration<double>(saat::now() - bas).count();
  yazici.join();
  if (Hata h = port->Close()) std::fprintf(stderr, "%s\n", h.metin().c_str());
  return alinan / s;
}

double olayaKadar(const std::string& ad, int ana, std::size_t toplam) {
  std::mutex kilit;
  std::condition_variable cv;
  std::size_t alinan = 0;
  // Each event arrives as the text the window sends on; its bytes are counted.
  PortOlayi olay = [&](const std::string& metin) {
    benchmark::DoNotOptimize(metin.data());
    const std::size_t a = metin.find("\"b64\":\"") + 7;
    const std::string_view b64(metin.data() + a, metin.find('"', a) - a);
    std::size_t n = b64.size() / 4 * 3;
    if (!b64.empty() && b64.back() == '=') n -= b64.size() >= 2 && b64[b64.size() - 2] == '=' ? 2 : 1;
    std::lock_guard<std::mutex> k(kilit);
    alinan += n;
    if (alinan >= toplam) cv.notify_all();
  };
  std::shared_ptr<SeriPort> port;
  if (Hata h = seriAc(ad, 115200, 8, 1, "none", port)) {
    std::fprintf(stderr, "açılamadı: %s\n", h.metin().c_str());
    std::exit(1);
  }
  long long anahtar = seriKaydet(port, olay);
  std::thread pompa([anahtar, port] { seriOku(anahtar, port); });
  const auto bas = saat::now();
  std::thread yazici(besle, ana, toplam);
  {
    std::unique_lock<std::mutex> k(kilit);
    cv.wait_for(k, std::chrono::seconds(120), [&] { return alinan >= toplam; });
  }
  const double s = std::chrono::duration<double>(saat::now() - bas).count();
  const std::size_t son = alinan;
  yazici.join();
  seriHepsiniKapat();
  pompa.join();
  return son / s;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 32;
  const std::size_t toplam = mb << 20;
  fs::path kok = fs::temp_directory_path() / ("vorlek-bench-seri-" + std::to_string(::getpid()));
  fs::create_directories(kok / "veri" / "gunluk");
  fs::create_directories(kok / "class" / "tty" / "ttyVB0");
  fs::create_directories(kok / "devices" / "ttyVB0");
  fs::create_directories(kok / "dev");
  fs::create_directory_symlink(kok / "devices" / "ttyVB0", kok / "class" / "tty" / "ttyVB0" / "device");
  klasorleriAyarla(kok.string(), (kok / "veri").string());
  hidArkaUcDegistir({[] { return std::vector<hidAygit>{}; }, nullptr});

  Uc uc;
  if (::openpty(&uc.ana, &uc.yan, nullptr, nullptr, nullptr) != 0) return 1;
  fs::create_symlink(::ttyname(uc.yan), kok / "dev" / "ttyVB0");
  seriKokleriDegistir((kok / "class" / "tty").string(), (kok / "dev").string());
  const std::string ad = (kok / "dev" / "ttyVB0").string();

  std::vector<double> duz, yalniz, olay;
  for (int tur = 0; tur < 5; ++tur) {
    duz.push_back(duzOkuma(uc, toplam));
    yalniz.push_back(portOkuma(ad, uc.ana, toplam));
    olay.push_back(olayaKadar(ad, uc.ana, toplam));
    std::printf("tur %d: düz okuma %.1f MB/s, port okuması %.1f MB/s, seri.veri olayları %.1f MB/s\n",
                tur + 1, duz.back() / 1e6, yalniz.back() / 1e6, olay.back() / 1e6);
  }
  std::sort(duz.begin(), duz.end());
  std::sort(yalniz.begin(), yalniz.end());
  std::sort(olay.begin(), olay.end());
  const double oran = olay[2] / duz[2];
  std::printf("ortanca: düz %.1f MB/s, port okuması %.1f MB/s (%.2f), olaylar %.1f MB/s\n",
              duz[2] / 1e6, yalniz[2] / 1e6, yalniz[2] / duz[2], olay[2] / 1e6);
  std::printf("olaylar / düz okuma: %.2f (hedef >= 0.90) %s\n", oran,
              oran >= 0.9 ? "TAMAM" : "HEDEFİN ALTINDA");
  ::close(uc.ana);
  ::close(uc.yan);
  std::error_code e;
  fs::remove_all(kok, e);
  return 0;
}
