// Platform services of the Linux edition.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "ortam.hpp"
#include "platform.hpp"
#include "urun.hpp"

extern char** environ;

namespace {

Hata sistemHatasi(int kod) { return Hata(hataNoMetni(kod)); }

// Closes a file descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { kapat(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int al() const { return fd_; }
  int birak() {
    int f = fd_;
    fd_ = -1;
    return f;
  }
  void kapat() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

bool calistirilabilirMi(const std::string& yol) {
  struct stat st;
  return ::stat(yol.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(yol.c_str(), X_OK) == 0;
}

// Finds a bare program name on PATH; a name with a slash is returned as it is.
std::string programBul(const std::string& ad) {
  if (ad.find('/') != std::string::npos) return ad;
  const char* p = std::getenv("PATH");
  std::string yollar = p ? p : "/usr/local/bin:/usr/bin:/bin";
  size_t bas = 0;
  while (bas <= yollar.size()) {
    size_t son = yollar.find(':', bas);
    if (son == std::string::npos) son = yollar.size();
    std::string klasor = yollar.substr(bas, son - bas);
    if (klasor.empty()) klasor = ".";
    std::string aday = klasor + "/" + ad;
    if (calistirilabilirMi(aday)) return aday;
    bas = son + 1;
  }
  return "";
}

}  // namespace

// ---- Command line, output, environment ----

std::vector<std::string> komutSatiri(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void standartCikti(const std::string& metin) {
  std::fwrite(metin.data(), 1, metin.size(), stdout);
  std::fflush(stdout);
}

std::optional<std::string> ortamDegiskeni(const char* ad) {
  const char* d = std::getenv(ad);
  if (!d) return std::nullopt;
  return std::string(d);
}

void ortamAyarla(const char* ad, const std::optional<std::string>& deger) {
  if (deger) {
    ::setenv(ad, deger->c_str(), 1);
  } else {
    ::unsetenv(ad);
  }
}

// ---- Single instance, message box ----

namespace {

std::string kilitDosyasi() {
  std::string klasor;
  if (auto r = ortamDegiskeni("XDG_RUNTIME_DIR"); r && !r->empty()) {
    klasor = *r;
  } else {
    klasor = veriKlasoru();
  }
  return yol(klasor, "Vorlek-" + urun().Kod + ".lock");
}

}  // namespace

bool tekOrnek() {
  const std::string dosya = kilitDosyasi();
  int fd = ::open(dosya.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // any failure counts as the first instance
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    return e != EWOULDBLOCK;
  }
  // The descriptor stays open, and the lock held, for the life of the process.
  return true;
}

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
  static std::once_flag bir;
  std::call_once(bir, [] {
    struct sigaction sa {};
    sa.sa_handler = bitisSinyali;
    sigemptyset(&sa.sa_mask);
    for (int no : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(no, &sa, nullptr);
  });
}

// The kernel's list of locks names each holder's process and the file's device and inode; it
// is read rather than the lock tried, which a product starting at that moment would take for
// a running one.
bool baskaOrnekCalisiyor() {
  struct stat st {};
  if (::stat(kilitDosyasi().c_str(), &st) != 0) return false;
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

void mesajKutusu(const std::string& baslik, const std::string& metin) {
  std::fprintf(stderr, "%s: %s\n", baslik.c_str(), metin.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                        "%s", metin.c_str());
  gtk_window_set_title(GTK_WINDOW(d), baslik.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);
  gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
  while (gtk_events_pending()) gtk_main_iteration();
}

// ---- Folders and files ----

char yolAyraci() { return '/'; }

Hata calistirilabilirYolu(std::string& sonuc) {
  char tampon[4096];
  ssize_t n = ::readlink("/proc/self/exe", tampon, sizeof tampon - 1);
  if (n < 0) return sistemHatasi(errno);
  tampon[n] = 0;
  char* gercek = ::realpath(tampon, nullptr);
  if (!gercek) {
    sonuc.clear();  // the program folder becomes "."
    return {};
  }
  sonuc = gercek;
  std::free(gercek);
  return {};
}

std::string veriKoku() {
  if (auto x = ortamDegiskeni("XDG_DATA_HOME"); x && !x->empty()) return *x;
  std::string ev = ortamDegiskeni("HOME").value_or("");
  return yol(ev, ".local/share");
}

std::string phpYolu() {
  for (const std::string& aday :
       {yol(veriKlasoru(), "php", "php"), yol(programKlasoru(), "php", "php")}) {
    if (dosyaVar(aday)) return aday;
  }
  return programBul("php");
}

std::filesystem::path fsYol(const std::string& y) { return std::filesystem::path(y); }
std::string yolMetni(const std::filesystem::path& y) { return y.string(); }

Hata klasorOlustur(const std::string& y) {
  if (y.empty()) return {};
  std::string bircik;
  size_t bas = 0;
  while (bas <= y.size()) {
    size_t son = y.find('/', bas);
    if (son == std::string::npos) son = y.size();
    bircik = y.substr(0, son);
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

Hata dosyaYaz(const std::string& y, std::string_view veri, int mod) {
  Fd fd(::open(y.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mod));
  if (fd.al() < 0) return sistemHatasi(errno);
  size_t yazilan = 0;
  while (yazilan < veri.size()) {
    ssize_t n = ::write(fd.al(), veri.data() + yazilan, veri.size() - yazilan);
    if (n < 0) {
      if (errno == EINTR) continue;
      return sistemHatasi(errno);
    }
    yazilan += static_cast<size_t>(n);
  }
  // Whoever renames this file into place must find its bytes on disk after a power cut.
  if (::fsync(fd.al()) != 0) return sistemHatasi(errno);
  if (::close(fd.birak()) != 0) return sistemHatasi(errno);
  return {};
}

Hata yenidenAdlandir(const std::string& kaynak, const std::string& hedef) {
  if (::rename(kaynak.c_str(), hedef.c_str()) != 0) return sistemHatasi(errno);
  return {};
}

bool dosyaOku(const std::string& y, std::string& icerik) {
  Fd fd(::open(y.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.al() < 0) return false;
  std::string s;
  char tampon[65536];
  for (;;) {
    ssize_t n = ::read(fd.al(), tampon, sizeof tampon);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    s.append(tampon, static_cast<size_t>(n));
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
  Fd fd(::open(y.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (fd.al() < 0) return false;
  return ::write(fd.al(), veri.data(), veri.size()) == static_cast<ssize_t>(veri.size());
}

// ---- Local time ----

YerelZaman yerelZaman() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  YerelZaman z;
  z.Yil = tm.tm_year + 1900;
  z.Ay = tm.tm_mon + 1;
  z.Gun = tm.tm_mday;
  z.Saat = tm.tm_hour;
  z.Dakika = tm.tm_min;
  z.Saniye = tm.tm_sec;
  z.OfsetDakika = static_cast<int>(tm.tm_gmtoff / 60);
  return z;
}

// ---- Child processes ----

namespace {

// The launcher's environment with `ek` entries replacing those of the same name.
std::vector<std::string> ortamBirlestir(const std::vector<std::string>& ek) {
  std::vector<std::string> sonuc;
  auto ad = [](const std::string& e) { return e.substr(0, e.find('=')); };
  for (char** e = environ; e && *e; ++e) {
    std::string giris = *e;
    bool degisti = false;
    for (const std::string& x : ek) {
      if (ad(x) == ad(giris)) degisti = true;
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

class LinuxSurec : public Surec {
 public:
  explicit LinuxSurec(pid_t pid) : pid_(pid) {}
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
    if (!bitti_) ::kill(pid_, SIGKILL);
  }

  long long kimlik() const override { return pid_; }

 private:
  const pid_t pid_;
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
    static Dogurucu* d = new Dogurucu();  // lives to the end of the process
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
    int hataBorusu[2];
    if (::pipe2(hataBorusu, O_CLOEXEC) != 0) return sistemHatasi(errno);
    pid = Dogurucu::al().calistir([&]() -> pid_t {
      pid_t p = ::fork();
      if (p == 0) {
        // Only async-signal-safe calls from here to exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != ebeveyn) ::_exit(127);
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

Komut gizliKomut(const std::string& program, const std::vector<std::string>& argumanlar) {
  Komut k;
  k.Program = program;
  k.Argumanlar = argumanlar;
  return k;
}

Hata surecBaslat(const Komut& komut, std::shared_ptr<Surec>& surec) {
  pid_t pid = -1;
  if (Hata h = baslatIc(komut, -1, -1, pid)) return h;
  surec = std::make_shared<LinuxSurec>(pid);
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
  LinuxSurec surec(pid);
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
    sonuc.hata = Hata("komut zaman aşımına uğradı");
  }
  sonuc.Durum = surec.bekle();
  return sonuc;
}

KomutSonucu sistemKomutCiktisi(const std::string& program,
                               const std::vector<std::string>& argumanlar) {
  return komutCalistir(gizliKomut(program, argumanlar));
}

// ---- Local ports ----

namespace {
sockaddr_in geriDonus(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Binds a listener as PHP's own listener does (SO_REUSEADDR), so that a connection of the last
// run still in TIME_WAIT does not make the port look taken.
int dinleyici(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  int bir = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &bir, sizeof bir);
  sockaddr_in a = geriDonus(port);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 1) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}
}  // namespace

bool portDinlenebilir(int port) {
  int s = dinleyici(port);
  if (s < 0) return false;
  ::close(s);
  return true;
}

int sistemPortu() {
  int s = dinleyici(0);
  if (s < 0) return 0;
  sockaddr_in a{};
  socklen_t u = sizeof a;
  int port = 0;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &u) == 0) port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

bool tcpBaglan(int port, std::chrono::milliseconds sure) {
  Fd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (s.al() < 0) return false;
  sockaddr_in a = geriDonus(port);
  if (::connect(s.al(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd p{s.al(), POLLOUT, 0};
  if (::poll(&p, 1, static_cast<int>(sure.count())) != 1) return false;
  int hata = 0;
  socklen_t u = sizeof hata;
  ::getsockopt(s.al(), SOL_SOCKET, SO_ERROR, &hata, &u);
  return hata == 0;
}

// ---- Hashing, randomness ----

struct Sha256::Ic {
  EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : ic_(std::make_unique<Ic>()) {
  ic_->ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ic_->ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256() { EVP_MD_CTX_free(ic_->ctx); }

void Sha256::ekle(const void* veri, std::size_t boyut) { EVP_DigestUpdate(ic_->ctx, veri, boyut); }

std::string Sha256::hex() {
  unsigned char ozet[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_DigestFinal_ex(ic_->ctx, ozet, &n);
  static const char* h = "0123456789abcdef";
  std::string s;
  for (unsigned int i = 0; i < n; ++i) {
    s += h[ozet[i] >> 4];
    s += h[ozet[i] & 15];
  }
  return s;
}

std::string sha256Hex(std::string_view veri) {
  Sha256 s;
  s.ekle(veri.data(), veri.size());
  return s.hex();
}

void devralinmaz(std::uintptr_t soket) {
  const int fd = static_cast<int>(soket);
  const int bayrak = ::fcntl(fd, F_GETFD);
  if (bayrak >= 0) ::fcntl(fd, F_SETFD, bayrak | FD_CLOEXEC);
}

bool rastgeleBaytlar(void* hedef, std::size_t boyut) {
  return RAND_bytes(static_cast<unsigned char*>(hedef), static_cast<int>(boyut)) == 1;
}

// ---- System information ----

std::string bilgisayarAdi() {
  char ad[256] = {0};
  if (::gethostname(ad, sizeof ad - 1) != 0) return "";
  return ad;
}

std::string donanimKimligi() {
  static std::once_flag bir;
  static std::string kimlik;
  std::call_once(bir, [] {
    std::string makine, uuid;
    dosyaOku("/etc/machine-id", makine);
    dosyaOku("/sys/class/dmi/id/product_uuid", uuid);
    uuid = bosluklariKirp(uuid);
    // The kernel writes the UUID in lower case; the placeholders are compared in upper case.
    for (char& c : uuid) {
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    kimlik = kimlikHesapla("LNX-", bosluklariKirp(makine), uuid, bilgisayarAdi());
  });
  return kimlik;
}

std::string isletimAdi() {
  std::string metin, ad;
  if (dosyaOku("/etc/os-release", metin) || dosyaOku("/usr/lib/os-release", metin)) {
    size_t bas = 0;
    while (bas < metin.size()) {
      size_t son = metin.find('\n', bas);
      if (son == std::string::npos) son = metin.size();
      std::string satir = metin.substr(bas, son - bas);
      if (satir.rfind("PRETTY_NAME=", 0) == 0) {
        ad = bosluklariKirp(satir.substr(12));
        if (ad.size() >= 2 && (ad.front() == '"' || ad.front() == '\'') &&
            ad.back() == ad.front()) {
          ad = ad.substr(1, ad.size() - 2);
        }
      }
      bas = son + 1;
    }
  }
  if (ad.empty()) ad = "Linux";
  return utf8Kes(ad, 70) + " x64";
}

// ---- HTTP client ----

#include <curl/curl.h>

namespace {

// Frees an easy handle and its header list on every way out.
struct CurlIstek {
  CURL* c = nullptr;
  curl_slist* basliklar = nullptr;
  ~CurlIstek() {
    if (basliklar) curl_slist_free_all(basliklar);
    if (c) curl_easy_cleanup(c);
  }
};

struct CurlAktarim {
  CURL* c = nullptr;
  HttpYanit* yanit = nullptr;
  const HttpParca* parca = nullptr;
  bool basladi = false;     // the piece function has seen the headers
  bool durduruldu = false;  // the piece function asked to stop
};

// Fills the status and length of the final answer (after redirects) once.
void yanitBasi(CurlAktarim& a) {
  if (a.basladi) return;
  a.basladi = true;
  long kod = 0;
  curl_easy_getinfo(a.c, CURLINFO_RESPONSE_CODE, &kod);
  a.yanit->Durum = static_cast<int>(kod);
  curl_off_t uz = -1;
  curl_easy_getinfo(a.c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &uz);
  if (uz >= 0) a.yanit->Uzunluk = static_cast<long long>(uz);
}

size_t curlBaslik(char* veri, size_t boyut, size_t adet, void* kullanici) {
  auto& a = *static_cast<CurlAktarim*>(kullanici);
  std::string satir(veri, boyut * adet);
  while (!satir.empty() && (satir.back() == '\n' || satir.back() == '\r')) satir.pop_back();
  // Every answer of a redirect chain starts with its status line; keep the last one's.
  if (satir.rfind("HTTP/", 0) == 0) {
    a.yanit->Basliklar.clear();
  } else if (size_t i = satir.find(':'); i != std::string::npos) {
    std::string deger = satir.substr(i + 1);
    const size_t bas = deger.find_first_not_of(" \t");
    deger = bas == std::string::npos ? "" : deger.substr(bas);
    a.yanit->Basliklar.emplace_back(satir.substr(0, i), deger);
  }
  return boyut * adet;
}

size_t curlGovde(char* veri, size_t boyut, size_t adet, void* kullanici) {
  auto& a = *static_cast<CurlAktarim*>(kullanici);
  const size_t n = boyut * adet;
  if (!a.parca || !*a.parca) {
    a.yanit->Govde.append(veri, n);
    return n;
  }
  if (!a.basladi) {
    yanitBasi(a);
    if (!(*a.parca)(*a.yanit, std::string_view())) {
      a.durduruldu = true;
      return 0;
    }
  }
  if (!(*a.parca)(*a.yanit, std::string_view(veri, n))) {
    a.durduruldu = true;
    return 0;
  }
  return n;
}

Hata curlGonder(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca) {
  static std::once_flag hazir;
  std::call_once(hazir, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  yanit = HttpYanit{};
  CurlIstek ci;
  ci.c = curl_easy_init();
  if (!ci.c) return Hata("HTTP istemcisi başlatılamadı");
  CurlAktarim a;
  a.c = ci.c;
  a.yanit = &yanit;
  a.parca = &parca;

  CURL* c = ci.c;
  curl_easy_setopt(c, CURLOPT_URL, istek.Adres.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Like any browser the client follows redirects (the Visual C++ link is one), but never
  // from https down to plain http.
  const bool guvenli = istek.Adres.rfind("https://", 0) == 0;
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, guvenli ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(istek.Sinir.count()));
  curl_easy_setopt(c, CURLOPT_USERAGENT, (std::string("Vorlek/") + SURUM).c_str());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, curlBaslik);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &a);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, curlGovde);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &a);
  if (!istek.Govde.empty() || istek.Yontem == "POST" || istek.Yontem == "PUT") {
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(istek.Govde.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, istek.Govde.data());
  }
  // GET and POST follow from the body; a custom method word would also be sent to every
  // address of a redirect, so only other methods get one.
  if (istek.Yontem == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (istek.Yontem != "GET" && istek.Yontem != "POST") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, istek.Yontem.c_str());
  }
  // No "Expect: 100-continue" round trip for bodies.
  ci.basliklar = curl_slist_append(ci.basliklar, "Expect:");
  for (const auto& [ad, deger] : istek.Basliklar) {
    ci.basliklar = curl_slist_append(ci.basliklar, (ad + ": " + deger).c_str());
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, ci.basliklar);

  const CURLcode r = curl_easy_perform(c);
  if (r == CURLE_OK) {
    if (parca && !a.basladi) {
      yanitBasi(a);
      if (!parca(yanit, std::string_view())) return Hata("HTTP aktarımı durduruldu");
    }
    if (!a.basladi) yanitBasi(a);
    return {};
  }
  // A status that arrived stays in the answer, so callers tell a broken body from no answer.
  long kod = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &kod);
  if (!a.basladi && kod > 0) yanitBasi(a);
  if (a.durduruldu) return Hata("HTTP aktarımı durduruldu");
  return Hata(std::string("HTTP isteği başarısız: ") + curl_easy_strerror(r));
}

}  // namespace

Hata httpGonderSistem(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca) {
  return curlGonder(istek, yanit, parca);
}
