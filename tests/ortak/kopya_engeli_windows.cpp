// The copy blocker on Windows: the target held open without leave to delete or write it.
#include <windows.h>

#include "dosya.hpp"
#include "kopya_engeli.hpp"

struct KopyaEngeli::Ic {
  HANDLE h = INVALID_HANDLE_VALUE;
};

KopyaEngeli::KopyaEngeli(const std::string& hedef, std::size_t) : ic_(std::make_unique<Ic>()) {
  ic_->h = CreateFileW(fsYol(hedef).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

KopyaEngeli::~KopyaEngeli() {
  if (ic_->h != INVALID_HANDLE_VALUE) CloseHandle(ic_->h);
}
