// Serial ports of the Linux edition against real pseudo-terminals, and the port list over a
// sysfs tree of the test's own.
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/base64.hpp"
#include "kopru/kopru.hpp"
#include "kopru/kopru_port.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"
#include "sahte_terazi.hpp"
#include "cihaz/seri.hpp"
#include "cihaz/terazi_hid.hpp"
#include "test_ortak.hpp"
#include "cekirdek/urun.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The port list's folders for this test program: a sysfs tty class and a device folder of
// its own, whose device nodes are links to the pseudo-terminals of the tests.
class PortAgaci {
 public:
  static PortAgaci& al() {
    static PortAgaci* a = new PortAgaci();
    return *a;
  }
  // Lists a port whose device node links to `hedef`; returns its name in the list.
  std::string ekle(const std::string& hedef) {
    std::lock_guard<std::mutex> k(kilit_);
    const std::string ad = "ttyVK" + std::to_string(sayac_++);
    fs::create_directories(kok_ / "devices" / "virtual" / ad);
    fs::create_directories(kok_ / "class" / "tty" / ad);
    fs::create_directory_symlink(kok_ / "devices" / "virtual" / ad, kok_ / "class" / "tty" / ad / "device");
    fs::create_symlink(hedef, kok_ / "dev" / ad);
    return (kok_ / "dev" / ad).string();
  }
  void cikar(const std::string& ad) {
    std::lock_guard<std::mutex> k(kilit_);
    std::error_code e;
    const std::string kisa = fs::path(ad).filename().string();
    fs::remove_all(kok_ / "class" / "tty" / kisa, e);
    fs::remove_all(kok_ / "devices" / "virtual" / kisa, e);
    fs::remove(kok_ / "dev" / kisa, e);
  }
  std::string tty() const { return (kok_ / "class" / "tty").string(); }
  std::string dev() const { return (kok_ / "dev").string(); }
  void kur() { seriKokleriDegistir(tty(), dev()); }

 private:
  PortAgaci() : kok_(klasor_.yol()) {
    fs::create_directories(kok_ / "dev");
    fs::create_directories(kok_ / "class" / "tty");
    kur();
  }
  GeciciKlasor klasor_;
  fs::path kok_;
  std::mutex kilit_;
  int sayac_ = 0;
};

