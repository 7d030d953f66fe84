// Stands in for php.exe in the Windows tests under Wine. "-r ..." prints a version line (or,
// with VORLEK_YERINE_HATA set, writes that to standard error and fails as a PHP that cannot
// load would); "-S 127.0.0.1:PORT router" serves the port and answers every request with what
// the process was given (VORLEK_SAHTE_GECIKME_MS later; a request for "/dur" makes it stop
// answering for good while it keeps its port, as an application stuck in a loop would);
// otherwise the last argument is a command of the command channel.
#include <winsock2.h>
// winsock2.h before windows.h, which would otherwise bring the old winsock.h.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string dar(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

std::string jsonMetin(const std::string& s) {
  std::string o = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char t[8];
      std::snprintf(t, sizeof t, "\\u%04x", c);
      o += t;
    } else {
      o += c;
    }
  }
  return o + "\"";
}

// Every environment entry whose name is TULVIK_URUN in any letter case.
std::string urunGirisleri() {
  std::string o = "[";
  LPWCH blok = GetEnvironmentStringsW();
  bool ilk = true;
  for (LPWCH p = blok; p && *p; p += wcslen(p) + 1) {
    if (_wcsnicmp(p, L"TULVIK_URUN=", 12) == 0) {
      if (!ilk) o += ",";
      o += jsonMetin(dar(p));
      ilk = false;
    }
  }
  if (blok) FreeEnvironmentStringsW(blok);
  return o + "]";
}

std::string ortam(const char* ad) {
  const char* d = std::getenv(ad);
  return d ? d : "";
}

int sun(int port) {
  WSADATA w;
  WSAStartup(MAKEWORD(2, 2), &w);
  SOCKET d = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  BOOL evet = TRUE;
  setsockopt(d, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&evet), sizeof evet);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(d, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(d, SOMAXCONN) != 0) {
    std::fprintf(stderr, "Failed to listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  for (;;) {
    SOCKET c = accept(d, nullptr, nullptr);
    if (c == INVALID_SOCKET) return 1;
    std::string istek;
    char t[4096];
    while (istek.find("\r\n\r\n") == std::string::npos && istek.size() < 65536) {
      int n = recv(c, t, sizeof t, 0);
      if (n <= 0) break;
      istek.append(t, n);
    }
    if (istek.find("\r\n\r\n") != std::string::npos) {
      if (istek.rfind("GET /dur ", 0) == 0) Sleep(INFINITE);
      if (const int gecikme = std::atoi(ortam("VORLEK_SAHTE_GECIKME_MS").c_str()); gecikme > 0) {
        Sleep(static_cast<DWORD>(gecikme));
      }
      wchar_t klasor[MAX_PATH] = {};
      GetCurrentDirectoryW(MAX_PATH, klasor);
      const std::string govde = "{\"urun\":" + jsonMetin(ortam("TULVIK_URUN")) +
                                ",\"pid\":" + std::to_string(GetCurrentProcessId()) +
                                ",\"cwd\":" + jsonMetin(dar(klasor)) + "}";
      const std::string yanit =
          "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n"
          "Content-Length: " +
          std::to_string(govde.size()) + "\r\nConnection: close\r\n\r\n" + govde;
      send(c, yanit.data(), static_cast<int>(yanit.size()), 0);
      // Let the client close first, so that the server's port keeps no closing connections.
      shutdown(c, SD_SEND);
      for (int i = 0; i < 100 && recv(c, t, sizeof t, 0) > 0; ++i) {
      }
    }
    closesocket(c);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> a;
  for (int i = 1; i < argc; ++i) a.push_back(dar(argv[i]));
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "-r") {
      const std::string h = ortam("VORLEK_YERINE_HATA");
      if (!h.empty()) {
        std::fputs(h.c_str(), stderr);
        std::fputs("\r\n", stderr);
        return 255;
      }
      const std::string c = ortam("VORLEK_YERINE_CIKTI");
      std::fputs(c.empty() ? "8.3.99 sqlite" : c.c_str(), stdout);
      return 0;
    }
    if (a[i] == "-S" && i + 1 < a.size()) {
      const size_t iki = a[i + 1].rfind(':');
      return sun(std::atoi(a[i + 1].c_str() + iki + 1));
    }
  }
  const std::string komut = a.empty() ? "" : a.back();
  if (komut == "okumadan") {
    std::puts("girdi okunmadı");
    return 4;
  }
  std::string girdi;
  char t[4096];
  size_t n;
  while ((n = std::fread(t, 1, sizeof t, stdin)) > 0) girdi.append(t, n);
  if (komut == "cikis") {
    std::puts("yarım kaldı");
    return 3;
  }
  std::string argJson = "[";
  for (size_t i = 0; i < a.size(); ++i) {
    if (i) argJson += ",";
    argJson += jsonMetin(a[i]);
  }
  argJson += "]";
  std::printf("uyarı satırı\r\n{\"ok\":true,\"girdi\":%s,\"urun\":%s,\"argv\":%s}\r\n\r\n",
              jsonMetin(girdi).c_str(), urunGirisleri().c_str(), argJson.c_str());
  return 0;
}
