// The copy blocker on Linux: a limit on the size of files the process writes.
#include <signal.h>
#include <sys/resource.h>

#include "kopya_engeli.hpp"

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
