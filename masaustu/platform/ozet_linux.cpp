// SHA-256 and random bytes of the Linux edition: GLib's checksum (GLib is loaded for the
// window anyway) and the kernel's getrandom, so that no cryptography library is loaded.
#include <glib.h>
#include <sys/random.h>

#include <cerrno>

#include "platform/ozet.hpp"

struct Sha256::Ic {
  GChecksum* ctx = nullptr;
};

Sha256::Sha256() : ic_(std::make_unique<Ic>()) { ic_->ctx = g_checksum_new(G_CHECKSUM_SHA256); }

Sha256::~Sha256() {
  if (ic_->ctx) g_checksum_free(ic_->ctx);
}

void Sha256::ekle(const void* veri, std::size_t boyut) {
  // g_checksum_update takes a signed length: feed large buffers in pieces.
  const auto* p = static_cast<const guchar*>(veri);
  while (ic_->ctx && boyut > 0) {
    const std::size_t n = boyut < (std::size_t{1} << 30) ? boyut : (std::size_t{1} << 30);
    g_checksum_update(ic_->ctx, p, static_cast<gssize>(n));
    p += n;
    boyut -= n;
  }
}

void Sha256::bitir(unsigned char (&ozet)[32]) {
  gsize n = sizeof ozet;
  if (ic_->ctx) g_checksum_get_digest(ic_->ctx, ozet, &n);
}

bool rastgeleBaytlar(void* hedef, std::size_t boyut) {
  auto* p = static_cast<unsigned char*>(hedef);
  while (boyut > 0) {
    // Reads of up to 256 bytes from the initialised pool are never cut short; longer ones
    // may be, and a signal may interrupt a read.
    const ssize_t n = getrandom(p, boyut < 256 ? boyut : 256, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    boyut -= static_cast<std::size_t>(n);
  }
  return true;
}
