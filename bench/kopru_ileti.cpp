// Page messages handled in-process: how many "surum" calls one core answers per second, from
// the posted text to the script handed to the window.
#include <benchmark/benchmark.h>

#include <string>

#include "kopru/kopru.hpp"

namespace {

void BM_SurumIletisi(benchmark::State& durum) {
  std::size_t bayt = 0;
  betikCalistiriciAyarla([&bayt](const std::string& betik) { bayt += betik.size(); });
  const std::string mesaj = R"({"t":"surum","n":12345})";
  for (auto _ : durum) {
    sayfaIletisi(mesaj, "http://127.0.0.1:47811/satis.php", "http://127.0.0.1:47811/", {});
  }
  betikCalistiriciAyarla(nullptr);
  benchmark::DoNotOptimize(bayt);
  durum.SetItemsProcessed(durum.iterations());
}
BENCHMARK(BM_SurumIletisi);

// The same message posted as a JSON string holding the object (the WebKit transport).
void BM_SurumIletisiMetin(benchmark::State& durum) {
  betikCalistiriciAyarla([](const std::string& betik) { benchmark::DoNotOptimize(betik.data()); });
  const std::string mesaj = R"("{\"t\":\"surum\",\"n\":12345}")";
  for (auto _ : durum) {
    sayfaIletisi(mesaj, "http://127.0.0.1:47811/satis.php", "http://127.0.0.1:47811/", {});
  }
  betikCalistiriciAyarla(nullptr);
  durum.SetItemsProcessed(durum.iterations());
}
BENCHMARK(BM_SurumIletisiMetin);

}  // namespace

BENCHMARK_MAIN();