// One pseudo-terminal: the test talks on the master side, the launcher opens the slave
// through its entry in the test's port list.
class SahteUc {
 public:
  SahteUc() {
    EXPECT_EQ(::openpty(&ana_, &yan_, nullptr, nullptr, nullptr), 0);
    pts_ = ::ttyname(yan_);
    ad_ = PortAgaci::al().ekle(pts_);
  }
  ~SahteUc() {
    PortAgaci::al().cikar(ad_);
    anayiKapat();
    if (yan_ >= 0) ::close(yan_);
  }
  // The name in the port list.
  const std::string& ad() const { return ad_; }
  // The pseudo-terminal itself (/dev/pts/N).
  const std::string& pts() const { return pts_; }
  int yan() const { return yan_; }
  void yaz(const std::string& s) {
    ASSERT_EQ(::write(ana_, s.data(), s.size()), (ssize_t)s.size());
  }
  // Reads what the port sent, waiting at most two seconds for `adet` bytes.
  std::string oku(std::size_t adet) {
    std::string s;
    auto son = std::chrono::steady_clock::now() + 2s;
    while (s.size() < adet && std::chrono::steady_clock::now() < son) {
      pollfd p{ana_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char b[256];
      ssize_t n = ::read(ana_, b, sizeof b);
      if (n > 0) s.append(b, n);
    }
    return s;
  }
  void anayiKapat() {
    if (ana_ >= 0) ::close(ana_);
    ana_ = -1;
  }
  // Drops our own slave descriptor so that the port's is the only one left.
  void yaniKapat() {
    if (yan_ >= 0) ::close(yan_);
    yan_ = -1;
  }

 private:
  int ana_ = -1, yan_ = -1;
  std::string pts_, ad_;
};

std::string okuPort(SeriPort& port, std::size_t adet) {
  std::string s;
  std::uint8_t tampon[64];
  for (int i = 0; i < 20 && s.size() < adet; ++i) {
    std::size_t n = 0;
    if (port.Read(tampon, n)) break;
    s.append(reinterpret_cast<char*>(tampon), n);
  }
  return s;
}

TEST(LinuxSeri, SahteUcIleYazmaOkumaVeHatAyarlari) {
  SahteUc uc;
  std::shared_ptr<SeriPort> port;
  ASSERT_FALSE(seriAc(uc.ad(), 2400, 7, 2, "even", port)) << uc.ad();
  ASSERT_TRUE(port);

  termios t{};
  ASSERT_EQ(::tcgetattr(uc.yan(), &t), 0);
  // A pseudo-terminal keeps 8 data bits and no parity whatever it is asked; the rest shows.
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B2400));

  const std::string ikili("A\r\n\x00\xff\x11\x13", 7);
  std::size_t adet = 0;
  EXPECT_FALSE(port->Write(std::span<const std::uint8_t>(
                               reinterpret_cast<const std::uint8_t*>(ikili.data()), ikili.size()),
                           adet));
  EXPECT_EQ(adet, ikili.size());
  EXPECT_EQ(uc.oku(ikili.size()), ikili);

  uc.yaz(ikili);
  EXPECT_EQ(okuPort(*port, ikili.size()), ikili);

  // A close from another task ends a read that waits for data.
  auto okuma = std::async(std::launch::async, [&] {
    std::uint8_t b[8];
    std::size_t n = 0;
    return port->Read(b, n).metin();
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(port->Close());
  ASSERT_EQ(okuma.wait_for(15s), std::future_status::ready);
  EXPECT_EQ(okuma.get(), "kapalı");
  EXPECT_FALSE(port->Close());
  std::uint8_t b[8];
  std::size_t n = 1;
  EXPECT_EQ(port->Read(b, n).metin(), "kapalı");
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(port->Write(std::span<const std::uint8_t>(b, 1), n).metin(), "kapalı");
}

TEST(LinuxSeri, AdVeAyarReddi) {
  struct Durum {
    std::string ad;
    int baud;
    const char* hata;  // nullptr: any error text
  };
  const Durum tablo[] = {
      {"COM3", 9600, "geçersiz port"},
      {"/etc/passwd", 9600, "geçersiz port"},
      {"/dev/../etc/passwd", 9600, "geçersiz port"},
      {"/dev/null", 9600, "geçersiz port"},
      {"/dev/tty1", 9600, "geçersiz port"},
      {"/dev/console", 9600, "geçersiz port"},
      {"/dev/ptmx", 9600, "geçersiz port"},
      {"/dev/pts/", 9600, "geçersiz port"},
      {"/dev/pts/1x", 9600, "geçersiz port"},
      {"/dev/pts/999999", 9600, "geçersiz port"},
      {"", 9600, "geçersiz port"},
  };
  for (const Durum& d : tablo) {
    std::shared_ptr<SeriPort> port;
    Hata h = seriAc(d.ad, d.baud, 8, 1, "none", port);
    EXPECT_TRUE(h) << d.ad;
    EXPECT_FALSE(port) << d.ad;
    if (d.hata) {
      EXPECT_EQ(h.metin(), d.hata) << d.ad;
    }
  }
  SahteUc uc;
  for (int baud : {0, -1}) {
    std::shared_ptr<SeriPort> port;
    EXPECT_EQ(seriAc(uc.ad(), baud, 8, 1, "none", port).metin(),
              "desteklenmeyen hız: " + std::to_string(baud));
    EXPECT_FALSE(port);
  }
}

TEST(LinuxSeri, YalnizcaListedekiAdlarAcilir) {
  SahteUc listede;
  ASSERT_NE(listede.ad(), listede.pts());
  int ana = -1, yan = -1;
  ASSERT_EQ(::openpty(&ana, &yan, nullptr, nullptr, nullptr), 0);
  const std::string disarida = ::ttyname(yan);  // a terminal that no list gives
  GeciciKlasor baska;
  const std::string bagAdi = (fs::path(baska.yol()) / "ttyVK0").string();
  const std::string ptsBagi = (fs::path(baska.yol()) / "pts").string();
  fs::create_symlink(listede.ad(), bagAdi);  // a link to a listed port, made elsewhere
  fs::create_symlink(listede.pts(), ptsBagi);
  const std::string kisa = fs::path(listede.ad()).filename().string();
  const std::string dolambacli = PortAgaci::al().dev() + "/../dev/" + kisa;
  const std::string sonEkli = listede.ad() + "/";
  const std::string nulEkli = listede.ad() + std::string("\0x", 2);
  const std::string nokta = PortAgaci::al().dev() + "/.";

  auto ac = [](const std::string& ad) {
    std::shared_ptr<SeriPort> port;
    Hata h = seriAc(ad, 9600, 8, 1, "none", port);
    if (port) EXPECT_FALSE(port->Close());
    return h ? h.metin() : std::string("açıldı");
  };
  // With the system's own folders a pseudo-terminal is no port, and the test's names are
  // not listed.
  seriKokleriDegistir("", "");
  for (const std::string& ad : {disarida, listede.pts(), listede.ad()}) {
    EXPECT_EQ(ac(ad), "geçersiz port") << ad;
  }
  Hata yok;
  for (const SeriBilgi& b : seriPortlar(yok)) EXPECT_EQ(b.Ad.rfind("/dev/pts/", 0), std::string::npos);

  PortAgaci::al().kur();
  for (const std::string& ad :
       {disarida, listede.pts(), bagAdi, ptsBagi, dolambacli, sonEkli, nulEkli, nokta}) {
    EXPECT_EQ(ac(ad), "geçersiz port") << ad;
  }
  EXPECT_EQ(ac(listede.ad()), "açıldı");
  bool listelendi = false;
  for (const SeriBilgi& b : seriPortlar(yok)) listelendi |= b.Ad == listede.ad();
  EXPECT_TRUE(listelendi);
  // A port that left the list is refused by the same name.
  PortAgaci::al().cikar(listede.ad());
  EXPECT_EQ(ac(listede.ad()), "geçersiz port");
  ::close(ana);
  ::close(yan);
}

// The kernel's termios2, which tells the speeds as numbers (its own header cannot be included
// beside <termios.h>); TCGETS2 of <sys/ioctl.h> names it.
struct termios2 {
  tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
  cc_t c_line;
  cc_t c_cc[19];
  speed_t c_ispeed, c_ospeed;
};

TEST(LinuxSeri, HizSayiOlarakAyarlanir) {
  // Rates of the B-constant table and rates that only a number can give.
  for (int baud :
       {1200, 9600, 115200, 1000000, 14400, 28800, 56000, 128000, 250000, 12345, 3000000}) {
    SahteUc uc;
    std::shared_ptr<SeriPort> port;
    ASSERT_FALSE(seriAc(uc.ad(), baud, 8, 2, "none", port)) << baud;
    termios2 t2{};
    ASSERT_EQ(::ioctl(uc.yan(), TCGETS2, &t2), 0);
    EXPECT_EQ(t2.c_ospeed, static_cast<speed_t>(baud));
    EXPECT_EQ(t2.c_ispeed, static_cast<speed_t>(baud));
    // Setting the speed keeps the raw line that was set with it.
    termios t{};
    ASSERT_EQ(::tcgetattr(uc.yan(), &t), 0);
    EXPECT_TRUE(t.c_cflag & CSTOPB) << baud;
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG)) << baud;
    EXPECT_FALSE(t.c_iflag & (IXON | ICRNL)) << baud;
  }
}

