// Serial ports of the Linux edition: the tty devices of sysfs, opened raw through termios.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "cekirdek/ortam.hpp"
#include "cihaz/seri.hpp"
#include "cihaz/seri_hiz_linux.hpp"
#include "cihaz/terazi_hid.hpp"
#include "platform/kalici.hpp"
#include "platform/platform.hpp"

namespace fs = std::filesystem;

namespace {

Hata sistemHatasi(int no) { return Hata(hataNoMetni(no)); }

// Returns the description that the driver of the device, or of its nearest parent with a
// known driver, gives. Since Linux 6.5 a built-in port's device is a serial-base "port"
// whose real driver sits two levels up.
std::string aciklamaBul(const fs::path& aygit) {
  std::error_code e;
  fs::path p = fs::canonical(aygit, e);
  if (e) return "Seri port";
  for (int adim = 0; adim < 8 && !p.empty() && p != p.root_path(); ++adim, p = p.parent_path()) {
    fs::path surucu = fs::read_symlink(p / "driver", e);
    if (e) continue;
    std::string ad = surucu.filename().string();
    if (ad == "cdc_acm" || ad == "ch341" || ad == "pl2303" || ad == "cp210x" || ad == "ftdi_sio") {
      return "USB-seri dönüştürücü (terazi olabilir)";
    }
    if (ad == "serial8250" || ad == "8250" || ad == "serial") return "Bilgisayarın seri portu";
  }
  return "Seri port";
}

// Puts the USB vendor and product numbers of the nearest parent of `aygit` that has them (the
// USB device of a converter) into `b`; a device without a USB parent keeps none.
void usbKimligiBul(const fs::path& aygit, SeriBilgi& b) {
  std::error_code e;
  fs::path p = fs::canonical(aygit, e);
  if (e) return;
  for (int adim = 0; adim < 8 && !p.empty() && p != p.root_path(); ++adim, p = p.parent_path()) {
    std::ifstream s(p / "idVendor"), u(p / "idProduct");
    unsigned satici = 0, urun = 0;
    if (s && u && (s >> std::hex >> satici) && (u >> std::hex >> urun) && satici <= 0xFFFF &&
        urun <= 0xFFFF) {
      b.UsbSatici = static_cast<std::uint16_t>(satici);
      b.UsbUrun = static_cast<std::uint16_t>(urun);
      return;
    }
  }
}

// A built-in port slot without a UART behind it reports the type 0 ("unknown").
bool bosYuva(const fs::path& tty) {
  std::ifstream f(tty / "type");
  int tur = -1;
  return f && (f >> tur) && tur == 0;
}

// Returns whether the sysfs tty entry `tty` is a port of the list: one with a device behind
// it, other than an empty slot.
bool listelenir(const fs::path& tty) {
  std::error_code e;
  return fs::exists(tty / "device", e) && !bosYuva(tty);
}

// The folders that the port list reads: the tty class of sysfs and the device folder. They
// live to the end of the process: the watch's task may still list ports while it ends.
struct Kokler {
  std::mutex kilit;
  std::string tty = "/sys/class/tty";
  std::string dev = "/dev";
};

Kokler& koklerKaydi() {
  static Kalici<Kokler> k;
  return *k;
}

std::pair<std::string, std::string> kokler() {
  Kokler& k = koklerKaydi();
  std::lock_guard<std::mutex> kilit(k.kilit);
  return {k.tty, k.dev};
}

// Only a name that the list gives may be opened: a name from a page must reach neither
// other files nor terminals that are no serial port (the user's own pseudo-terminals, the
// virtual consoles), nor a link to a listed device made somewhere else.
bool listedeMi(const std::string& ad) {
  auto [tty, dev] = kokler();
  const std::string on = dev + "/";
  if (ad.size() <= on.size() || ad.compare(0, on.size(), on) != 0) return false;
  const std::string kisa = ad.substr(on.size());
  // A NUL would cut the name short for the system calls below.
  if (kisa.find_first_of(std::string("/\0", 2)) != std::string::npos || kisa == "." || kisa == "..")
    return false;
  return listelenir(fs::path(tty) / kisa);
}

// The watch's notice that the folders changed: it then watches the new device folder.
std::atomic<int> kokDegisti{-1};

bool hizBul(int baud, speed_t& hiz) {
  static const std::pair<int, speed_t> tablo[] = {
      {50, B50},         {75, B75},         {110, B110},        {134, B134},
      {150, B150},       {200, B200},       {300, B300},        {600, B600},
      {1200, B1200},     {1800, B1800},     {2400, B2400},      {4800, B4800},
      {9600, B9600},     {19200, B19200},   {38400, B38400},    {57600, B57600},
      {115200, B115200}, {230400, B230400}, {460800, B460800},  {500000, B500000},
      {576000, B576000}, {921600, B921600}, {1000000, B1000000}};
  for (const auto& [b, h] : tablo) {
    if (b == baud) {
      hiz = h;
      return true;
    }
  }
  return false;
}

// Owns one descriptor until it is handed on, and closes it on every other way out.
class tanimlayici {
 public:
  explicit tanimlayici(int fd) : fd_(fd) {}
  ~tanimlayici() {
    if (fd_ >= 0) ::close(fd_);
  }
  tanimlayici(const tanimlayici&) = delete;
  tanimlayici& operator=(const tanimlayici&) = delete;
  int fd() const { return fd_; }
  // Returns the descriptor, which the caller owns from now on.
  int birak() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A write that the device did not take in full within its time is a failure: the caller
// must not take the bytes as sent.
Hata yazmaSuresiDoldu(std::size_t adet, std::size_t toplam) {
  return Hata("seri port yazma süresi doldu: " + std::to_string(adet) + " / " +
              std::to_string(toplam) + " bayt gönderildi");
}

// An open tty. `Close` wakes a read or write that waits (through the event descriptor in
// their poll sets), waits until neither uses the descriptor any more and only then closes
// it, so a read never meets a number that the system has handed out again, and the device
// is free for the next opener as soon as `Close` returns.
class linuxSeri : public SeriPort {
 public:
  // Takes over the tty `fd` and the event descriptor `uyan`; `ayar` are its line settings.
  linuxSeri(int fd, int uyan, SeriAyar ayar) : fd_(fd), uyan_(uyan), ayar_(std::move(ayar)) {}
  ~linuxSeri() override {
    // Nobody holds the port any more, so nobody is inside Read or Write; a failed close of a
    // port nobody uses has nobody to tell.
    (void)birak();
    ::close(uyan_);
  }

