// The update installer on Windows: an ".exe" file, started as it is.
#include "kurulum/guncelle.hpp"

std::string kurucuUzantisi() { return ".exe"; }

Hata kurucuHazirla(const std::string&) { return {}; }
