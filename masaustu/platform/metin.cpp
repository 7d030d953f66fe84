// Text helpers shared by every layer: ASCII case folding, trimming, hexadecimal digits and
// cutting UTF-8 text without splitting a character.
#include "platform/metin.hpp"

#include <algorithm>
#include <utility>

namespace {
char kucuk(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string kucukHarf(std::string s) {
  for (char& c : s) c = kucuk(c);
  return s;
}

bool buyukKucukEsit(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (kucuk(a[i]) != kucuk(b[i])) return false;
  }
  return true;
}

std::string bosluklariKirp(std::string_view s) {
  const char* bosluk = " \t\r\n\v\f";
  const std::size_t b = s.find_first_not_of(bosluk);
  if (b == std::string_view::npos) return "";
  return std::string(s.substr(b, s.find_last_not_of(bosluk) - b + 1));
}

std::string onaltilik(const void* veri, std::size_t boyut) {
  static const char* rakam = "0123456789abcdef";
  const auto* p = static_cast<const unsigned char*>(veri);
  std::string s;
  s.reserve(boyut * 2);
  for (std::size_t i = 0; i < boyut; ++i) {
    s += rakam[p[i] >> 4];
    s += rakam[p[i] & 15];
  }
  return s;
}

std::string utf8Kes(const std::string& metin, std::size_t enCok) {
  if (metin.size() <= enCok) return metin;
  std::size_t n = enCok;
  while (n > 0 && (static_cast<unsigned char>(metin[n]) & 0xC0) == 0x80) --n;
  return metin.substr(0, n);
}

std::string belirtmeHali(std::string_view ad) {
  ad = ad.substr(0, std::min(ad.find(' '), ad.size()));
  // Each vowel as its UTF-8 bytes with the suffix vowel it calls for. A capital I stands for
  // the "i" sound in the products' Latin names (TULVIK), as it does in the way they are read.
  static const std::pair<std::string_view, std::string_view> sesliler[] = {
      {"a", "ı"}, {"A", "ı"}, {"ı", "ı"}, {"e", "i"}, {"E", "i"}, {"i", "i"}, {"I", "i"},
      {"İ", "i"}, {"o", "u"}, {"O", "u"}, {"u", "u"}, {"U", "u"}, {"ö", "ü"}, {"Ö", "ü"},
      {"ü", "ü"}, {"Ü", "ü"},
  };
  std::string_view ek = "i";
  bool sonHarfSesli = false;
  for (std::size_t i = 0; i < ad.size();) {
    bool bulundu = false;
    for (const auto& [harf, sesli] : sesliler) {
      if (ad.compare(i, harf.size(), harf) == 0) {
        ek = sesli;
        i += harf.size();
        sonHarfSesli = true;
        bulundu = true;
        break;
      }
    }
    if (bulundu) continue;
    // Skips one whole UTF-8 character.
    std::size_t n = 1;
    while (i + n < ad.size() && (static_cast<unsigned char>(ad[i + n]) & 0xC0) == 0x80) ++n;
    i += n;
    sonHarfSesli = false;
  }
  std::string s(ad);
  s += '\'';
  if (sonHarfSesli) s += 'y';
  s += ek;
  return s;
}

void utf8Ekle(std::string& s, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}
