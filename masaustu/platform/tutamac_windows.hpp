// Tutamac: the owner of a kernel handle of the Windows edition, closed when it goes out of
// scope.
#pragma once

#include <windows.h>

class Tutamac {
 public:
  explicit Tutamac(HANDLE h = nullptr) : h_(h) {}
  ~Tutamac() { kapat(); }
  Tutamac(const Tutamac&) = delete;
  Tutamac& operator=(const Tutamac&) = delete;
  Tutamac(Tutamac&& o) noexcept : h_(o.birak()) {}
  Tutamac& operator=(Tutamac&& o) noexcept {
    if (this != &o) sifirla(o.birak());
    return *this;
  }
  // Returns the handle, still owned.
  HANDLE al() const { return h_; }
  // Returns false for both of the values that name no handle (null, INVALID_HANDLE_VALUE).
  bool gecerli() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  // Gives the handle up to the caller, who closes it.
  HANDLE birak() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void kapat() {
    if (gecerli()) CloseHandle(h_);
    h_ = nullptr;
  }
  // Closes the handle held and takes `h` over.
  void sifirla(HANDLE h) {
    kapat();
    h_ = h;
  }

 private:
  HANDLE h_;
};
