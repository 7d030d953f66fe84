// SHA-256 digests and random bytes from the system's cryptographic source.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Incremental SHA-256.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void ekle(const void* veri, std::size_t boyut);
  // Returns the digest as 64 lower-case hexadecimal digits; call once.
  std::string hex();

 private:
  // Fills `ozet` with the 32 bytes of the digest (the platform's side of hex).
  void bitir(unsigned char (&ozet)[32]);
  struct Ic;
  std::unique_ptr<Ic> ic_;
};
// Returns the SHA-256 digest of `veri` as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view veri);
// Fills `hedef` with bytes from the system's cryptographic source; false on failure.
[[nodiscard]] bool rastgeleBaytlar(void* hedef, std::size_t boyut);
