// Prints the bridge script that the launcher installs into every document of its window.
#include <cstdio>
#include <string>

#include "kopru/kopru.hpp"

int main() {
  std::string betik = kopruBetigiUret();
  std::fwrite(betik.data(), 1, betik.size(), stdout);
  return 0;
}
