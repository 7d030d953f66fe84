// The time from killing the PHP server (SIGKILL) to the server answering again on its port
// after `baslat(true)`, with Debian's php-cli serving the sample application.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "cekirdek/ortam.hpp"
#include "cekirdek/php_kurulum.hpp"
#include "cekirdek/php_sunucu.hpp"
#include "platform/platform.hpp"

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

}  // namespace

BENCHMARK_MAIN();
