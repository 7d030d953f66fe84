// SHA-256, the portable half: the digest as hexadecimal text, once for both editions.
#include "platform/ozet.hpp"

#include "platform/metin.hpp"

std::string Sha256::hex() {
  unsigned char ozet[32] = {};
  bitir(ozet);
  return onaltilik(ozet, sizeof ozet);
}

std::string sha256Hex(std::string_view veri) {
  Sha256 s;
  s.ekle(veri.data(), veri.size());
  return s.hex();
}
