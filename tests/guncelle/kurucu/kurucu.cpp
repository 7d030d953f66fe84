// Stands in for an update installer: appends its arguments, one per line, to the file named by
// VORLEK_TEST_KAYIT, followed by a line "--", and exits.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* kayit = std::getenv("VORLEK_TEST_KAYIT");
  if (!kayit || !*kayit) return 2;
  std::FILE* f = std::fopen(kayit, "ab");
  if (!f) return 3;
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fprintf(f, "--\n");
  std::fclose(f);
  return 0;
}
