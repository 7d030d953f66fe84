// A small child program for the process tests: copies standard input to standard output,
// then prints its arguments (--uyu MS sleeps first) and the variables named by --ortam, and exits with --cikis N.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <chrono>

int main(int argc, char** argv) {
  int kod = 0;
  bool girdi = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cikis") == 0 && i + 1 < argc) kod = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--girdisiz") == 0) girdi = false;
    if (std::strcmp(argv[i], "--uyu") == 0 && i + 1 < argc) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[i + 1])));
    }
  }
  if (girdi) {
    char tampon[4096];
    size_t n;
    while ((n = std::fread(tampon, 1, sizeof tampon, stdin)) > 0) std::fwrite(tampon, 1, n, stdout);
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ortam") == 0 && i + 1 < argc) {
      const char* d = std::getenv(argv[++i]);
      std::printf("[%s=%s]", argv[i], d ? d : "(yok)");
    } else {
      std::printf("<%s>", argv[i]);
    }
  }
  std::fflush(stdout);
  return kod;
}
