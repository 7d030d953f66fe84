// Linux tests: a pseudo-terminal listed as a serial port in a tty class and device folder of
// the test's own (the roots that seriKokleriDegistir takes); the test is the device on its
// master side.
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "cihaz/seri.hpp"
#include "cihaz/terazi_hid.hpp"

class PtyPortu {
 public:
  // Opens the terminal and lists it as `ad` below `kok`: kok/class/tty/<ad> with its device
  // link and kok/dev/<ad>, a link to the terminal's slave side.
  PtyPortu(const std::filesystem::path& kok, const std::string& ad) {
    if (::openpty(&ana_, &yan_, nullptr, nullptr, nullptr) != 0) return;
    namespace fs = std::filesystem;
    fs::create_directories(kok / "devices" / "virtual" / ad);
    fs::create_directories(kok / "class" / "tty" / ad);
    fs::create_directory_symlink(kok / "devices" / "virtual" / ad,
                                 kok / "class" / "tty" / ad / "device");
    fs::create_directories(kok / "dev");
    fs::create_symlink(::ttyname(yan_), kok / "dev" / ad);
    yol_ = (kok / "dev" / ad).string();
  }
  ~PtyPortu() {
    if (ana_ >= 0) ::close(ana_);
    if (yan_ >= 0) ::close(yan_);
  }
  PtyPortu(const PtyPortu&) = delete;
  PtyPortu& operator=(const PtyPortu&) = delete;

  // Returns the port's path in the device folder ("" when no terminal could be opened).
  const std::string& yol() const { return yol_; }
  // Writes `s` as the device; returns whether all of it was written.
  bool yaz(const std::string& s) {
    return ::write(ana_, s.data(), s.size()) == static_cast<ssize_t>(s.size());
  }
  // Reads what the port was sent until `adet` bytes came, waiting at most about `sure`.
  std::string oku(std::size_t adet, std::chrono::milliseconds sure = std::chrono::seconds(5)) {
    std::string s;
    for (long long i = 0; i < sure.count() / 100 && s.size() < adet; ++i) {
      pollfd p{ana_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char b[512];
      ssize_t n = ::read(ana_, b, sizeof b);
      if (n > 0) s.append(b, static_cast<std::size_t>(n));
    }
    return s;
  }

 private:
  int ana_ = -1, yan_ = -1;
  std::string yol_;
};

// Points the launcher's port list at the tree below `kok` (where PtyPortu lists its terminals)
// and lists no USB scale, for as long as it lives.
class PtyListesi {
 public:
  explicit PtyListesi(const std::filesystem::path& kok) {
    seriKokleriDegistir((kok / "class" / "tty").string(), (kok / "dev").string());
    hidArkaUcDegistir({[] { return std::vector<hidAygit>{}; }, nullptr});
  }
  ~PtyListesi() {
    hidArkaUcDegistir({});
    seriKokleriDegistir("", "");
  }
  PtyListesi(const PtyListesi&) = delete;
  PtyListesi& operator=(const PtyListesi&) = delete;
};