// Returns how many descriptors of this process refer to the file `ad`.
int acikTanimlayicilar(const std::string& ad) {
  int adet = 0;
  std::error_code e;
  for (fs::directory_iterator it("/proc/self/fd", e), son; !e && it != son; it.increment(e)) {
    std::error_code e2;
    if (fs::read_symlink(it->path(), e2) == ad) ++adet;
  }
  return adet;
}

// Opens `ad` as an ordinary user would, in a child without CAP_SYS_ADMIN (which lets root past
// an exclusive tty); returns 0 or the errno of the refusal.
int yetkisizAc(const std::string& ad) {
  pid_t cocuk = ::fork();
  if (cocuk == 0) {
    __user_cap_header_struct baslik{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct yetki[2]{};
    if (::syscall(SYS_capget, &baslik, yetki) != 0) ::_exit(200);
    yetki[CAP_SYS_ADMIN / 32].effective &= ~(1u << (CAP_SYS_ADMIN % 32));
    if (::syscall(SYS_capset, &baslik, yetki) != 0) ::_exit(201);
    int fd = ::open(ad.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ::_exit(fd < 0 ? errno : 0);
  }
  int durum = 0;
  if (cocuk < 0 || ::waitpid(cocuk, &durum, 0) != cocuk || !WIFEXITED(durum)) return -1;
  return WEXITSTATUS(durum);
}

TEST(LinuxSeri, KapatmaBekleyenleriBitirirVeAygitiHemenBirakir) {
  SahteUc uc;
  uc.yaniKapat();  // the port's descriptor is then the only one on the device
  std::shared_ptr<SeriPort> port;
  ASSERT_FALSE(seriAc(uc.ad(), 9600, 8, 1, "none", port));
  EXPECT_EQ(acikTanimlayicilar(uc.pts()), 1);
  EXPECT_EQ(yetkisizAc(uc.pts()), EBUSY);  // held exclusively while open

  // A read that waits for data and a write that waits for room (nobody reads the other side).
  auto okuma = std::async(std::launch::async, [&] {
    std::uint8_t b[8];
    std::size_t n = 0;
    return port->Read(b, n).metin();
  });
  const std::string cok(1 << 20, 'x');
  auto yazma = std::async(std::launch::async, [&] {
    std::size_t n = 0;
    Hata h = port->Write(std::span<const std::uint8_t>(
                             reinterpret_cast<const std::uint8_t*>(cok.data()), cok.size()),
                         n);
    return std::make_pair(h.metin(), n);
  });
  std::this_thread::sleep_for(150ms);

  const auto bas = std::chrono::steady_clock::now();
  EXPECT_FALSE(port->Close());
  EXPECT_LT(std::chrono::steady_clock::now() - bas, 500ms);
  const bool bitti = okuma.wait_for(500ms) == std::future_status::ready &&
                     yazma.wait_for(500ms) == std::future_status::ready;
  if (!bitti) uc.anayiKapat();  // a hang-up ends them, so the test fails instead of hanging
  ASSERT_TRUE(bitti);
  EXPECT_EQ(okuma.get(), "kapalı");
  auto [yazmaHatasi, yazilan] = yazma.get();
  EXPECT_EQ(yazmaHatasi, "kapalı");
  EXPECT_LT(yazilan, cok.size());

  // Released as Close returns: no descriptor left, and the next opener gets the device.
  EXPECT_EQ(acikTanimlayicilar(uc.pts()), 0);
  EXPECT_EQ(yetkisizAc(uc.pts()), 0);
  std::shared_ptr<SeriPort> ikinci;
  EXPECT_FALSE(seriAc(uc.ad(), 9600, 8, 1, "none", ikinci));
  ASSERT_TRUE(ikinci);
  EXPECT_FALSE(ikinci->Close());

  // The number of the closed descriptor goes to the next file; the old port never closes it.
  int baska = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(baska, 0);
  EXPECT_FALSE(port->Close());
  port.reset();
  ikinci.reset();
  EXPECT_NE(::fcntl(baska, F_GETFD), -1);
  ::close(baska);
}

// Builds a sysfs tree: class/tty entries linking to devices with drivers at various levels.
class SysAgaci {
 public:
  SysAgaci() : kok_(klasor_.yol()) {}
  // Adds an entry `tty` whose device is `aygit` (relative to devices/), with `surucu` set on
  // the device `surucuAdim` levels above it (0: the device itself; -1: no driver at all).
  void ekle(const std::string& tty, const std::string& aygit, const std::string& surucu,
            int surucuAdim, int tur = -1) {
    fs::path a = kok_ / "devices" / aygit;
    fs::create_directories(a);
    fs::path s = a;
    for (int i = 0; i < surucuAdim; ++i) s = s.parent_path();
    if (surucuAdim >= 0) {
      fs::create_directories(kok_ / "drivers" / surucu);
      fs::create_directory_symlink(kok_ / "drivers" / surucu, s / "driver");
    }
    fs::path t = kok_ / "class" / "tty" / tty;
    fs::create_directories(t);
    fs::create_directory_symlink(a, t / "device");
    if (tur >= 0) std::ofstream(t / "type") << tur << "\n";
  }
  void aygitsiz(const std::string& tty) { fs::create_directories(kok_ / "class" / "tty" / tty); }
  // Gives the device `aygit` (relative to devices/) the USB numbers of a USB device.
  void usb(const std::string& aygit, const std::string& satici, const std::string& urun) {
    std::ofstream(kok_ / "devices" / aygit / "idVendor") << satici << "\n";
    std::ofstream(kok_ / "devices" / aygit / "idProduct") << urun << "\n";
  }
  std::string tty() const { return (kok_ / "class" / "tty").string(); }

 private:
  GeciciKlasor klasor_;
  fs::path kok_;
};

TEST(LinuxSeri, TerazilerListeninSonundaVeAyniAcilisla) {
  SahteUc uc;
  auto kaynak = std::make_shared<SahteKaynak>();
  HidArkaUcGeriAl geriAl;
  hidArkaUcDegistir({[] { return std::vector<hidAygit>{{"/dev/hidraw3", "USB terazi — Tartı", 8}}; },
                     [kaynak](const hidAygit&, std::shared_ptr<hidOkuyucu>& o) {
                       o = kaynak;
                       return Hata();
                     }});
  Hata yok;
  std::vector<SeriBilgi> liste = seriPortlar(yok);
  ASSERT_GE(liste.size(), 2u);
  EXPECT_EQ(liste.back().Ad, "USB-TERAZI-1");
  EXPECT_EQ(liste.back().Aciklama, "USB terazi — Tartı");
  EXPECT_EQ(liste.end()[-2].Ad.rfind(PortAgaci::al().dev(), 0), 0u);
  // The line settings do not matter to a scale.
  std::shared_ptr<SeriPort> port;
  ASSERT_FALSE(seriAc("USB-TERAZI-1", 0, 9, 3, "mark", port));
  kaynak->ver({3, 4, 3, 0, 2, 0});
  std::uint8_t b[32];
  std::size_t n = 0;
  EXPECT_FALSE(port->Read(b, n));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), n), "ST,GS,+    2.000kg\r\n");
  EXPECT_FALSE(port->Close());
  EXPECT_EQ(seriAc("usb-terazi-1", 9600, 8, 1, "none", port).metin(), "geçersiz port");
}

