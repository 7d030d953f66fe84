// The termios2 requests of the kernel. Its <asm/termbits.h> defines a `struct termios` of its
// own that clashes with glibc's <termios.h>, so these calls live apart from the rest of the
// serial code.
#include "cihaz/seri_hiz_linux.hpp"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

int seriHizYaz(int fd, unsigned hiz) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) return errno;
  // BOTHER in both the output and the input field: the speeds are the numbers below.
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = hiz;
  t.c_ospeed = hiz;
  if (::ioctl(fd, TCSETS2, &t) != 0) return errno;
  return 0;
}

int seriHizOku(int fd, unsigned& hiz) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) return errno;
  hiz = t.c_ospeed;
  return 0;
}
