// Reading ZIP archives: the central directory, stored and deflated entries (zlib raw inflate).
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hata.hpp"

// One entry of an archive's central directory.
struct ZipGirdi {
  std::string Ad;       // the name as stored, "/" separated
  uint16_t Yontem = 0;  // 0 stored, 8 deflated
  uint16_t Bayrak = 0;
  uint32_t Crc = 0;
  uint64_t SikisikBoyut = 0;
  uint64_t Boyut = 0;
  uint64_t YerelKonum = 0;  // offset of the local header
  bool Klasor = false;      // the name ends in "/"
};

// An open archive. Not thread-safe; one reader at a time.
class ZipArsiv {
 public:
  // Opens the archive at `yol` and reads its central directory.
  Hata ac(const std::string& yol);
  const std::vector<ZipGirdi>& girdiler() const { return girdiler_; }
  // Streams the content of `girdi` to `yaz` in pieces of at most 64 KiB and checks its size
  // and CRC-32 at the end; an error from `yaz` stops the read and is returned.
  Hata oku(const ZipGirdi& girdi, const std::function<Hata(std::string_view)>& yaz);

 private:
  Hata okuKonum(uint64_t konum, void* hedef, size_t boyut);
  std::ifstream dosya_;
  uint64_t boyut_ = 0;
  std::vector<ZipGirdi> girdiler_;
};

// Cleans a path lexically with separator `ayirac` ("/" is one too when it is "\"): repeated
// separators, "." and ".." resolved, no trailing separator; "." for nothing.
std::string yolTemizle(const std::string& yol, char ayirac);
// Returns the target of an entry named `ad` inside folder `hedef`, or "" when the name leads
// outside the folder (or to the folder itself), holds a NUL, or with the Windows separator
// holds ":".
std::string zipHedefi(const std::string& hedef, const std::string& ad, char ayirac);
// Unpacks every entry of the archive at `arsiv` into folder `hedef`; stops at the first
// failure, and at a name that leads outside with "zip içinde geçersiz yol".
Hata zipAc(const std::string& arsiv, const std::string& hedef);
