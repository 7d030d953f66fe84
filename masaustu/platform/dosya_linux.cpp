// Files and folders of the Linux edition: POSIX calls, the atomic writer's temporary file,
// flock for locks across processes, and reading small files without trusting them.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/dosya.hpp"
#include "platform/metin.hpp"
#include "platform/ortam_degiskeni.hpp"
#include "platform/ozet.hpp"
#include "platform/tutamac_linux.hpp"

namespace {

Hata sistemHatasi(int kod) { return errnoHatasi(kod); }

// Writes all of `veri`, retrying short and interrupted writes; 0 or errno.
int hepsiniYaz(int fd, std::string_view veri) {
  std::size_t yazilan = 0;
  while (yazilan < veri.size()) {
    const ssize_t n = ::write(fd, veri.data() + yazilan, veri.size() - yazilan);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    yazilan += static_cast<std::size_t>(n);
  }
  return 0;
}

// Flushes the folder that holds `dosya`, so that a rename into it survives a power cut.
void klasoruEsitle(const std::string& dosya) {
  std::string klasor = yolMetni(fsYol(dosya).parent_path());
  if (klasor.empty()) klasor = ".";
  Fd fd(::open(klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.gecerli()) ::fsync(fd.al());
}

bool mutlakMi(const std::string& y) { return !y.empty() && y.front() == '/'; }

}  // namespace

char yolAyraci() { return '/'; }

std::filesystem::path fsYol(const std::string& y) { return std::filesystem::path(y); }
std::string yolMetni(const std::filesystem::path& y) { return y.string(); }

Hata calistirilabilirYolu(std::string& sonuc) {
  char tampon[4096];
  const ssize_t n = ::readlink("/proc/self/exe", tampon, sizeof tampon - 1);
  if (n < 0) return sistemHatasi(errno);
  tampon[n] = 0;
  // A program whose file was replaced while it runs (a package upgrade) reads as its old path
  // with " (deleted)" after it; the path without it names the installed program.
  static constexpr std::string_view kSilindi = " (deleted)";
  std::string_view okunan(tampon, static_cast<std::size_t>(n));
  if (okunan.size() > kSilindi.size() && okunan.substr(okunan.size() - kSilindi.size()) == kSilindi) {
    tampon[n - kSilindi.size()] = 0;
  }
  char* gercek = ::realpath(tampon, nullptr);
  if (!gercek) {
    sonuc.clear();  // the program folder becomes "."
    return {};
  }
  sonuc = gercek;
  std::free(gercek);
  return {};
}

Hata veriKoku(std::string& kok) {
  // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
  if (auto x = ortamDegiskeni("XDG_DATA_HOME"); x && mutlakMi(*x)) {
    kok = *x;
    return {};
  }
  std::string ev = ortamDegiskeni("HOME").value_or("");
  if (!mutlakMi(ev)) {
    // The account's own record of its home folder, when the environment has none.
    ev.clear();
    long boy = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string tampon(boy > 0 ? static_cast<std::size_t>(boy) : 16384, '\0');
    passwd kayit{};
    passwd* bulunan = nullptr;
    if (::getpwuid_r(::getuid(), &kayit, tampon.data(), tampon.size(), &bulunan) == 0 && bulunan &&
        bulunan->pw_dir) {
      ev = bulunan->pw_dir;
    }
  }
  if (!mutlakMi(ev)) return Hata("kullanıcının ev klasörü bulunamadı");
  kok = yol(ev, ".local/share");
  return {};
}

Hata klasorOlustur(const std::string& y) {
  if (y.empty()) return {};
  std::size_t bas = 0;
  while (bas <= y.size()) {
    std::size_t son = y.find('/', bas);
    if (son == std::string::npos) son = y.size();
    const std::string bircik = y.substr(0, son);
    if (!bircik.empty() && bircik != ".") {
      if (::mkdir(bircik.c_str(), 0700) != 0 && errno != EEXIST) return sistemHatasi(errno);
    }
    bas = son + 1;
  }
  struct stat st;
  if (::stat(y.c_str(), &st) != 0) return sistemHatasi(errno);
  if (!S_ISDIR(st.st_mode)) return sistemHatasi(ENOTDIR);
  return {};
}

// Opens `y` for writing only when it is (or becomes) a regular file, without ever blocking: a
// FIFO planted in the data folder would otherwise hold the open until somebody reads it, and a
// device would take the bytes. Returns -1 with errno set otherwise (EINVAL for a file that is
// not a regular one).
static int duzDosyaAc(const std::string& y, int bayraklar, int mod) {
  Fd fd(::open(y.c_str(), bayraklar | O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, mod));
  if (!fd.gecerli()) return -1;
  struct stat st;
  if (::fstat(fd.al(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  const int durum = ::fcntl(fd.al(), F_GETFL);
  if (durum >= 0) ::fcntl(fd.al(), F_SETFL, durum & ~O_NONBLOCK);
  return fd.birak();
}

Hata dosyaYaz(const std::string& y, std::string_view veri, int mod) {
  // Truncated only once it is known to be a regular file.
  Fd fd(duzDosyaAc(y, 0, mod));
  if (!fd.gecerli()) return sistemHatasi(errno);
  if (::ftruncate(fd.al(), 0) != 0) return sistemHatasi(errno);
  if (int e = hepsiniYaz(fd.al(), veri)) return sistemHatasi(e);
  // Whoever renames this file into place must find its bytes on disk after a power cut.
  if (::fsync(fd.al()) != 0) return sistemHatasi(errno);
  if (fd.kapat() != 0) return sistemHatasi(errno);
  return {};
}

Hata yenidenAdlandir(const std::string& kaynak, const std::string& hedef) {
  if (::rename(kaynak.c_str(), hedef.c_str()) != 0) return sistemHatasi(errno);
  return {};
}

bool dosyaOku(const std::string& y, std::string& icerik) {
  Fd fd(::open(y.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.gecerli()) return false;
  std::string s;
  char tampon[65536];
  for (;;) {
    const ssize_t n = ::read(fd.al(), tampon, sizeof tampon);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    s.append(tampon, static_cast<std::size_t>(n));
  }
  icerik = std::move(s);
  return true;
}

bool dosyaVar(const std::string& y) {
  struct stat st;
  return ::stat(y.c_str(), &st) == 0;
}

bool dosyaSil(const std::string& y) { return ::unlink(y.c_str()) == 0; }

bool dosyayaEkle(const std::string& y, std::string_view veri) {
  Fd fd(duzDosyaAc(y, O_APPEND, 0600));
  if (!fd.gecerli()) return false;
  return ::write(fd.al(), veri.data(), veri.size()) == static_cast<ssize_t>(veri.size());
}

// ---- The atomic writer ----

AtomikDosya::~AtomikDosya() { birak(); }

void AtomikDosya::birak() {
  if (tutamac_ >= 0) ::close(static_cast<int>(tutamac_));
  tutamac_ = -1;
  if (!gecici_.empty()) ::unlink(gecici_.c_str());
  gecici_.clear();
}

Hata AtomikDosya::ac(const std::string& hedef, int mod) {
  birak();
  hedef_ = hedef;
  // A name of this writer's own; O_EXCL with O_NOFOLLOW refuses anything already there,
  // a link planted in its place included. A clash of names is tried again with new bytes.
  for (int deneme = 0; deneme < 8; ++deneme) {
    unsigned char r[8] = {};
    if (!rastgeleBaytlar(r, sizeof r)) return Hata("güvenli rastgele sayı üretilemedi");
    const std::string aday = hedef + "." + onaltilik(r, sizeof r) + ".tmp";
    const int fd = ::open(aday.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mod);
    if (fd >= 0) {
      tutamac_ = fd;
      gecici_ = aday;
      return {};
    }
    if (errno != EEXIST) return sistemHatasi(errno);
  }
  return sistemHatasi(EEXIST);
}

Hata AtomikDosya::yaz(std::string_view veri) {
  if (tutamac_ < 0) return sistemHatasi(EBADF);
  if (int e = hepsiniYaz(static_cast<int>(tutamac_), veri)) {
    birak();
    return sistemHatasi(e);
  }
  return {};
}

Hata AtomikDosya::tamamla() {
  if (tutamac_ < 0) return sistemHatasi(EBADF);
  const int fd = static_cast<int>(tutamac_);
  tutamac_ = -1;
  // The bytes reach the disk before the name does.
  int e = ::fsync(fd) != 0 ? errno : 0;
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e == 0 && ::rename(gecici_.c_str(), hedef_.c_str()) != 0) e = errno;
  if (e != 0) {
    birak();
    return sistemHatasi(e);
  }
  gecici_.clear();
  klasoruEsitle(hedef_);
  return {};
}

// ---- Locks across processes ----

DosyaKilidi::~DosyaKilidi() { birak(); }

void DosyaKilidi::birak() {
  if (tutamac_ >= 0) ::close(static_cast<int>(tutamac_));  // closing ends the flock
  tutamac_ = -1;
}

Hata DosyaKilidi::al(const std::string& y, std::chrono::milliseconds sinir) {
  birak();
  Fd fd(::open(y.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (!fd.gecerli()) {
    const int e = errno;
    // A link planted in its place: the file and what is wrong with it, not "too many links".
    if (e == ELOOP) return Hata(y + " kilit dosyası değil, bir sembolik bağlantı", e);
    return Hata(y + ": " + hataNoMetni(e), e);
  }
  const auto son = std::chrono::steady_clock::now() + sinir;
  // Tried without blocking and retried, so that a holder that hangs cannot hang this process.
  while (::flock(fd.al(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return sistemHatasi(errno);
    if (std::chrono::steady_clock::now() >= son) {
      return Hata("dosya başka bir program tarafından kullanılıyor", EWOULDBLOCK);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  tutamac_ = fd.birak();
  return {};
}

// ---- Small files ----

KucukDosyaSonucu kucukDosyaOku(const std::string& y, std::string& icerik, std::string* neden,
                               std::size_t enCok) {
  auto sonuc = [&](KucukDosyaSonucu s, const std::string& metin) {
    if (neden) *neden = metin;
    return s;
  };
  // O_NONBLOCK: opening a pipe does not wait for a writer; O_NOFOLLOW: a link is refused.
  Fd fd(::open(y.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!fd.gecerli()) {
    const int e = errno;
    if (e == ENOENT) return sonuc(KucukDosyaSonucu::Yok, "");
    if (e == ELOOP) return sonuc(KucukDosyaSonucu::Uygunsuz, "dosya bir bağlantı");
    return sonuc(KucukDosyaSonucu::Okunamadi, hataNoMetni(e));
  }
  struct stat st {};
  if (::fstat(fd.al(), &st) != 0) return sonuc(KucukDosyaSonucu::Okunamadi, hataNoMetni(errno));
  if (!S_ISREG(st.st_mode)) return sonuc(KucukDosyaSonucu::Uygunsuz, "sıradan bir dosya değil");
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > enCok) {
    return sonuc(KucukDosyaSonucu::Uygunsuz, "dosya çok büyük");
  }
  std::string s;
  char tampon[65536];
  for (;;) {
    const ssize_t n = ::read(fd.al(), tampon, sizeof tampon);
    if (n < 0) {
      if (errno == EINTR) continue;
      return sonuc(KucukDosyaSonucu::Okunamadi, hataNoMetni(errno));
    }
    if (n == 0) break;
    s.append(tampon, static_cast<std::size_t>(n));
    // A file that grows while it is read is held to the same limit.
    if (s.size() > enCok) return sonuc(KucukDosyaSonucu::Uygunsuz, "dosya çok büyük");
  }
  icerik = std::move(s);
  return sonuc(KucukDosyaSonucu::Okundu, "");
}
