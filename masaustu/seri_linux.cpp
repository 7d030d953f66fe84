// Serial ports of the Linux edition. Serial devices are not reachable from this build yet.
#include "seri.hpp"

std::vector<SeriBilgi> seriPortlar(Hata& hata) {
  hata = Hata();
  return {};
}

Hata seriAc(const std::string&, int, int, int, const std::string&, std::shared_ptr<SeriPort>&) {
  return Hata("Seri port bu yapıda henüz açılamıyor.");
}
