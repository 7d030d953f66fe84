// Single instance of the Linux edition: an flock on a lock file held for the life of the
// process, and the kernel's list of locks to see another holder.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/dosya.hpp"
#include "platform/tek_ornek.hpp"

namespace {
std::string kilitDosyasi(const std::string& ad, const std::string& klasor) {
  return yol(klasor, ad + ".lock");
}
}  // namespace

TekOrnekSonucu tekOrnekAl(const std::string& ad, const std::string& klasor, std::string& neden) {
  const std::string dosya = kilitDosyasi(ad, klasor);
  // O_NOFOLLOW: a link planted in the lock file's place would lock whatever it names.
  int fd = ::open(dosya.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  int e = fd < 0 ? errno : 0;
  // A folder in the lock file's place is locked as it is (flock takes a folder too): every
  // start would otherwise count as the first, and two launchers would serve one database.
  if (fd < 0 && e == EISDIR) {
    fd = ::open(dosya.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    e = fd < 0 ? errno : 0;
  }
  if (fd < 0) {
    struct stat st {};
    if (e == ELOOP || (::lstat(dosya.c_str(), &st) == 0 && S_ISLNK(st.st_mode))) {
      neden = dosya + " kilit dosyası değil, bir sembolik bağlantı";
    } else {
      neden = dosya + " açılamadı: " + hataNoMetni(e);
    }
    return TekOrnekSonucu::Olmadi;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return TekOrnekSonucu::Baska;
    neden = dosya + " kilitlenemedi: " + hataNoMetni(e);
    return TekOrnekSonucu::Olmadi;
  }
  // The descriptor stays open, and the lock held, for the life of the process.
  return TekOrnekSonucu::Ilk;
}

// The kernel's list of locks names each holder's process and the file's device and inode; it
// is read rather than the lock tried, which a product starting at that moment would take for
// a running one.
bool tekOrnekBaskasinda(const std::string& ad, const std::string& klasor) {
  struct stat st {};
  if (::stat(kilitDosyasi(ad, klasor).c_str(), &st) != 0) return false;
  char aygit[64];
  std::snprintf(aygit, sizeof aygit, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream kilitler("/proc/locks");
  std::string satir;
  while (std::getline(kilitler, satir)) {
    std::istringstream a(satir);
    std::string sira, tur, kip, yon, pid, dosya;
    if (!(a >> sira >> tur >> kip >> yon >> pid >> dosya)) continue;
    if (tur != "FLOCK" || dosya != aygit) continue;
    if (pid != std::to_string(::getpid())) return true;
  }
  return false;
}
