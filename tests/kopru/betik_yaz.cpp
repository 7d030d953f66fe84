// Prints the bridge script that the launcher installs into every document of its window: with
// a start address as the argument, as the window opened there runs it (inside its site check).
#include <cstdio>
#include <string>

#include "kopru/kopru.hpp"

int main(int argc, char** argv) {
  std::string betik = argc > 1 ? kopruBetigiUret(std::string(argv[1])) : kopruBetigiUret();
  std::fwrite(betik.data(), 1, betik.size(), stdout);
  return 0;
}
