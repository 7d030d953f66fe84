// Stands in for an update installer: appends its arguments, one per line, to the file named by
// VORLEK_TEST_KAYIT, followed by a line "--", and exits. With VORLEK_TEST_DURUM set it first
// writes that text as its word to the launcher ("guncelleme.durum" in VORLEK_VERI) and exits
// with code 1, as an installer that failed after (or while) saying so.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* kayit = std::getenv("VORLEK_TEST_KAYIT");
  if (!kayit || !*kayit) return 2;
  std::FILE* f = std::fopen(kayit, "ab");
  if (!f) return 3;
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fprintf(f, "--\n");
  std::fclose(f);
  const char* durum = std::getenv("VORLEK_TEST_DURUM");
  const char* veri = std::getenv("VORLEK_VERI");
  if (durum && veri) {
    std::FILE* d = std::fopen((std::string(veri) + "/guncelleme.durum").c_str(), "wb");
    if (!d) return 4;
    std::fputs(durum, d);
    std::fclose(d);
    return 1;
  }
  return 0;
}