  Hata Close() override {
    std::unique_lock<std::mutex> k(kilit_);
    if (kapali_) return Hata();
    kapali_ = true;
    // The counter stays above zero, so every poll of this port, now or later, returns at once.
    // Only a full counter could refuse the write, and a full counter wakes them as well.
    const std::uint64_t bir = 1;
    [[maybe_unused]] ssize_t yazilan = ::write(uyan_, &bir, sizeof bir);
    // Woken, Read and Write leave at once: the bound only guards against a call that hangs.
    if (!bos_.wait_for(k, std::chrono::seconds(2), [this] { return kullanan_ == 0; })) {
      // The device is let go for other openers now; the last user closes the descriptor.
      ::ioctl(fd_, TIOCNXCL);
      sonKullananKapatir_ = true;
      return Hata();
    }
    return birak();
  }

  Hata Read(std::span<std::uint8_t> tampon, std::size_t& adet) override {
    adet = 0;
    int fd = al();
    if (fd < 0) return Hata("kapalı");
    Hata hata;
    // While data streams in, a read finds bytes waiting: take them without a poll first.
    ssize_t hemen = ::read(fd, tampon.data(), tampon.size());
    if (hemen > 0) {
      adet = static_cast<std::size_t>(hemen);
      ver();
      return hata;
    }
    for (;;) {
      pollfd p[2] = {{fd, POLLIN, 0}, {uyan_, POLLIN, 0}};
      int r = ::poll(p, 2, 250);
      if (r < 0) {
        if (errno == EINTR) continue;
        hata = sistemHatasi(errno);
        break;
      }
      if (p[1].revents != 0) {
        hata = Hata("kapalı");
        break;
      }
      const short olay = p[0].revents;
      if (olay & (POLLERR | POLLNVAL)) {
        hata = Hata("aygıt bağlantısı kesildi");
        break;
      }
      if (olay & POLLIN) {
        ssize_t n = ::read(fd, tampon.data(), tampon.size());
        if (n > 0) {
          adet = static_cast<std::size_t>(n);
          break;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
          hata = sistemHatasi(errno);
          break;
        }
        if (n == 0 && (olay & POLLHUP)) {
          hata = Hata("aygıt bağlantısı kesildi");
          break;
        }
      } else if (olay & POLLHUP) {
        hata = Hata("aygıt bağlantısı kesildi");
        break;
      }
    }
    ver();
    return hata;
  }