TEST(LinuxSeri, PortListesiSurucudenAciklama) {
  SysAgaci agac;
  agac.ekle("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio", 1);
  agac.ekle("ttyACM10", "usb1/1-2/1-2:1.0/tty/ttyACM10", "cdc_acm", 2);
  agac.ekle("ttyS0", "pnp0/00:00/00:00:0/00:00:0.0", "serial", 2, 4);       // serial-base between
  agac.ekle("ttyS1", "platform/serial8250/tty/ttyS1", "serial8250", 2, 0);  // empty slot
  agac.ekle("ttyS2", "platform/serial8250b/tty/ttyS2", "serial8250", 2, 4);
  agac.ekle("ttyX9", "virtual/bilinmez/ttyX9", "bilinmez_surucu", 0);
  agac.ekle("ttyCH0", "usb1/1-3/1-3:1.0/ttyCH0", "ch341", 1);
  agac.aygitsiz("tty0");
  agac.aygitsiz("ptmx");

  std::vector<std::pair<std::string, std::string>> liste;
  for (const SeriBilgi& b : seriPortlariTara(agac.tty(), "/dev")) liste.push_back({b.Ad, b.Aciklama});
  const std::string usb = "USB-seri dönüştürücü (terazi olabilir)";
  const std::string yerlesik = "Bilgisayarın seri portu";
  std::vector<std::pair<std::string, std::string>> beklenen = {
      {"/dev/ttyS0", yerlesik}, {"/dev/ttyS2", yerlesik}, {"/dev/ttyX9", "Seri port"},
      {"/dev/ttyCH0", usb},     {"/dev/ttyUSB0", usb},    {"/dev/ttyACM10", usb},
  };
  EXPECT_EQ(liste, beklenen);
  EXPECT_TRUE(seriPortlariTara(agac.tty() + "/yok", "/dev").empty());
}

