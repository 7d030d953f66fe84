// Local ports of the Linux edition: listeners bound as PHP's own listener binds them
// (SO_REUSEADDR), the connection test, a port's listener from the kernel's socket tables,
// close-on-exec for sockets.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/tutamac_linux.hpp"
#include "platform/yerel_port.hpp"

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

void devralinmaz(std::uintptr_t soket) {
  const int fd = static_cast<int>(soket);
  const int bayrak = ::fcntl(fd, F_GETFD);
  if (bayrak >= 0) ::fcntl(fd, F_SETFD, bayrak | FD_CLOEXEC);
}

bool portaBaglantiVar(int port) {
  char onaltilik[8];
  std::snprintf(onaltilik, sizeof onaltilik, ":%04X", static_cast<unsigned>(port) & 0xffff);
  std::ifstream f("/proc/net/tcp");
  std::string satir;
  std::getline(f, satir);  // the heading
  while (std::getline(f, satir)) {
    std::istringstream s(satir);
    std::string sira, yerel, uzak, durum;
    s >> sira >> yerel >> uzak >> durum;
    const size_t iki = yerel.rfind(':');
    // The server's end of an accepted connection: its own port, established.
    if (durum == "01" && iki != std::string::npos && yerel.substr(iki) == onaltilik) return true;
  }
  return false;
}

bool portunDinleyicisi(int port, long long pid) {
  // The kernel's tables give each listener's socket inode (IPv4 and IPv6: a listener on
  // [::] answers 127.0.0.1 too); the process holds the socket if one of its descriptors is it.
  char onaltilik[8];
  std::snprintf(onaltilik, sizeof onaltilik, ":%04X", static_cast<unsigned>(port) & 0xffff);
  std::set<std::string> dugumler;
  bool okundu = false;
  for (const char* tablo : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream f(tablo);
    if (!f) continue;
    okundu = true;
    std::string satir;
    std::getline(f, satir);  // the heading
    while (std::getline(f, satir)) {
      std::istringstream s(satir);
      std::string sira, yerel, uzak, durum, alan, dugum;
      s >> sira >> yerel >> uzak >> durum;
      for (int i = 0; i < 5 && s >> alan; ++i) {
      }
      s >> dugum;  // after tx:rx, tr:when, retrnsmt, uid and timeout
      const size_t iki = yerel.rfind(':');
      if (durum != "0A" || iki == std::string::npos || yerel.substr(iki) != onaltilik) continue;
      if (!dugum.empty() && dugum != "0") dugumler.insert("socket:[" + dugum + "]");
    }
  }
  if (!okundu || dugumler.empty() || pid <= 0) return true;
  const std::string klasor = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = ::opendir(klasor.c_str());
  if (!d) return true;
  bool bizim = false;
  while (dirent* g = ::readdir(d)) {
    char hedef[64];
    const std::string yol = klasor + "/" + g->d_name;
    const ssize_t n = ::readlink(yol.c_str(), hedef, sizeof hedef - 1);
    if (n <= 0) continue;
    hedef[n] = '\0';
    if (dugumler.count(hedef)) {
      bizim = true;
      break;
    }
  }
  ::closedir(d);
  return bizim;
}
