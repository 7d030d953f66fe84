// Writes small ZIP archives for the tests: stored or deflated entries, names taken as given.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

struct DenemeGirdi {
  std::string Ad;
  std::string Icerik;
  bool Sikistir = true;
};

inline std::string denemeZip(const std::vector<DenemeGirdi>& girdiler) {
  auto u16 = [](std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
  };
  auto u32 = [&](std::string& s, uint32_t v) {
    u16(s, v & 0xffff);
    u16(s, v >> 16);
  };
  std::string arsiv, dizin;
  for (const DenemeGirdi& g : girdiler) {
    std::string veri = g.Icerik;
    uint16_t yontem = 0;
    if (g.Sikistir && !g.Icerik.empty()) {
      z_stream z{};
      deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      veri.assign(deflateBound(&z, static_cast<uLong>(g.Icerik.size())), '\0');
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(g.Icerik.data()));
      z.avail_in = static_cast<uInt>(g.Icerik.size());
      z.next_out = reinterpret_cast<Bytef*>(veri.data());
      z.avail_out = static_cast<uInt>(veri.size());
      deflate(&z, Z_FINISH);
      veri.resize(z.total_out);
      deflateEnd(&z);
      yontem = 8;
    }
    const uint32_t crc = static_cast<uint32_t>(crc32(
        0, reinterpret_cast<const Bytef*>(g.Icerik.data()), static_cast<uInt>(g.Icerik.size())));
    const uint32_t konum = static_cast<uint32_t>(arsiv.size());
    u32(arsiv, 0x04034b50);
    u16(arsiv, 20);
    u16(arsiv, 0x0800);
    u16(arsiv, yontem);
    u32(arsiv, 0);
    u32(arsiv, crc);
    u32(arsiv, static_cast<uint32_t>(veri.size()));
    u32(arsiv, static_cast<uint32_t>(g.Icerik.size()));
    u16(arsiv, static_cast<uint32_t>(g.Ad.size()));
    u16(arsiv, 0);
    arsiv += g.Ad;
    arsiv += veri;

    u32(dizin, 0x02014b50);
    u16(dizin, 0x0314);
    u16(dizin, 20);
    u16(dizin, 0x0800);
    u16(dizin, yontem);
    u32(dizin, 0);
    u32(dizin, crc);
    u32(dizin, static_cast<uint32_t>(veri.size()));
    u32(dizin, static_cast<uint32_t>(g.Icerik.size()));
    u16(dizin, static_cast<uint32_t>(g.Ad.size()));
    u16(dizin, 0);
    u16(dizin, 0);
    u16(dizin, 0);
    u16(dizin, 0);
    u32(dizin, 0);
    u32(dizin, konum);
    dizin += g.Ad;
  }
  const uint32_t dizinKonum = static_cast<uint32_t>(arsiv.size());
  arsiv += dizin;
  u32(arsiv, 0x06054b50);
  u16(arsiv, 0);
  u16(arsiv, 0);
  u16(arsiv, static_cast<uint32_t>(girdiler.size()));
  u16(arsiv, static_cast<uint32_t>(girdiler.size()));
  u32(arsiv, static_cast<uint32_t>(dizin.size()));
  u32(arsiv, dizinKonum);
  u16(arsiv, 0);
  return arsiv;
}