TEST(LinuxSeri, UsbNumaralariUsbUstAygitindan) {
  SysAgaci agac;
  agac.ekle("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio", 1);
  agac.ekle("ttyACM0", "usb1/1-2/1-2:1.0/tty/ttyACM0", "cdc_acm", 2);
  agac.ekle("ttyS0", "pnp0/00:00/00:00:0/00:00:0.0", "serial", 2, 4);
  agac.usb("usb1/1-1", "0403", "6001");
  agac.usb("usb1/1-2", "2341", "0043");
  agac.usb("usb1", "1d6b", "0002");  // the root hub above them is not the device
  struct Beklenen {
    int satici, urun;
  };
  std::map<std::string, Beklenen> bulunan;
  for (const SeriBilgi& b : seriPortlariTara(agac.tty(), "/dev")) {
    bulunan[b.Ad] = {b.UsbSatici ? *b.UsbSatici : -1, b.UsbUrun ? *b.UsbUrun : -1};
  }
  ASSERT_EQ(bulunan.size(), 3u);
  EXPECT_EQ(bulunan["/dev/ttyUSB0"].satici, 0x0403);
  EXPECT_EQ(bulunan["/dev/ttyUSB0"].urun, 0x6001);
  EXPECT_EQ(bulunan["/dev/ttyACM0"].satici, 0x2341);
  EXPECT_EQ(bulunan["/dev/ttyACM0"].urun, 0x0043);
  EXPECT_EQ(bulunan["/dev/ttyS0"].satici, -1);
  EXPECT_EQ(bulunan["/dev/ttyS0"].urun, -1);
}

