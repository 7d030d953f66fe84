// The time from killing the PHP server (SIGKILL) to the server answering again on its port
// after `baslat(true)`, with Debian's php-cli serving the sample application.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "cekirdek/ortam.hpp"
#include "cekirdek/php_kurulum.hpp"
#include "cekirdek/php_sunucu.hpp"
#include "platform/platform.hpp"
#include "program/main.hpp"

namespace {

namespace fs = std::filesystem;

// The repository's root, found from this file's own place.
const std::string kKaynak = fs::path(__FILE__).parent_path().parent_path().string();

void BM_OldurmedenYanitaKadar(benchmark::State& state) {
  const fs::path veri = fs::temp_directory_path() / "vorlek-bench-sunucu";
  fs::remove_all(veri);
  fs::create_directories(veri / "depo");
  klasorleriAyarla(kKaynak, veri.string());
  ortamAyarla("VORLEK_UYGULAMA", kKaynak + "/app");
  Durum d;
  d.Port = bosPort();
  if (Hata h = durumYaz(d)) {
    std::fprintf(stderr, "%s\n", h.metin().c_str());
    std::abort();
  }
  std::string adres;
  if (Hata h = sunucu().baslat(false, adres)) {
    state.SkipWithError(h.metin().c_str());
    return;
  }
  double baslatma = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    ::kill(static_cast<pid_t>(sunucu().surecKimligi()), SIGKILL);
    // What the watchdog does on its tick: see that the server is gone, start it again.
    while (sunucu().calisiyor()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto t1 = std::chrono::steady_clock::now();
    if (Hata h = sunucu().baslat(true, adres)) state.SkipWithError(h.metin().c_str());
    const auto t2 = std::chrono::steady_clock::now();
    baslatma += std::chrono::duration<double, std::milli>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
  }
  state.counters["baslat_ms"] = baslatma / static_cast<double>(state.iterations());
  sunucu().durdur();
  fs::remove_all(veri);
}
BENCHMARK(BM_OldurmedenYanitaKadar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The same through the product's watchdog (its 2 s tick): from killing the server's head, or
// one of its workers, to a new server answering on the port. The goal is at most 2.5 s.
void BM_BekciIleYeniden(benchmark::State& state) {
  const bool isci = state.range(0) == 1;
  const fs::path veri = fs::temp_directory_path() / "vorlek-bench-sunucu-bekci";
  fs::remove_all(veri);
  fs::create_directories(veri / "depo");
  fs::create_directories(veri / "gunluk");
  klasorleriAyarla(kKaynak, veri.string());
  ortamAyarla("VORLEK_UYGULAMA", kKaynak + "/app");
  Durum d;
  d.Port = bosPort();
  if (Hata h = durumYaz(d)) state.SkipWithError(h.metin().c_str());
  std::string adres;
  if (Hata h = sunucu().baslat(false, adres)) {
    state.SkipWithError(h.metin().c_str());
    return;
  }
  double enUzun = 0;
  {
    UygulamaBekcisi bekci(sunucu());
    for (auto _ : state) {
      const long long eski = sunucu().surecKimligi();
      long long hedef = eski;
      if (isci) {
        // The first worker listed by the kernel.
        std::string liste;
        dosyaOku("/proc/" + std::to_string(eski) + "/task/" + std::to_string(eski) + "/children",
                 liste);
        hedef = std::atoll(liste.c_str());
      }
      const auto t0 = std::chrono::steady_clock::now();
      ::kill(static_cast<pid_t>(hedef), SIGKILL);
      // Bounded: a watchdog that never restarts ends the run as an error.
      while (sunucu().surecKimligi() == eski ||
             !tcpBaglan(sunucu().port(), std::chrono::milliseconds(50))) {
        if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(30)) {
          state.SkipWithError("the watchdog did not restart the server within 30 s");
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      const double sure =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      enUzun = std::max(enUzun, sure * 1000);
      state.SetIterationTime(sure);
      // The next kill comes at another moment of the watchdog's tick.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  }
  state.counters["en_uzun_ms"] = enUzun;
  sunucu().durdur();
  fs::remove_all(veri);
}
BENCHMARK(BM_BekciIleYeniden)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"isci"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
