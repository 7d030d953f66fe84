// Local ports of the Windows edition: plain listeners (never SO_REUSEADDR, which would let a
// second listener take a port in use), the connection test, a port's listener from the TCP
// table, sockets kept from children.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
// after winsock2.h
#include <iphlpapi.h>

#include <mutex>
#include <vector>

#include "platform/yerel_port.hpp"

namespace {

void soketHazirla() {
  static std::once_flag bir;
  std::call_once(bir, [] {
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
  });
}

sockaddr_in geriDonus(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A plain bind: SO_REUSEADDR on Windows would let a second listener take a port in use.
// Probe sockets are never inherited: a child started meanwhile would keep the port taken.
SOCKET yeniSoket() {
  return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

SOCKET dinleyici(int port) {
  soketHazirla();
  SOCKET s = yeniSoket();
  if (s == INVALID_SOCKET) return s;
  sockaddr_in a = geriDonus(port);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 1) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

}  // namespace

bool portDinlenebilir(int port) {
  SOCKET s = dinleyici(port);
  if (s == INVALID_SOCKET) return false;
  closesocket(s);
  return true;
}

int sistemPortu() {
  SOCKET s = dinleyici(0);
  if (s == INVALID_SOCKET) return 0;
  sockaddr_in a{};
  int u = sizeof a;
  int port = 0;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &u) == 0) port = ntohs(a.sin_port);
  closesocket(s);
  return port;
}

bool tcpBaglan(int port, std::chrono::milliseconds sure) {
  soketHazirla();
  SOCKET s = yeniSoket();
  if (s == INVALID_SOCKET) return false;
  u_long bloklama = 1;
  ioctlsocket(s, FIONBIO, &bloklama);
  sockaddr_in a = geriDonus(port);
  bool ok = false;
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    ok = true;
  } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
    fd_set yaz, hata;
    FD_ZERO(&yaz);
    FD_ZERO(&hata);
    FD_SET(s, &yaz);
    FD_SET(s, &hata);
    timeval tv{static_cast<long>(sure.count() / 1000),
               static_cast<long>(sure.count() % 1000) * 1000};
    if (select(0, nullptr, &yaz, &hata, &tv) == 1 && FD_ISSET(s, &yaz)) {
      int e = 0;
      int u = sizeof e;
      getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&e), &u);
      ok = e == 0;
    }
  }
  closesocket(s);
  return ok;
}

bool portaBaglantiVar(int) { return false; }

void devralinmaz(std::uintptr_t soket) {
  SetHandleInformation(reinterpret_cast<HANDLE>(soket), HANDLE_FLAG_INHERIT, 0);
}

bool portunDinleyicisi(int port, long long pid) {
  // The IPv4 listeners with their processes; a failed call, or a listener whose process is not
  // told (0), cannot say that another program holds the port.
  std::vector<unsigned char> tablo(16 * 1024);
  for (int deneme = 0; deneme < 4; ++deneme) {
    DWORD boyut = static_cast<DWORD>(tablo.size());
    const DWORD r = GetExtendedTcpTable(tablo.data(), &boyut, FALSE, AF_INET,
                                        TCP_TABLE_OWNER_PID_LISTENER, 0);
    if (r == ERROR_INSUFFICIENT_BUFFER) {
      tablo.resize(boyut + 4096);
      continue;
    }
    if (r != NO_ERROR) return true;
    const auto* t = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(tablo.data());
    bool goruldu = false;
    for (DWORD i = 0; i < t->dwNumEntries; ++i) {
      const MIB_TCPROW_OWNER_PID& s = t->table[i];
      if (ntohs(static_cast<u_short>(s.dwLocalPort)) != port) continue;
      if (s.dwOwningPid == 0 || static_cast<long long>(s.dwOwningPid) == pid) return true;
      goruldu = true;
    }
    return !goruldu;
  }
  return true;
}