  Hata Write(std::span<const std::uint8_t> veri, std::size_t& adet) override {
    adet = 0;
    int fd = al();
    if (fd < 0) return Hata("kapalı");
    // The kernel takes the bytes as its buffer drains onto the line, so a long write goes
    // on while the device takes them: it fails only when the device has taken nothing for
    // one second more than twice the time that the bytes still queued in the driver need.
    auto ilerleme = std::chrono::steady_clock::now();
    Hata hata;
    while (adet < veri.size()) {
      int kuyruk = 0;
      if (::ioctl(fd, TIOCOUTQ, &kuyruk) != 0 || kuyruk < 0) kuyruk = 0;
      const auto son = ilerleme + seriYazmaSuresi(static_cast<std::size_t>(kuyruk), ayar_);
      auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(
          son - std::chrono::steady_clock::now());
      if (kalan.count() <= 0) break;
      pollfd p[2] = {{fd, POLLOUT, 0}, {uyan_, POLLIN, 0}};
      // The queue drains meanwhile: its time is looked at again at least once a second.
      int r = ::poll(p, 2, static_cast<int>(std::min<long long>(kalan.count(), 1000)));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        hata = sistemHatasi(errno);
        break;
      }
      if (r == 0) continue;
      if (p[1].revents != 0) {
        hata = Hata("kapalı");
        break;
      }
      if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        hata = Hata("aygıt bağlantısı kesildi");
        break;
      }
      ssize_t n = ::write(fd, veri.data() + adet, veri.size() - adet);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        hata = sistemHatasi(errno);
        break;
      }
      adet += static_cast<std::size_t>(n);
      if (n > 0) ilerleme = std::chrono::steady_clock::now();
    }
    ver();
    if (!hata && adet < veri.size()) hata = yazmaSuresiDoldu(adet, veri.size());
    return hata;
  }

  Hata CikislariAyarla(const SeriCikislar& c) override {
    int fd = al();
    if (fd < 0) return Hata("kapalı");
    int ac = 0, kapat = 0;
    if (c.Dtr) (*c.Dtr ? ac : kapat) |= TIOCM_DTR;
    if (c.Rts) (*c.Rts ? ac : kapat) |= TIOCM_RTS;
    Hata hata;
    if ((ac != 0 && ::ioctl(fd, TIOCMBIS, &ac) != 0) ||
        (kapat != 0 && ::ioctl(fd, TIOCMBIC, &kapat) != 0)) {
      hata = hatHatasi(errno);
    }
    if (!hata && c.Brk && ::ioctl(fd, *c.Brk ? TIOCSBRK : TIOCCBRK) != 0) hata = hatHatasi(errno);
    ver();
    return hata;
  }

  Hata GirisleriOku(SeriGirisler& g) override {
    g = SeriGirisler{};
    int fd = al();
    if (fd < 0) return Hata("kapalı");
    int hatlar = 0;
    Hata hata;
    if (::ioctl(fd, TIOCMGET, &hatlar) != 0) {
      hata = hatHatasi(errno);
    } else {
      g.Cts = (hatlar & TIOCM_CTS) != 0;
      g.Dcd = (hatlar & TIOCM_CAR) != 0;
      g.Dsr = (hatlar & TIOCM_DSR) != 0;
      g.Ri = (hatlar & TIOCM_RNG) != 0;
    }
    ver();
    return hata;
  }

 private:
  // Returns the descriptor and counts one more user, or -1 once the port is closed.
  int al() {
    std::lock_guard<std::mutex> k(kilit_);
    if (kapali_ || fd_ < 0) return -1;
    ++kullanan_;
    return fd_;
  }
  void ver() {
    std::lock_guard<std::mutex> k(kilit_);
    if (--kullanan_ != 0) return;
    if (sonKullananKapatir_) {
      if (Hata h = birak()) gunluk("seri port kapatılırken hata: %v", h.metin());
    } else {
      bos_.notify_all();
    }
  }
  // Clears the exclusive hold and closes the descriptor; called with the lock held (or from
  // the destructor). The hold belongs to the tty, not to the descriptor: a pseudo-terminal
  // whose other side stays open would refuse every later opener without CAP_SYS_ADMIN.
  // A tty without modem lines (a pseudo-terminal) refuses their requests as unknown.
  static Hata hatHatasi(int no) {
    if (no == ENOTTY || no == EINVAL) return Hata("bu port sinyal hatlarını desteklemiyor");
    return sistemHatasi(no);
  }
  Hata birak() {
    if (fd_ < 0) return Hata();
    ::ioctl(fd_, TIOCNXCL);
    int r = ::close(fd_);
    int no = errno;
    fd_ = -1;  // closed even when close reports an error: it is never retried
    return r == 0 ? Hata() : sistemHatasi(no);
  }

  std::mutex kilit_;
  std::condition_variable bos_;  // kullanan_ reached 0
  int fd_;
  const int uyan_;
  const SeriAyar ayar_;
  bool kapali_ = false;
  bool sonKullananKapatir_ = false;
  int kullanan_ = 0;
};

