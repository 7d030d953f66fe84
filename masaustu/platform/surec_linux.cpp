// Processes of the Linux edition: command line and environment, posix_spawn and fork for
// children (those tied to the launcher get PR_SET_PDEATHSIG), pipes without SIGPIPE, the PATH
// walk, and the signal handlers that remove the running marker.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/dosya.hpp"
#include "platform/kalici.hpp"
#include "platform/ortam_degiskeni.hpp"
#include "platform/surec.hpp"
#include "platform/tutamac_linux.hpp"

extern char** environ;

namespace {

Hata sistemHatasi(int kod) { return errnoHatasi(kod); }

bool calistirilabilirMi(const std::string& yol) {
  struct stat st;
  return ::stat(yol.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(yol.c_str(), X_OK) == 0;
}

}  // namespace

std::string programBul(const std::string& ad) {
  if (ad.find('/') != std::string::npos) return ad;
  const char* p = std::getenv("PATH");
  const std::string yollar = p ? p : "/usr/local/bin:/usr/bin:/bin";
  std::size_t bas = 0;
  while (bas <= yollar.size()) {
    std::size_t son = yollar.find(':', bas);
    if (son == std::string::npos) son = yollar.size();
    const std::string klasor = yollar.substr(bas, son - bas);
    bas = son + 1;
    if (klasor.empty()) continue;  // the current folder is never searched
    const std::string aday = klasor + "/" + ad;
    if (calistirilabilirMi(aday)) return aday;
  }
  return "";
}

// ---- Command line, output, environment ----

std::vector<std::string> komutSatiri(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void standartCikti(const std::string& metin) {
  std::fwrite(metin.data(), 1, metin.size(), stdout);
  std::fflush(stdout);
}

void standartHata(const std::string& metin) {
  std::fwrite(metin.data(), 1, metin.size(), stderr);
  std::fflush(stderr);
}

namespace {

std::vector<std::string>& kendiDegiskenler() {
  static std::vector<std::string> adlar;
  return adlar;
}

}  // namespace

void kendiOrtamDegiskeni(const char* ad) { kendiDegiskenler().push_back(ad); }

// ---- Signals to end ----

namespace {

// Written before the handlers can run, read by them: a plain buffer, as a signal handler may
// only make async-signal-safe calls (unlink, signal, raise).
char bitisDosyasi[4096];

void bitisSinyali(int no) {
  if (bitisDosyasi[0]) ::unlink(bitisDosyasi);
  ::signal(no, SIG_DFL);
  ::raise(no);
}

}  // namespace

void bitisteSil(const std::string& dosya) {
  if (dosya.size() >= sizeof bitisDosyasi) return;
  std::memcpy(bitisDosyasi, dosya.c_str(), dosya.size() + 1);
  // Installed at every call: a window that watched these signals in the meantime leaves them
  // at their defaults when it ends.
  struct sigaction sa {};
  sa.sa_handler = bitisSinyali;
  sigemptyset(&sa.sa_mask);
  for (int no : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(no, &sa, nullptr);
}

// ---- Child processes ----

namespace {

// The launcher's environment, without the variables it set for its web view only, with `ek`
// entries replacing those of the same name.
std::vector<std::string> ortamBirlestir(const std::vector<std::string>& ek) {
  std::vector<std::string> sonuc;
  auto ad = [](const std::string& e) { return e.substr(0, e.find('=')); };
  for (char** e = environ; e && *e; ++e) {
    std::string giris = *e;
    bool degisti = false;
    for (const std::string& x : ek) {
      if (ad(x) == ad(giris)) degisti = true;
    }
    for (const std::string& k : kendiDegiskenler()) {
      if (k == ad(giris)) degisti = true;
    }
    if (!degisti) sonuc.push_back(giris);
  }
  for (const std::string& x : ek) sonuc.push_back(x);
  return sonuc;
}

std::vector<char*> cDizisi(std::vector<std::string>& v) {
  std::vector<char*> d;
  for (std::string& s : v) d.push_back(s.data());
  d.push_back(nullptr);
  return d;
}

void grupBitti(pid_t grup);

class LinuxSurec : public Surec {
 public:
  // `grup`: the process heads a group of its own (Komut::Grup), which ends with it.
  LinuxSurec(pid_t pid, bool grup) : pid_(pid), grup_(grup) {}
  ~LinuxSurec() override = default;

  int bekle() override {
    std::unique_lock<std::mutex> k(m_);
    if (bitti_) return durum_;
    if (bekleyen_) {
      cv_.wait(k, [&] { return bitti_; });
      return durum_;
    }
    bekleyen_ = true;
    k.unlock();
    int st = 0;
    pid_t r;
    do {
      r = ::waitpid(pid_, &st, 0);
    } while (r < 0 && errno == EINTR);
    // The group's members that outlived their head (PHP's workers after a crash or a kill of
    // the server) would keep its port; they go now. Its id is still the group's while any
    // member lives, so it names no other process.
    if (grup_ && r == pid_) grupBitti(pid_);
    k.lock();
    bitti_ = true;
    durum_ = r == pid_ && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    cv_.notify_all();
    return durum_;
  }

  bool bitti() override {
    std::lock_guard<std::mutex> k(m_);
    if (bitti_) return true;
    // WNOWAIT leaves the zombie for bekle(), which reaps it and takes its status.
    siginfo_t bilgi{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &bilgi, WEXITED | WNOHANG | WNOWAIT) != 0) {
      return errno == ECHILD;
    }
    return bilgi.si_pid == pid_;
  }

  void sonlandir() override {
    std::lock_guard<std::mutex> k(m_);
    if (!bitti_) {
      if (grup_) ::kill(-pid_, SIGKILL);
      ::kill(pid_, SIGKILL);
    }
  }

  long long kimlik() const override { return pid_; }

 private:
  const pid_t pid_;
  const bool grup_;
  std::mutex m_;
  std::condition_variable cv_;
  bool bekleyen_ = false;
  bool bitti_ = false;
  int durum_ = -1;
};

// A child tied to the launcher gets PR_SET_PDEATHSIG, which fires when the thread that forked
// it ends, so every such fork happens on this one thread that lives as long as the process.
class Dogurucu {
 public:
  static Dogurucu& al() {
    static Kalici<Dogurucu> d;  // its thread runs to the end of the process
    return *d;
  }

  pid_t calistir(const std::function<pid_t()>& is) {
    std::unique_lock<std::mutex> k(m_);
    Gorev g{is, -1, false};
    kuyruk_.push_back(&g);
    cv_.notify_all();
    cv_.wait(k, [&] { return g.tamam; });
    return g.sonuc;
  }

 private:
  struct Gorev {
    std::function<pid_t()> is;
    pid_t sonuc;
    bool tamam;
  };

  friend class Kalici<Dogurucu>;
  Dogurucu() {
    std::thread([this] { dongu(); }).detach();
  }

  void dongu() {
    std::unique_lock<std::mutex> k(m_);
    for (;;) {
      cv_.wait(k, [&] { return !kuyruk_.empty(); });
      Gorev* g = kuyruk_.front();
      kuyruk_.pop_front();
      k.unlock();
      pid_t p = g->is();
      k.lock();
      g->sonuc = p;
      g->tamam = true;
      cv_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Gorev*> kuyruk_;
};

// Writes to a pipe whose reader may be gone (a child that ended without reading its input):
// that must give EPIPE, not SIGPIPE, whose default action ends the whole launcher. The signal
// is blocked for this thread only around the write, so children and other threads keep their
// dispositions, and a SIGPIPE that the write raised is taken off before the mask comes back.
ssize_t boruyaYaz(int fd, const void* veri, size_t boyut) {
  sigset_t boru, eski, bekleyen;
  sigemptyset(&boru);
  sigaddset(&boru, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &boru, &eski);
  sigemptyset(&bekleyen);
  sigpending(&bekleyen);
  // One that was already pending came from elsewhere and is left to its normal delivery.
  const bool onceden = sigismember(&bekleyen, SIGPIPE) == 1;
  const ssize_t n = ::write(fd, veri, boyut);
  const int e = errno;
  if (n < 0 && e == EPIPE && !onceden) {
    const timespec hemen{0, 0};
    sigtimedwait(&boru, nullptr, &hemen);
  }
  pthread_sigmask(SIG_SETMASK, &eski, nullptr);
  errno = e;
  return n;
}

// Ends the process group of a grouped child (Komut::Grup) when the launcher dies, however it
// dies. PR_SET_PDEATHSIG reaches only the child itself, not the children it forks (PHP's
// workers), which would live on and keep its port. The guard is a process of its own, forked
// once and never exec'd, that reads the id of the group to end from a pipe whose only writer
// is the launcher: when the launcher dies, the pipe ends, and the guard ends the group. A guard
// that ends while the launcher lives (killed from outside) is replaced at once by the task that
// waits for it, so a kill of the launcher after it still takes the group along.
class GrupBekcisi {
 public:
  static GrupBekcisi& al() {
    static Kalici<GrupBekcisi> b;
    return *b;
  }

  // Makes `grup` the group to end with the launcher, 0 for none.
  void izle(pid_t grup) {
    std::lock_guard<std::mutex> k(m_);
    izlenen_ = grup;
    // A guard that is gone (ended from outside) is replaced once.
    for (int deneme = 0; deneme < 2; ++deneme) {
      if (yaz_.al() < 0 && !baslat()) return;
      if (boruyaYaz(yaz_.al(), &grup, sizeof grup) == static_cast<ssize_t>(sizeof grup)) return;
      yaz_.kapat();
      bekci_ = 0;
    }
  }

  // Forgets `grup` when it is the one watched.
  void birak(pid_t grup) {
    {
      std::lock_guard<std::mutex> k(m_);
      if (izlenen_ != grup) return;
    }
    izle(0);
  }

 private:
  friend class Kalici<GrupBekcisi>;
  GrupBekcisi() = default;

  bool baslat() {
    int boru[2];
    if (::pipe2(boru, O_CLOEXEC) != 0) return false;
    const pid_t p = ::fork();
    if (p == 0) {
      // Only async-signal-safe calls from here on: the launcher has other threads.
      ::setpgid(0, 0);  // the terminal's Ctrl+C and a kill of the launcher's job pass it by
      for (int no : {SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(no, SIG_IGN);
      ::signal(SIGTERM, SIG_DFL);  // the launcher's handler would remove its running marker
      sigset_t hepsi;
      sigemptyset(&hepsi);
      ::sigprocmask(SIG_SETMASK, &hepsi, nullptr);
      ::dup2(boru[0], 0);
      // Holds none of the launcher's files (its single-instance lock among them).
      if (::syscall(SYS_close_range, 1U, ~0U, 0U) != 0) {
        for (int fd = 1; fd < 4096; ++fd) ::close(fd);
      }
      pid_t grup = 0, okunan = 0;
      for (;;) {
        const ssize_t n = ::read(0, &okunan, sizeof okunan);
        if (n == static_cast<ssize_t>(sizeof okunan)) {
          grup = okunan;
        } else if (!(n < 0 && errno == EINTR)) {
          break;  // the launcher is gone
        }
      }
      if (grup > 0) ::kill(-grup, SIGKILL);
      ::_exit(0);
    }
    ::close(boru[0]);
    if (p < 0) {
      ::close(boru[1]);
      return false;
    }
    yaz_ = Fd(boru[1]);
    bekci_ = p;
    std::thread([this, p] {
      int st;
      while (::waitpid(p, &st, 0) < 0 && errno == EINTR) {
      }
      yerineKoy(p);
    }).detach();
    return true;
  }

  // The guard `p` has ended while the launcher lives: a new one takes over the watched group.
  void yerineKoy(pid_t p) {
    std::lock_guard<std::mutex> k(m_);
    if (bekci_ != p) return;  // already replaced (izle found its pipe closed)
    yaz_.kapat();
    bekci_ = 0;
    if (izlenen_ <= 0 || !baslat()) return;
    (void)boruyaYaz(yaz_.al(), &izlenen_, sizeof izlenen_);
  }

  std::mutex m_;
  Fd yaz_;
  pid_t bekci_ = 0;  // the running guard's id
  pid_t izlenen_ = 0;
};

void grupBitti(pid_t grup) {
  ::kill(-grup, SIGKILL);
  GrupBekcisi::al().birak(grup);
}

// Starts the command with the given standard input and output (-1: the null device).
Hata baslatIc(const Komut& komut, int girdi, int cikti, pid_t& pid) {
  const std::string program = programBul(komut.Program);
  if (program.empty() || !calistirilabilirMi(program)) {
    return Hata(komut.Program + ": program bulunamadı");
  }
  std::vector<std::string> argStr;
  argStr.push_back(komut.Program);
  for (const std::string& a : komut.Argumanlar) argStr.push_back(a);
  std::vector<std::string> ortamStr = ortamBirlestir(komut.EkOrtam);
  std::vector<char*> argv = cDizisi(argStr);
  std::vector<char*> envp = cDizisi(ortamStr);

  Fd bos(::open("/dev/null", O_RDWR | O_CLOEXEC));
  const int g = girdi >= 0 ? girdi : bos.al();
  const int c = cikti >= 0 ? cikti : bos.al();
  const int h = komut.HataCiktiya ? c : bos.al();

  if (komut.Bagli) {
    const pid_t ebeveyn = ::getpid();
    const char* klasor = komut.Klasor.empty() ? nullptr : komut.Klasor.c_str();
    const char* yolC = program.c_str();
    const bool grup = komut.Grup;
    int hataBorusu[2];
    if (::pipe2(hataBorusu, O_CLOEXEC) != 0) return sistemHatasi(errno);
    pid = Dogurucu::al().calistir([&]() -> pid_t {
      pid_t p = ::fork();
      // Set on both sides, so that the group exists whichever runs first.
      if (p > 0 && grup) ::setpgid(p, p);
      if (p == 0) {
        // Only async-signal-safe calls from here to exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != ebeveyn) ::_exit(127);
        if (grup) ::setpgid(0, 0);
        ::dup2(g, 0);
        ::dup2(c, 1);
        ::dup2(h, 2);
        int e = 0;
        if (klasor && ::chdir(klasor) != 0) {
          e = errno;
        } else {
          ::execve(yolC, argv.data(), envp.data());
          e = errno;
        }
        ssize_t yok = ::write(hataBorusu[1], &e, sizeof e);
        (void)yok;
        ::_exit(127);
      }
      return p;
    });
    ::close(hataBorusu[1]);
    if (pid < 0) {
      ::close(hataBorusu[0]);
      return sistemHatasi(errno);
    }
    int e = 0;
    ssize_t n;
    do {
      n = ::read(hataBorusu[0], &e, sizeof e);
    } while (n < 0 && errno == EINTR);
    ::close(hataBorusu[0]);
    if (n == static_cast<ssize_t>(sizeof e)) {
      int st;
      ::waitpid(pid, &st, 0);
      return sistemHatasi(e);
    }
    if (grup) GrupBekcisi::al().izle(pid);
    return {};
  }

  posix_spawn_file_actions_t eylem;
  posix_spawn_file_actions_init(&eylem);
  posix_spawn_file_actions_adddup2(&eylem, g, 0);
  posix_spawn_file_actions_adddup2(&eylem, c, 1);
  posix_spawn_file_actions_adddup2(&eylem, h, 2);
  if (!komut.Klasor.empty()) posix_spawn_file_actions_addchdir_np(&eylem, komut.Klasor.c_str());
  int r = ::posix_spawn(&pid, program.c_str(), &eylem, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&eylem);
  if (r != 0) return sistemHatasi(r);
  return {};
}

}  // namespace

CocukSurecler cocukSurecleri(long long pid) {
  CocukSurecler sonuc;
  if (pid <= 0) return sonuc;
  // Each thread lists the children it forked; PHP's server forks from its one thread.
  const std::string kok = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = ::opendir(kok.c_str());
  if (!d) return sonuc;
  while (dirent* g = ::readdir(d)) {
    if (g->d_name[0] == '.') continue;
    std::string liste;
    if (!dosyaOku(kok + "/" + g->d_name + "/children", liste)) continue;
    std::size_t i = 0;
    while (i < liste.size()) {
      const std::size_t son = liste.find(' ', i);
      const std::string cocuk = liste.substr(i, son == std::string::npos ? son : son - i);
      i = son == std::string::npos ? liste.size() : son + 1;
      if (cocuk.empty()) continue;
      // The state is the field after the name, which ends at the last ')'.
      std::string stat;
      if (!dosyaOku("/proc/" + cocuk + "/stat", stat)) continue;
      const std::size_t p = stat.rfind(')');
      if (p == std::string::npos || p + 2 >= stat.size()) continue;
      if (stat[p + 2] == 'Z' || stat[p + 2] == 'X') {
        ++sonuc.Biten;
      } else {
        ++sonuc.Calisan;
      }
    }
  }
  ::closedir(d);
  return sonuc;
}

Hata surecBaslat(const Komut& komut, std::shared_ptr<Surec>& surec) {
  pid_t pid = -1;
  if (Hata h = baslatIc(komut, -1, -1, pid)) return h;
  surec = std::make_shared<LinuxSurec>(pid, komut.Bagli && komut.Grup);
  return {};
}

KomutSonucu komutCalistir(const Komut& komut, const std::string& girdi,
                          std::chrono::milliseconds sinir) {
  KomutSonucu sonuc;
  int girdiBorusu[2], ciktiBorusu[2];
  if (::pipe2(girdiBorusu, O_CLOEXEC) != 0) {
    sonuc.hata = sistemHatasi(errno);
    return sonuc;
  }
  Fd gOku(girdiBorusu[0]), gYaz(girdiBorusu[1]);
  if (::pipe2(ciktiBorusu, O_CLOEXEC) != 0) {
    sonuc.hata = sistemHatasi(errno);
    return sonuc;
  }
  Fd cOku(ciktiBorusu[0]), cYaz(ciktiBorusu[1]);
  pid_t pid = -1;
  if (Hata h = baslatIc(komut, gOku.al(), cYaz.al(), pid)) {
    sonuc.hata = h;
    return sonuc;
  }
  gOku.kapat();
  cYaz.kapat();
  LinuxSurec surec(pid, komut.Bagli && komut.Grup);
  ::fcntl(gYaz.al(), F_SETFL, O_NONBLOCK);
  if (girdi.empty()) gYaz.kapat();

  const bool sinirli = sinir.count() > 0;
  const auto son = std::chrono::steady_clock::now() + sinir;
  size_t yazilan = 0;
  char tampon[65536];
  bool kesildi = false;
  while (cOku.al() >= 0) {
    pollfd p[2];
    int n = 0;
    p[n++] = {cOku.al(), POLLIN, 0};
    if (gYaz.al() >= 0) p[n++] = {gYaz.al(), POLLOUT, 0};
    int bekleme = -1;
    if (sinirli) {
      auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(
          son - std::chrono::steady_clock::now());
      if (kalan.count() <= 0) {
        kesildi = true;
        break;
      }
      bekleme = static_cast<int>(kalan.count());
    }
    int r = ::poll(p, n, bekleme);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (r == 0) continue;
    if (n > 1 && (p[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = boruyaYaz(gYaz.al(), girdi.data() + yazilan, girdi.size() - yazilan);
      if (w > 0) yazilan += static_cast<size_t>(w);
      if (w < 0 && errno != EAGAIN && errno != EINTR) yazilan = girdi.size();
      if (yazilan >= girdi.size()) gYaz.kapat();
    }
    if (p[0].revents & (POLLIN | POLLERR | POLLHUP)) {
      ssize_t okunan = ::read(cOku.al(), tampon, sizeof tampon);
      if (okunan > 0) {
        sonuc.Cikti.append(tampon, static_cast<size_t>(okunan));
      } else if (okunan == 0 || (errno != EINTR && errno != EAGAIN)) {
        cOku.kapat();
      }
    }
  }
  gYaz.kapat();
  if (kesildi) {
    surec.sonlandir();
    sonuc.hata = Hata("komut zaman aşımına uğradı", kHataSureDoldu);
  }
  sonuc.Durum = surec.bekle();
  return sonuc;
}

KomutSonucu sistemKomutCiktisi(const std::string& program,
                               const std::vector<std::string>& argumanlar) {
  return komutCalistir(gizliKomut(program, argumanlar));
}
