// SHA-256 and random bytes of the Windows edition, through BCrypt.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

#include "platform/ozet.hpp"

struct Sha256::Ic {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE ozet = nullptr;
};

Sha256::Sha256() : ic_(std::make_unique<Ic>()) {
  BCryptOpenAlgorithmProvider(&ic_->alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (ic_->alg) BCryptCreateHash(ic_->alg, &ic_->ozet, nullptr, 0, nullptr, 0, 0);
}

Sha256::~Sha256() {
  if (ic_->ozet) BCryptDestroyHash(ic_->ozet);
  if (ic_->alg) BCryptCloseAlgorithmProvider(ic_->alg, 0);
}

void Sha256::ekle(const void* veri, std::size_t boyut) {
  const unsigned char* p = static_cast<const unsigned char*>(veri);
  while (boyut > 0 && ic_->ozet) {
    const ULONG parca = static_cast<ULONG>(std::min<std::size_t>(boyut, 1u << 30));
    BCryptHashData(ic_->ozet, const_cast<PUCHAR>(p), parca, 0);
    p += parca;
    boyut -= parca;
  }
}

void Sha256::bitir(unsigned char (&ozet)[32]) {
  if (ic_->ozet) BCryptFinishHash(ic_->ozet, ozet, sizeof ozet, 0);
}

bool rastgeleBaytlar(void* hedef, std::size_t boyut) {
  return BCryptGenRandom(nullptr, static_cast<PUCHAR>(hedef), static_cast<ULONG>(boyut),
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}