// RTS/CTS reaches the line settings; a pseudo-terminal keeps the flag as a UART would, but has
// no modem lines: their requests are refused with the reason, and a break is taken.
TEST(LinuxSeri, DonanimAkisiVeSinyallerSahteUcta) {
  struct Durum {
    const char* akis;
    bool crtscts;
  };
  for (const Durum& d : {Durum{"none", false}, Durum{"hardware", true}}) {
    SahteUc uc;
    std::shared_ptr<SeriPort> port;
    ASSERT_FALSE(seriAc(uc.ad(), SeriAyar{9600, 8, 1, "none", d.akis}, port)) << d.akis;
    termios t{};
    ASSERT_EQ(::tcgetattr(uc.yan(), &t), 0);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, d.crtscts) << d.akis;

    SeriCikislar dtr;
    dtr.Dtr = true;
    EXPECT_EQ(port->CikislariAyarla(dtr).metin(), "bu port sinyal hatlarını desteklemiyor");
    SeriGirisler g;
    EXPECT_EQ(port->GirisleriOku(g).metin(), "bu port sinyal hatlarını desteklemiyor");
    SeriCikislar brk;
    brk.Brk = true;
    EXPECT_FALSE(port->CikislariAyarla(brk));
    brk.Brk = false;
    EXPECT_FALSE(port->CikislariAyarla(brk));
    EXPECT_FALSE(port->CikislariAyarla(SeriCikislar{}));  // nothing named, nothing to do
    uc.yaz("ok");
    EXPECT_EQ(okuPort(*port, 2), "ok");
    EXPECT_FALSE(port->Close());
    EXPECT_EQ(port->CikislariAyarla(brk).metin(), "kapalı");
  }
  // A scale has no lines to hand the flow to.
  std::shared_ptr<SeriPort> port;
  EXPECT_EQ(seriAc("USB-TERAZI-1", SeriAyar{9600, 8, 1, "none", "hardware"}, port).metin(),
            "bu port donanım akış denetimini (RTS/CTS) desteklemiyor");
  EXPECT_FALSE(port);
}

// The whole way from the page message to the pseudo-terminal and back.
class SeriSayfaTesti : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    VeriKlasoruTesti::SetUp();
    EXPECT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
    betikCalistiriciAyarla([this](const std::string& betik) {
      static const std::string on = "window.__vorlekAl && window.__vorlekAl(";
      std::lock_guard<std::mutex> k(kilit_);
      gelen_.push_back(
          nlohmann::json::parse(betik.substr(on.size(), betik.size() - on.size() - 1)));
      cv_.notify_all();
    });
  }
  void TearDown() override {
    betikCalistiriciAyarla(nullptr);
    seriHepsiniKapat();
  }
  nlohmann::json bekle(const std::function<bool(const nlohmann::json&)>& uyan) {
    std::unique_lock<std::mutex> k(kilit_);
    nlohmann::json bulunan;
    cv_.wait_for(k, 5s, [&] {
      for (const auto& j : gelen_) {
        if (uyan(j)) {
          bulunan = j;
          return true;
        }
      }
      return false;
    });
    return bulunan;
  }
  void gonder(const nlohmann::json& m) {
    sayfaIletisi(m.dump(), "http://127.0.0.1:47811/", "http://127.0.0.1:47811/", {});
  }
  std::mutex kilit_;
  std::condition_variable cv_;
  std::vector<nlohmann::json> gelen_;
};

