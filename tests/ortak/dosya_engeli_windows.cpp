// The file blockers on Windows: a file held open without leave to delete or write it.
#include <windows.h>

#include "platform/dosya.hpp"
#include "dosya_engeli.hpp"

struct KopyaEngeli::Ic {
  HANDLE h = INVALID_HANDLE_VALUE;
};

KopyaEngeli::KopyaEngeli(const std::string& hedef, std::size_t) : ic_(std::make_unique<Ic>()) {
  ic_->h = CreateFileW(fsYol(hedef).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

KopyaEngeli::~KopyaEngeli() {
  if (ic_->h != INVALID_HANDLE_VALUE) CloseHandle(ic_->h);
}

SilmeEngeli::SilmeEngeli(const std::string& yol) : yol_(yol) {
  HANDLE h = CreateFileW(fsYol(yol).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  tutamac_ = reinterpret_cast<std::intptr_t>(h);
  tutuyor_ = true;
}

SilmeEngeli::~SilmeEngeli() {
  if (tutamac_ != -1) CloseHandle(reinterpret_cast<HANDLE>(tutamac_));
}
