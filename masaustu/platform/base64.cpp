// Base64 of the bytes that pages and devices exchange (standard alphabet, with padding).
#include "platform/base64.hpp"

#include <cstdint>

void base64Ekle(std::string& hedef, std::string_view veri) {
  static constexpr char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t bas = hedef.size();
  hedef.resize(bas + (veri.size() + 2) / 3 * 4);
  char* o = hedef.data() + bas;
  const auto* g = reinterpret_cast<const std::uint8_t*>(veri.data());
  const std::size_t tam = veri.size() / 3 * 3;
  for (std::size_t i = 0; i < tam; i += 3) {
    const std::uint32_t v = (std::uint32_t{g[i]} << 16) | (std::uint32_t{g[i + 1]} << 8) | g[i + 2];
    o[0] = abc[v >> 18];
    o[1] = abc[(v >> 12) & 63];
    o[2] = abc[(v >> 6) & 63];
    o[3] = abc[v & 63];
    o += 4;
  }
  if (const std::size_t kalan = veri.size() - tam; kalan > 0) {
    std::uint32_t v = std::uint32_t{g[tam]} << 16;
    if (kalan == 2) v |= std::uint32_t{g[tam + 1]} << 8;
    o[0] = abc[v >> 18];
    o[1] = abc[(v >> 12) & 63];
    o[2] = kalan == 2 ? abc[(v >> 6) & 63] : '=';
    o[3] = '=';
  }
}

std::string base64Kodla(std::string_view veri) {
  std::string s;
  base64Ekle(s, veri);
  return s;
}

Hata base64Coz(std::string_view metin, std::string& cikti) {
  cikti.clear();
  auto deger = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  auto hata = [&cikti](std::size_t konum) {
    cikti.clear();
    return Hata("geçersiz Base64 verisi (konum " + std::to_string(konum) + ")");
  };
  if (metin.size() % 4 != 0) return hata(metin.size() - metin.size() % 4);
  cikti.reserve(metin.size() / 4 * 3);
  for (std::size_t i = 0; i < metin.size(); i += 4) {
    bool son = i + 4 == metin.size();
    int d[4];
    int dolgu = 0;
    for (int j = 0; j < 4; ++j) {
      char c = metin[i + j];
      if (c == '=' && son && j >= 2) {
        d[j] = 0;
        ++dolgu;
        continue;
      }
      if (dolgu > 0) return hata(i + j);  // data after padding
      d[j] = deger(c);
      if (d[j] < 0) return hata(i + j);
    }
    std::uint32_t v = (d[0] << 18) | (d[1] << 12) | (d[2] << 6) | d[3];
    cikti += static_cast<char>(v >> 16);
    if (dolgu < 2) cikti += static_cast<char>((v >> 8) & 255);
    if (dolgu < 1) cikti += static_cast<char>(v & 255);
  }
  return Hata();
}
