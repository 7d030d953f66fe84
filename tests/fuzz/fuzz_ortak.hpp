// Shared by the fuzz targets: a check that stops the run with a message, and a scratch
// folder of the process's own.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

// Stops the run (so libFuzzer saves the input) when `kosul` does not hold.
#define DENETLE(kosul, mesaj)                                                        \
  do {                                                                               \
    if (!(kosul)) {                                                                  \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", std::string(mesaj).c_str(), \
                   __FILE__, __LINE__);                                              \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)

// Returns a fresh empty folder under the system's temporary folder, named after `ad`; it is
// removed with what it holds when the process ends normally.
inline std::string fuzzKlasoru(const char* ad) {
  struct Klasorler {
    std::vector<std::filesystem::path> yollar;
    ~Klasorler() {
      std::error_code ec;
      for (const auto& y : yollar) std::filesystem::remove_all(y, ec);
    }
  };
  static Klasorler klasorler;
  std::error_code ec;
  const auto kok = std::filesystem::temp_directory_path(ec);
  std::random_device rastgele;
  for (int i = 0; i < 100; ++i) {
    auto aday = kok / (std::string("vorlek-fuzz-") + ad + "-" + std::to_string(rastgele()));
    if (std::filesystem::create_directory(aday, ec)) {
      klasorler.yollar.push_back(aday);
      return aday.string();
    }
  }
  DENETLE(false, "no scratch folder");
  return {};
}
