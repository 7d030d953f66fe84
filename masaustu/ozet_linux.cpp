// SHA-256 and random bytes of the Linux edition, through OpenSSL's libcrypto.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "ozet.hpp"

struct Sha256::Ic {
  EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : ic_(std::make_unique<Ic>()) {
  ic_->ctx = EVP_MD_CTX_new();
  if (ic_->ctx) EVP_DigestInit_ex(ic_->ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256() { EVP_MD_CTX_free(ic_->ctx); }

void Sha256::ekle(const void* veri, std::size_t boyut) {
  if (ic_->ctx) EVP_DigestUpdate(ic_->ctx, veri, boyut);
}

void Sha256::bitir(unsigned char (&ozet)[32]) {
  unsigned int n = 0;
  if (ic_->ctx) EVP_DigestFinal_ex(ic_->ctx, ozet, &n);
}

bool rastgeleBaytlar(void* hedef, std::size_t boyut) {
  return RAND_bytes(static_cast<unsigned char*>(hedef), static_cast<int>(boyut)) == 1;
}