TEST_F(SeriSayfaTesti, SahteUcSayfayaBaglanirVeKopar) {
  SahteUc uc;
  gonder({{"t", "seri.ac"}, {"n", 1}, {"port", uc.ad()}, {"baud", 115200}});
  nlohmann::json y = bekle([](const auto& j) { return j.value("n", 0) == 1; });
  ASSERT_TRUE(y.value("ok", false)) << y.dump();
  long long k = y["veri"];

  gonder({{"t", "seri.yaz"}, {"n", 2}, {"k", k}, {"b64", base64Kodla("P\r\n")}});
  EXPECT_TRUE(bekle([](const auto& j) { return j.value("n", 0) == 2; }).value("ok", false));
  EXPECT_EQ(uc.oku(3), "P\r\n");

  uc.yaz("12.345 kg\r\n");
  std::string toplam;
  auto son = std::chrono::steady_clock::now() + 5s;
  while (toplam.size() < 11 && std::chrono::steady_clock::now() < son) {
    std::this_thread::sleep_for(20ms);
    std::lock_guard<std::mutex> kl(kilit_);
    toplam.clear();
    for (const auto& j : gelen_) {
      if (j.value("olay", "") != "seri.veri") continue;
      std::string parca;
      EXPECT_FALSE(base64Coz(j["b64"].get<std::string>(), parca));
      toplam += parca;
    }
  }
  EXPECT_EQ(toplam, "12.345 kg\r\n");

  // The device goes away: one "seri.kopma", one log line.
  uc.yaniKapat();
  uc.anayiKapat();
  nlohmann::json kopma = bekle([](const auto& j) { return j.value("olay", "") == "seri.kopma"; });
  EXPECT_EQ(kopma, (nlohmann::json{{"k", k}, {"olay", "seri.kopma"}}));
  std::string g;
  dosyaOku(gunlukDosyasi(), g);
  EXPECT_NE(g.find("seri port açıldı " + uc.ad()), std::string::npos);
  std::size_t ilk = g.find("seri port koptu: ");
  EXPECT_NE(ilk, std::string::npos);
  EXPECT_EQ(g.find("seri port koptu", ilk + 1), std::string::npos);
  EXPECT_EQ(urun().Kod, "orbeno");
}

TEST_F(SeriSayfaTesti, CihazinAlmadigiYazmaBasariSayilmaz) {
  SahteUc uc;  // nobody reads the other side: the terminal's buffer fills up
  gonder({{"t", "seri.ac"}, {"n", 1}, {"port", uc.ad()}});
  nlohmann::json y = bekle([](const auto& j) { return j.value("n", 0) == 1; });
  ASSERT_TRUE(y.value("ok", false)) << y.dump();
  const auto bas = std::chrono::steady_clock::now();
  gonder({{"t", "seri.yaz"}, {"n", 2}, {"k", y["veri"]}, {"b64", base64Kodla(std::string(1 << 20, 'x'))}});
  y = bekle([](const auto& j) { return j.value("n", 0) == 2; });
  const auto gecen = std::chrono::steady_clock::now() - bas;
  EXPECT_FALSE(y.value("ok", true)) << y.dump();
  EXPECT_EQ(y.value("hata", "").rfind("seri port yazma süresi doldu: ", 0), 0u) << y.dump();
  EXPECT_NE(y.value("hata", "").find(" / 1048576 bayt gönderildi"), std::string::npos) << y.dump();
  EXPECT_GT(gecen, 900ms);  // the one second that a write may take
}

