// Environment variables of the Linux edition: the C library's own, as UTF-8 bytes.
#include <cstdlib>

#include "platform/ortam_degiskeni.hpp"

std::optional<std::string> ortamDegiskeni(const char* ad) {
  const char* d = std::getenv(ad);
  if (!d) return std::nullopt;
  return std::string(d);
}

void ortamAyarla(const char* ad, const std::optional<std::string>& deger) {
  if (deger) {
    ::setenv(ad, deger->c_str(), 1);
  } else {
    ::unsetenv(ad);
  }
}
