// The file blockers on Linux: a limit on the size of files the process writes, and the
// immutable flag.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "dosya_engeli.hpp"

struct KopyaEngeli::Ic {
  rlimit eski{};
  struct sigaction eskiSinyal {};
};

KopyaEngeli::KopyaEngeli(const std::string&, std::size_t sinir) : ic_(std::make_unique<Ic>()) {
  // Past the limit a write fails with EFBIG instead of the process ending on SIGXFSZ.
  struct sigaction yoksay {};
  yoksay.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &yoksay, &ic_->eskiSinyal);
  ::getrlimit(RLIMIT_FSIZE, &ic_->eski);
  rlimit yeni = ic_->eski;
  yeni.rlim_cur = sinir;
  ::setrlimit(RLIMIT_FSIZE, &yeni);
}

KopyaEngeli::~KopyaEngeli() {
  ::setrlimit(RLIMIT_FSIZE, &ic_->eski);
  ::sigaction(SIGXFSZ, &ic_->eskiSinyal, nullptr);
}

namespace {

bool degismezYap(int fd, bool acik) {
  int bayrak = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &bayrak) != 0) return false;
  bayrak = acik ? (bayrak | FS_IMMUTABLE_FL) : (bayrak & ~FS_IMMUTABLE_FL);
  return ::ioctl(fd, FS_IOC_SETFLAGS, &bayrak) == 0;
}

}  // namespace

SilmeEngeli::SilmeEngeli(const std::string& yol) : yol_(yol) {
  const int fd = ::open(yol.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  tutamac_ = fd;
  tutuyor_ = degismezYap(fd, true);
}

SilmeEngeli::~SilmeEngeli() {
  if (tutamac_ < 0) return;
  if (tutuyor_) degismezYap(static_cast<int>(tutamac_), false);
  ::close(static_cast<int>(tutamac_));
}
