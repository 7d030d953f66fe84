// Unpacking and hashing a PHP-sized archive (about 30 MB) with the launcher's ZIP reader and
// SHA-256, against `sha256sum` plus `unzip -q` on the same file in the same run. The counter
// "oran" is ours ÷ theirs; the goal is at most 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "../tests/sunucu/deneme_zip.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"
#include "cekirdek/zip.hpp"

namespace {

namespace fs = std::filesystem;

// An archive shaped like a PHP build: a few large binaries that barely compress and many
// small text files that compress well.
std::string arsivHazirla(const fs::path& klasor) {
  std::mt19937 r(7);
  std::vector<DenemeGirdi> g;
  auto rastgele = [&](size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(r() & 0x3f);  // 6 bits of entropy per byte
    return s;
  };
  for (int i = 0; i < 9; ++i) g.push_back({"php" + std::to_string(i) + ".dll", rastgele(4 << 20)});
  for (int i = 0; i < 600; ++i) {
    std::string metin;
    while (metin.size() < 20000) metin += "<?php // satır " + std::to_string(r() % 1000) + "\n";
    g.push_back({"lib/dosya" + std::to_string(i) + ".php", metin});
  }
  const std::string yol = (klasor / "arsiv.zip").string();
  std::ofstream(yol, std::ios::binary) << denemeZip(g);
  return yol;
}

double saniye(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_ZipAcVeSha256(benchmark::State& state) {
  const fs::path klasor = fs::temp_directory_path() / "vorlek-bench-zip";
  fs::remove_all(klasor);
  fs::create_directories(klasor);
  const std::string arsiv = arsivHazirla(klasor);
  double bizim = 0, onlarin = 0;
  for (auto _ : state) {
    fs::remove_all(klasor / "biz");
    fs::remove_all(klasor / "onlar");
    auto t0 = std::chrono::steady_clock::now();
    {
      Sha256 sha;
      std::ifstream f(arsiv, std::ios::binary);
      std::string tampon(65536, '\0');
      while (f.read(tampon.data(), tampon.size()) || f.gcount() > 0) {
        sha.ekle(tampon.data(), static_cast<size_t>(f.gcount()));
      }
      benchmark::DoNotOptimize(sha.hex());
    }
    if (Hata h = zipAc(arsiv, (klasor / "biz").string())) state.SkipWithError(h.metin().c_str());
    auto t1 = std::chrono::steady_clock::now();
    const std::string komut = "sha256sum '" + arsiv + "' >/dev/null && unzip -q -o '" + arsiv +
                              "' -d '" + (klasor / "onlar").string() + "'";
    if (std::system(komut.c_str()) != 0) state.SkipWithError("unzip/sha256sum failed");
    auto t2 = std::chrono::steady_clock::now();
    bizim += saniye(t1 - t0);
    onlarin += saniye(t2 - t1);
    state.SetIterationTime(saniye(t1 - t0));
  }
  state.counters["oran"] = onlarin > 0 ? bizim / onlarin : 0;
  state.counters["MB"] = static_cast<double>(fs::file_size(arsiv)) / 1048576.0;
  fs::remove_all(klasor);
}
BENCHMARK(BM_ZipAcVeSha256)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
