// The update installer on Linux: a ".run" file made executable for its owner.
#include <sys/stat.h>

#include <cerrno>

#include "kurulum/guncelle.hpp"
#include "platform/platform.hpp"

std::string kurucuUzantisi() { return ".run"; }

Hata kurucuHazirla(const std::string& dosya) {
  if (::chmod(dosya.c_str(), S_IRWXU) != 0) return Hata(dosya + ": " + hataNoMetni(errno));
  return {};
}