Hata hizHatasi(int baud) { return Hata("desteklenmeyen hız: " + std::to_string(baud)); }

Hata akisHatasi() { return Hata("bu port donanım akış denetimini (RTS/CTS) desteklemiyor"); }

}  // namespace

std::vector<SeriBilgi> seriPortlariTara(const std::string& sysKoku, const std::string& devKoku) {
  std::vector<SeriBilgi> liste;
  std::error_code e;
  for (fs::directory_iterator it(sysKoku, e), son; !e && it != son; it.increment(e)) {
    const fs::path tty = it->path();
    if (!listelenir(tty)) continue;
    SeriBilgi b{devKoku + "/" + tty.filename().string(), aciklamaBul(tty / "device")};
    usbKimligiBul(tty / "device", b);
    liste.push_back(std::move(b));
  }
  std::sort(liste.begin(), liste.end(), [](const SeriBilgi& a, const SeriBilgi& b) {
    if (a.Ad.size() != b.Ad.size()) return a.Ad.size() < b.Ad.size();
    return a.Ad < b.Ad;
  });
  return liste;
}

std::vector<SeriBilgi> seriPortlar(Hata& hata) {
  hata = Hata();
  auto [tty, dev] = kokler();
  std::vector<SeriBilgi> liste = seriPortlariTara(tty, dev);
  // A device that is going has lost its node before its sysfs entry: it is gone already.
  std::erase_if(liste, [](const SeriBilgi& b) {
    std::error_code e;
    return !fs::exists(fs::symlink_status(b.Ad, e));
  });
  for (SeriBilgi& b : hidTeraziler()) liste.push_back(std::move(b));
  return liste;
}

void seriKokleriDegistir(const std::string& tty, const std::string& dev) {
  Kokler& k = koklerKaydi();
  std::lock_guard<std::mutex> kilit(k.kilit);
  k.tty = tty.empty() ? "/sys/class/tty" : tty;
  k.dev = dev.empty() ? "/dev" : dev;
  const int uyan = kokDegisti.load();
  if (uyan >= 0) {
    const std::uint64_t bir = 1;
    [[maybe_unused]] ssize_t yazilan = ::write(uyan, &bir, sizeof bir);
  }
}

