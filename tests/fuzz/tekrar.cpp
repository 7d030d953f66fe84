// Replays fuzz inputs without libFuzzer: every file named on the command line, and every
// file of a folder named there, is fed once to the target. A failed check aborts, so a seed
// that brings back a fixed fault fails the test that runs this.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* veri, size_t boyut);

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> dosyalar;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    const std::filesystem::path y(argv[i]);
    if (std::filesystem::is_directory(y, ec)) {
      for (const auto& g : std::filesystem::directory_iterator(y, ec)) {
        // Every seed counts: one the system cannot read as a file (a Windows device name
        // such as "nul.zip") is a broken seed, not one to pass over.
        if (!g.is_regular_file(ec)) {
          std::fprintf(stderr, "not a regular file: %s\n", g.path().string().c_str());
          return 1;
        }
        dosyalar.push_back(g.path());
      }
      if (ec) {
        std::fprintf(stderr, "cannot list %s\n", argv[i]);
        return 1;
      }
    } else {
      dosyalar.push_back(y);
    }
  }
  std::sort(dosyalar.begin(), dosyalar.end());
  if (dosyalar.empty()) {
    std::fprintf(stderr, "no inputs to replay\n");
    return 1;
  }
  for (const auto& d : dosyalar) {
    std::ifstream f(d, std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "cannot read %s\n", d.string().c_str());
      return 1;
    }
    const std::string veri((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(veri.data()), veri.size());
  }
  std::printf("replayed %zu inputs\n", dosyalar.size());
  return 0;
}
