// Fd: the owner of a file descriptor of the Linux edition, closed when it goes out of scope.
#pragma once

#include <unistd.h>

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { kapat(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.birak()) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) sifirla(o.birak());
    return *this;
  }
  // Returns the descriptor, still owned.
  int al() const { return fd_; }
  bool gecerli() const { return fd_ >= 0; }
  // Gives the descriptor up to the caller, who closes it.
  int birak() {
    const int f = fd_;
    fd_ = -1;
    return f;
  }
  // Closes the descriptor now; returns what close() returned (0 when there was none).
  int kapat() {
    int r = 0;
    if (fd_ >= 0) r = ::close(fd_);
    fd_ = -1;
    return r;
  }
  // Closes the descriptor held and takes `fd` over.
  void sifirla(int fd) {
    kapat();
    fd_ = fd;
  }

 private:
  int fd_;
};