bool seriIzle(std::function<void()> degisti) {
  static std::once_flag bir;
  static bool basladi = false;
  std::call_once(bir, [&] {
    const int ino = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    const int uyan = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (ino < 0 || uyan < 0) {
      if (ino >= 0) ::close(ino);
      if (uyan >= 0) ::close(uyan);
      return;
    }
    kokDegisti = uyan;
    basladi = true;
    // Device nodes come and go in the device folder itself (the kernel's devtmpfs and udev's
    // links); its subfolders (pseudo-terminals, disks by id) are not watched.
    std::thread([ino, uyan, degisti = std::move(degisti)] {
      constexpr std::uint32_t olaylar = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
      int izleme = ::inotify_add_watch(ino, kokler().second.c_str(), olaylar);
      for (;;) {
        pollfd p[2] = {{ino, POLLIN, 0}, {uyan, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
          if (errno == EINTR) continue;
          gunluk("aygıt izleme durdu: %s", hataNoMetni(errno));
          return;
        }
        if (p[1].revents & POLLIN) {
          std::uint64_t n = 0;
          [[maybe_unused]] ssize_t okunan = ::read(uyan, &n, sizeof n);
          if (izleme >= 0) ::inotify_rm_watch(ino, izleme);
          izleme = ::inotify_add_watch(ino, kokler().second.c_str(), olaylar);
        }
        // One look at the list for every batch of notices that has arrived.
        alignas(inotify_event) char tampon[4096];
        while (::read(ino, tampon, sizeof tampon) > 0) {
        }
        try {
          degisti();
        } catch (...) {
        }
      }
    }).detach();
  });
  return basladi;
}

Hata seriAc(const std::string& ad, const SeriAyar& ayar, std::shared_ptr<SeriPort>& port) {
  if (ad.rfind("USB-TERAZI-", 0) == 0) {
    if (ayar.Akis == "hardware") return akisHatasi();
    return hidTeraziAc(ad, port);
  }
  const int baud = ayar.Baud, veriBiti = ayar.VeriBiti, durBiti = ayar.DurBiti;
  const std::string& parite = ayar.Parite;
  const bool donanimAkisi = ayar.Akis == "hardware";
  if (!listedeMi(ad)) return Hata("geçersiz port");
  // 0 would hang the line up; rates outside the B-constants are set as plain numbers below.
  if (baud <= 0) return hizHatasi(baud);
  speed_t hiz = B0;
  const bool tablodan = hizBul(baud, hiz);

  tanimlayici uyan(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (uyan.fd() < 0) return sistemHatasi(errno);
  // Non-blocking so that opening does not wait for a carrier; reads wait through poll.
  tanimlayici fd(::open(ad.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.fd() < 0) return sistemHatasi(errno);
  if (!::isatty(fd.fd())) return Hata("geçersiz port");
  termios t{};
  if (::tcgetattr(fd.fd(), &t) != 0) return sistemHatasi(errno);
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  switch (veriBiti) {
    case 5:
      t.c_cflag |= CS5;
      break;
    case 6:
      t.c_cflag |= CS6;
      break;
    case 7:
      t.c_cflag |= CS7;
      break;
    default:
      t.c_cflag |= CS8;
      break;
  }
  if (parite == "odd") t.c_cflag |= PARENB | PARODD;
  if (parite == "even") t.c_cflag |= PARENB;
  if (durBiti == 2) t.c_cflag |= CSTOPB;
  if (donanimAkisi) t.c_cflag |= CRTSCTS;
  t.c_cflag |= CLOCAL | CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tablodan) {
    ::cfsetispeed(&t, hiz);
    ::cfsetospeed(&t, hiz);
  }
  if (::tcsetattr(fd.fd(), TCSANOW, &t) != 0) return sistemHatasi(errno);
  // A driver that cannot do RTS/CTS keeps the flag off without an error.
  termios sonra{};
  if (donanimAkisi && (::tcgetattr(fd.fd(), &sonra) != 0 || (sonra.c_cflag & CRTSCTS) == 0)) {
    return akisHatasi();
  }
  if (!tablodan && seriHizYaz(fd.fd(), static_cast<unsigned>(baud)) != 0) return hizHatasi(baud);
  // A driver that cannot make the rate keeps another one (often the old one, or 9600) and
  // reports that; a line more than 5 % off cannot be read, so that is a refusal.
  unsigned okunan = 0;
  if (seriHizOku(fd.fd(), okunan) == 0 && okunan != 0) {
    const long long fark = static_cast<long long>(okunan) - baud;
    if ((fark < 0 ? -fark : fark) * 100 > static_cast<long long>(baud) * 5) return hizHatasi(baud);
  }
  ::ioctl(fd.fd(), TIOCEXCL);  // no second opener, as COM ports are opened without sharing
  int hatlar = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd.fd(), TIOCMBIS, &hatlar);  // not every tty has the lines (a pseudo-terminal has none)
  ::tcflush(fd.fd(), TCIOFLUSH);
  port = std::make_shared<linuxSeri>(fd.fd(), uyan.fd(), ayar);
  fd.birak();
  uyan.birak();
  return Hata();
}
