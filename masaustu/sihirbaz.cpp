// The setup and service screen. Until it lands the screen cannot open.
#include "sihirbaz.hpp"

#include "ortam.hpp"

bool sihirbazAc(const std::string& kip) {
  gunluk("kurulum ekranı bu yapıda yok (%s)", kip);
  return false;
}