TEST_F(SeriSayfaTesti, KapatilanPortAyniAnHizDegistirilerekAcilir) {
  SahteUc uc;
  uc.yaniKapat();
  gonder({{"t", "seri.ac"}, {"n", 1}, {"port", uc.ad()}, {"baud", 9600}});
  nlohmann::json y = bekle([](const auto& j) { return j.value("n", 0) == 1; });
  ASSERT_TRUE(y.value("ok", false)) << y.dump();
  long long k = y["veri"];
  std::this_thread::sleep_for(50ms);  // the pump waits inside Read

  // As a page does: await port.close(); await port.open({baudRate: 14400}).
  gonder({{"t", "seri.kapat"}, {"n", 2}, {"k", k}});
  EXPECT_TRUE(bekle([](const auto& j) { return j.value("n", 0) == 2; }).value("ok", false));
  EXPECT_EQ(acikTanimlayicilar(uc.pts()), 0);
  EXPECT_EQ(yetkisizAc(uc.pts()), 0);
  gonder({{"t", "seri.ac"}, {"n", 3}, {"port", uc.ad()}, {"baud", 14400}});
  y = bekle([](const auto& j) { return j.value("n", 0) == 3; });
  ASSERT_TRUE(y.value("ok", false)) << y.dump();
  long long k2 = y["veri"];
  EXPECT_NE(k2, k);

  gonder({{"t", "seri.yaz"}, {"n", 4}, {"k", k2}, {"b64", base64Kodla("T\r\n")}});
  EXPECT_TRUE(bekle([](const auto& j) { return j.value("n", 0) == 4; }).value("ok", false));
  EXPECT_EQ(uc.oku(3), "T\r\n");

  // Closing on request is no loss of the device.
  std::lock_guard<std::mutex> kl(kilit_);
  for (const auto& j : gelen_) EXPECT_NE(j.value("olay", ""), "seri.kopma") << j.dump();
  std::string g;
  dosyaOku(gunlukDosyasi(), g);
  EXPECT_EQ(g.find("seri port koptu"), std::string::npos);
}

}  // namespace

namespace {

std::size_t sira(const std::vector<nlohmann::json>& hepsi, const nlohmann::json& j) {
  for (std::size_t i = 0; i < hepsi.size(); ++i) {
    if (hepsi[i] == j) return i;
  }
  return hepsi.size();
}

// A device that comes is told to the page with its list entry; one that goes ends its open
// port as lost first, then is told as gone. The launcher learns both from the device folder.
TEST_F(SeriSayfaTesti, GelenVeGidenAygitSayfayaBildirilir) {
  auto uc = std::make_unique<SahteUc>();
  const std::string ad = uc->ad();
  nlohmann::json gelen = bekle([&](const auto& j) {
    return j.value("olay", "") == "seri.baglandi" && j.value("ad", "") == ad;
  });
  ASSERT_FALSE(gelen.is_null()) << ad;
  EXPECT_EQ(gelen["aciklama"], "Seri port");
  EXPECT_FALSE(gelen.contains("usbVendorId"));

  gonder({{"t", "seri.ac"}, {"n", 1}, {"port", ad}});
  nlohmann::json y = bekle([](const auto& j) { return j.value("n", 0) == 1; });
  ASSERT_TRUE(y.value("ok", false)) << y.dump();
  const long long k = y["veri"];

  PortAgaci::al().cikar(ad);
  nlohmann::json giden = bekle([&](const auto& j) {
    return j.value("olay", "") == "seri.ayrildi" && j.value("ad", "") == ad;
  });
  ASSERT_FALSE(giden.is_null());
  EXPECT_EQ(giden, (nlohmann::json{{"olay", "seri.ayrildi"}, {"ad", ad}}));
  std::vector<nlohmann::json> hepsi;
  {
    std::lock_guard<std::mutex> kl(kilit_);
    hepsi.assign(gelen_.begin(), gelen_.end());
  }
  const nlohmann::json kopma{{"k", k}, {"olay", "seri.kopma"}};
  EXPECT_EQ(std::count(hepsi.begin(), hepsi.end(), kopma), 1);
  EXPECT_LT(sira(hepsi, kopma), sira(hepsi, giden));
  // Its key is gone: a write is refused as to a closed port.
  gonder({{"t", "seri.yaz"}, {"n", 2}, {"k", k}, {"b64", "QQ=="}});
  EXPECT_EQ(bekle([](const auto& j) { return j.value("n", 0) == 2; }).value("hata", ""),
            "InvalidStateError: port kapalı");
}

}  // namespace
