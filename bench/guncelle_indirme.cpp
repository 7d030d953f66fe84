// Downloading and verifying a 256 MB update installer from a loopback service (a forked
// child process, so that its copy of the body is not counted here): throughput, and how far
// the launcher's peak memory rises during the download. The goal: the peak rises by a few
// megabytes at most ("tepe_artis_mb"), never by the installer's size, since the body is
// streamed to disk and hashed as it arrives.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "../tests/sunucu/deneme_http.hpp"
#include "kurulum/guncelle.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t BOYUT = 256u << 20;

// Returns a /proc/self/status field in kB ("VmHWM", "VmRSS").
long long durumKb(const char* alan) {
  std::ifstream f("/proc/self/status");
  std::string satir;
  const std::string aranan = std::string(alan) + ":";
  while (std::getline(f, satir)) {
    if (satir.rfind(aranan, 0) == 0) return std::stoll(satir.substr(aranan.size()));
  }
  return -1;
}

// Serves the check and the download from a child process until it is ended; returns its pid
// and sets `port`.
pid_t servisBaslat(int& port) {
  int boru[2];
  if (::pipe(boru) != 0) return -1;
  const pid_t p = ::fork();
  if (p != 0) {
    ::close(boru[1]);
    if (::read(boru[0], &port, sizeof port) != sizeof port) port = 0;
    ::close(boru[0]);
    return p;
  }
  ::close(boru[0]);
  std::string govde(BOYUT, '\0');
  std::mt19937_64 r(11);
  for (std::size_t i = 0; i + 8 <= govde.size(); i += 8) {
    const auto x = r();
    std::memcpy(&govde[i], &x, 8);
  }
  DenemeSite site;
  DenemeYanit denetim;
  // A digest that never matches: the run ends after the whole download and its hash, and
  // starts nothing.
  denetim.Govde = R"({"ok": true, "guncelleme": true, "surum": "9.9.9", "sha256": ")" +
                  std::string(64, '0') + "\"}";
  site.koy("/api/surum", denetim);
  DenemeYanit indirme;
  indirme.Govde = std::move(govde);
  indirme.Basliklar = {{"Content-Type", "application/octet-stream"}};
  site.koy("/api/surum-indir", std::move(indirme));
  const int benim = std::stoi(site.adres().substr(site.adres().rfind(':') + 1));
  if (::write(boru[1], &benim, sizeof benim) != sizeof benim) ::_exit(1);
  ::close(boru[1]);
  for (int i = 0; i < 3600; ++i) std::this_thread::sleep_for(std::chrono::seconds(1));
  ::_exit(0);
}

void BM_GuncellemeIndir(benchmark::State& state) {
  const fs::path kok = fs::temp_directory_path() / "vorlek-bench-guncelle";
  fs::remove_all(kok);
  fs::create_directories(kok / "veri");
  int port = 0;
  const pid_t servis = servisBaslat(port);
  if (servis <= 0 || port == 0) {
    state.SkipWithError("the loopback service did not start");
    return;
  }
  ortamAyarla("VORLEK_VERI", (kok / "veri").string());
  ortamAyarla("VORLEK_PROGRAM", kok.string());
  ortamAyarla("VORLEK_SUNUCU", "http://127.0.0.1:" + std::to_string(port));
  if (klasorleriHazirla()) {
    state.SkipWithError("the data folder could not be prepared");
    return;
  }
  guncelleAyar().IndirmeSiniri = std::chrono::minutes(10);

  double saniye = 0, artis = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the current size
    const long long once = durumKb("VmRSS");
    const auto t0 = std::chrono::steady_clock::now();
    const Hata h = guncellemeUygula();
    saniye += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    artis = std::max(artis, static_cast<double>(durumKb("VmHWM") - once) / 1024.0);
    if (!h || h.metin() != "İndirilen güncelleme doğrulanamadı (SHA-256 tutmadı).") {
      state.SkipWithError(("unexpected outcome: " + h.metin()).c_str());
      break;
    }
  }
  state.counters["mb_s"] = static_cast<double>(BOYUT >> 20) * state.iterations() / saniye;
  state.counters["tepe_artis_mb"] = artis;
  ::kill(servis, SIGKILL);
  ::waitpid(servis, nullptr, 0);
  fs::remove_all(kok);
}
BENCHMARK(BM_GuncellemeIndir)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
