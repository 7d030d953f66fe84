// Platform services of the Windows edition.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

// These build on the types of windows.h.
#include <bcrypt.h>
#include <shellapi.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "metin_windows.hpp"
#include "ortam.hpp"
#include "platform.hpp"
#include "urun.hpp"

namespace {

// Closes a handle when it goes out of scope.
class Tutamac {
 public:
  explicit Tutamac(HANDLE h = nullptr) : h_(h) {}
  ~Tutamac() { kapat(); }
  Tutamac(const Tutamac&) = delete;
  Tutamac& operator=(const Tutamac&) = delete;
  HANDLE al() const { return h_; }
  bool gecerli() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE birak() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void kapat() {
    if (gecerli()) CloseHandle(h_);
    h_ = nullptr;
  }
  void sifirla(HANDLE h) {
    kapat();
    h_ = h;
  }

 private:
  HANDLE h_;
};

std::wstring kucukGenis(std::wstring s) {
  CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

}  // namespace

// ---- Command line, output, environment ----

std::vector<std::string> komutSatiri(int, char**) {
  std::vector<std::string> sonuc;
  int n = 0;
  LPWSTR* a = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!a) return sonuc;
  for (int i = 0; i < n; ++i) sonuc.push_back(dar(a[i]));
  LocalFree(a);
  return sonuc;
}

void standartCikti(const std::string& metin) {
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  Tutamac konsol;
  if (h == nullptr || h == INVALID_HANDLE_VALUE) {
    // A GUI program started from a console writes to its parent's console.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      HANDLE c = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
      if (c != INVALID_HANDLE_VALUE) h = c;
      konsol.sifirla(c);
    }
  }
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  DWORD yazilan = 0;
  DWORD kip = 0;
  if (GetConsoleMode(h, &kip)) {
    // A console reads bytes in its own code page: the text goes to it as UTF-16.
    const std::wstring w = genis(metin);
    WriteConsoleW(h, w.data(), static_cast<DWORD>(w.size()), &yazilan, nullptr);
    return;
  }
  WriteFile(h, metin.data(), static_cast<DWORD>(metin.size()), &yazilan, nullptr);
}

std::optional<std::string> ortamDegiskeni(const char* ad) {
  std::wstring w = genis(ad);
  DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring deger(n, L'\0');
  DWORD m = GetEnvironmentVariableW(w.c_str(), deger.data(), n);
  deger.resize(m);
  return dar(deger);
}

void ortamAyarla(const char* ad, const std::optional<std::string>& deger) {
  std::wstring w = genis(ad);
  if (deger) {
    std::wstring d = genis(*deger);
    SetEnvironmentVariableW(w.c_str(), d.c_str());
  } else {
    SetEnvironmentVariableW(w.c_str(), nullptr);
  }
}

// ---- Single instance, message box ----

namespace {
std::atomic<bool> ilkOrnekBiziz{false};
}

bool tekOrnek() {
  std::wstring ad = genis("Local\\Vorlek-" + urun().Kod);
  HANDLE m = CreateMutexW(nullptr, FALSE, ad.c_str());
  DWORD e = GetLastError();
  // The handle stays open for the life of the process; a failure counts as first instance.
  const bool ilk = !(m != nullptr && e == ERROR_ALREADY_EXISTS);
  if (ilk && m) ilkOrnekBiziz = true;
  return ilk;
}

void bitisteSil(const std::string&) {}

bool baskaOrnekCalisiyor() {
  if (ilkOrnekBiziz) return false;
  HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, genis("Local\\Vorlek-" + urun().Kod).c_str());
  if (!m) return false;
  CloseHandle(m);
  return true;
}

void mesajKutusu(const std::string& baslik, const std::string& metin) {
  std::wstring b = genis(baslik), m = genis(metin);
  MessageBoxW(nullptr, m.c_str(), b.c_str(), MB_OK | MB_ICONINFORMATION);
}

// ---- Folders and files ----

char yolAyraci() { return '\\'; }

Hata calistirilabilirYolu(std::string& sonuc) {
  std::wstring tampon(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, tampon.data(), static_cast<DWORD>(tampon.size()));
  if (n == 0) return sonHata();
  tampon.resize(n);
  Tutamac h(CreateFileW(tampon.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.gecerli()) {
    sonuc.clear();
    return {};
  }
  std::wstring gercek(32768, L'\0');
  DWORD m = GetFinalPathNameByHandleW(h.al(), gercek.data(), static_cast<DWORD>(gercek.size()),
                                      FILE_NAME_NORMALIZED);
  if (m == 0 || m >= gercek.size()) {
    sonuc.clear();
    return {};
  }
  gercek.resize(m);
  if (gercek.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    gercek = L"\\\\" + gercek.substr(8);
  } else if (gercek.rfind(L"\\\\?\\", 0) == 0) {
    gercek = gercek.substr(4);
  }
  sonuc = dar(gercek);
  return {};
}

std::string veriKoku() {
  if (auto l = ortamDegiskeni("LOCALAPPDATA"); l && !l->empty()) return *l;
  std::string profil = ortamDegiskeni("USERPROFILE").value_or("");
  return yol(profil, "AppData", "Local");
}

std::string phpYolu() {
  for (const std::string& aday :
       {yol(veriKlasoru(), "php", "php.exe"), yol(programKlasoru(), "php", "php.exe")}) {
    if (dosyaVar(aday)) return aday;
  }
  return "";
}

std::filesystem::path fsYol(const std::string& y) { return std::filesystem::path(genis(y)); }
std::string yolMetni(const std::filesystem::path& y) { return dar(y.wstring()); }

Hata klasorOlustur(const std::string& y) {
  std::error_code e;
  std::filesystem::create_directories(fsYol(y), e);
  if (e && !std::filesystem::is_directory(fsYol(y))) return Hata(e.message());
  if (!std::filesystem::is_directory(fsYol(y))) return sistemHatasi(ERROR_PATH_NOT_FOUND);
  return {};
}

Hata dosyaYaz(const std::string& y, std::string_view veri, int) {
  std::wstring w = genis(y);
  Tutamac h(CreateFileW(w.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.gecerli()) return sonHata();
  size_t yazilan = 0;
  while (yazilan < veri.size()) {
    DWORD n = 0;
    DWORD parca = static_cast<DWORD>(std::min<size_t>(veri.size() - yazilan, 1 << 20));
    if (!WriteFile(h.al(), veri.data() + yazilan, parca, &n, nullptr)) return sonHata();
    yazilan += n;
  }
  // Whoever renames this file into place must find its bytes on disk after a power cut.
  if (!FlushFileBuffers(h.al())) return sonHata();
  return {};
}

Hata yenidenAdlandir(const std::string& kaynak, const std::string& hedef) {
  std::wstring k = genis(kaynak), h = genis(hedef);
  if (!MoveFileExW(k.c_str(), h.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return sonHata();
  }
  return {};
}

bool dosyaOku(const std::string& y, std::string& icerik) {
  std::wstring w = genis(y);
  Tutamac h(CreateFileW(w.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.gecerli()) return false;
  std::string s;
  char tampon[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.al(), tampon, sizeof tampon, &n, nullptr)) return false;
    if (n == 0) break;
    s.append(tampon, n);
  }
  icerik = std::move(s);
  return true;
}

bool dosyaVar(const std::string& y) {
  std::wstring w = genis(y);
  return GetFileAttributesW(w.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool dosyaSil(const std::string& y) {
  std::wstring w = genis(y);
  return DeleteFileW(w.c_str()) != 0;
}

bool dosyayaEkle(const std::string& y, std::string_view veri) {
  std::wstring w = genis(y);
  Tutamac h(CreateFileW(w.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.gecerli()) return false;
  DWORD n = 0;
  return WriteFile(h.al(), veri.data(), static_cast<DWORD>(veri.size()), &n, nullptr) &&
         n == veri.size();
}

// ---- Local time ----

YerelZaman yerelZaman() {
  SYSTEMTIME yerel, utc;
  GetLocalTime(&yerel);
  GetSystemTime(&utc);
  YerelZaman z;
  z.Yil = yerel.wYear;
  z.Ay = yerel.wMonth;
  z.Gun = yerel.wDay;
  z.Saat = yerel.wHour;
  z.Dakika = yerel.wMinute;
  z.Saniye = yerel.wSecond;
  FILETIME fy, fu;
  SystemTimeToFileTime(&yerel, &fy);
  SystemTimeToFileTime(&utc, &fu);
  auto sayi = [](const FILETIME& f) {
    return (static_cast<long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  };
  long long fark = (sayi(fy) - sayi(fu)) / 10000000LL;  // seconds
  z.OfsetDakika = static_cast<int>((fark + (fark >= 0 ? 30 : -30)) / 60);
  return z;
}

// ---- Child processes ----

namespace {

// One argument quoted as the C runtime splits a command line.
std::wstring tirnakla(const std::wstring& a) {
  if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) return a;
  std::wstring s = L"\"";
  size_t ters = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++ters;
    } else if (c == L'"') {
      s.append(ters * 2 + 1, L'\\');
      s += c;
      ters = 0;
    } else {
      s.append(ters, L'\\');
      s += c;
      ters = 0;
    }
  }
  s.append(ters * 2, L'\\');
  s += L'"';
  return s;
}

// The environment block: the inherited entries with `ek` entries replacing those whose name
// matches without regard to case, as Windows compares names.
std::wstring ortamBlogu(const std::vector<std::string>& ek) {
  std::vector<std::wstring> girisler;
  std::vector<std::wstring> ekler;
  for (const std::string& e : ek) ekler.push_back(genis(e));
  auto ad = [](const std::wstring& e) {
    size_t i = e.find(L'=', e.empty() || e[0] != L'=' ? 0 : 1);
    return kucukGenis(e.substr(0, i));
  };
  LPWCH blok = GetEnvironmentStringsW();
  for (LPWCH p = blok; p && *p; p += wcslen(p) + 1) {
    std::wstring giris = p;
    bool degisti = false;
    for (const std::wstring& x : ekler) {
      if (ad(x) == ad(giris)) degisti = true;
    }
    if (!degisti) girisler.push_back(giris);
  }
  if (blok) FreeEnvironmentStringsW(blok);
  for (const std::wstring& x : ekler) girisler.push_back(x);
  std::wstring sonuc;
  for (const std::wstring& g : girisler) {
    sonuc += g;
    sonuc += L'\0';
  }
  sonuc += L'\0';
  return sonuc;
}

// Children tied to the launcher sit in one job that ends them when the launcher's handle to
// it closes, that is when the launcher ends in any way.
HANDLE bagliIs() {
  static HANDLE is = [] {
    HANDLE h = CreateJobObjectW(nullptr, nullptr);
    if (h) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION bilgi{};
      bilgi.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      SetInformationJobObject(h, JobObjectExtendedLimitInformation, &bilgi, sizeof bilgi);
    }
    return h;
  }();
  return is;
}

// Handles are made inheritable only for the moment of one CreateProcessW, so that a child
// never inherits the pipe of another child started at the same time.
std::mutex baslatmaKilidi;

class WindowsSurec : public Surec {
 public:
  WindowsSurec(HANDLE h, DWORD pid) : h_(h), pid_(pid) {}
  ~WindowsSurec() override { CloseHandle(h_); }

  int bekle() override {
    WaitForSingleObject(h_, INFINITE);
    DWORD kod = 0;
    if (!GetExitCodeProcess(h_, &kod)) return -1;
    return static_cast<int>(kod);
  }
  bool bitti() override { return WaitForSingleObject(h_, 0) == WAIT_OBJECT_0; }
  void sonlandir() override { TerminateProcess(h_, 1); }
  long long kimlik() const override { return pid_; }

 private:
  HANDLE h_;
  DWORD pid_;
};

Hata baslatIc(const Komut& komut, HANDLE girdi, HANDLE cikti, std::shared_ptr<Surec>& surec) {
  std::wstring satir = tirnakla(genis(komut.Program));
  for (const std::string& a : komut.Argumanlar) satir += L" " + tirnakla(genis(a));
  std::wstring ortam = ortamBlogu(komut.EkOrtam);
  std::wstring klasor = genis(komut.Klasor);

  std::lock_guard<std::mutex> kilit(baslatmaKilidi);
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Tutamac bos(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          &sa, OPEN_EXISTING, 0, nullptr));
  HANDLE g = girdi ? girdi : bos.al();
  HANDLE c = cikti ? cikti : bos.al();
  if (girdi) SetHandleInformation(girdi, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  if (cikti) SetHandleInformation(cikti, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.wShowWindow = SW_HIDE;
  si.hStdInput = g;
  si.hStdOutput = c;
  si.hStdError = komut.HataCiktiya ? c : bos.al();
  PROCESS_INFORMATION pi{};
  DWORD bayrak = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
  if (komut.Bagli) bayrak |= CREATE_SUSPENDED;
  BOOL ok = CreateProcessW(nullptr, satir.data(), nullptr, nullptr, TRUE, bayrak, ortam.data(),
                           klasor.empty() ? nullptr : klasor.c_str(), &si, &pi);
  DWORD e = GetLastError();
  if (girdi) SetHandleInformation(girdi, HANDLE_FLAG_INHERIT, 0);
  if (cikti) SetHandleInformation(cikti, HANDLE_FLAG_INHERIT, 0);
  if (!ok) return sistemHatasi(e);
  if (komut.Bagli) {
    if (HANDLE is = bagliIs()) AssignProcessToJobObject(is, pi.hProcess);
    ResumeThread(pi.hThread);
  }
  CloseHandle(pi.hThread);
  surec = windowsSureci(pi.hProcess, pi.dwProcessId);
  return {};
}

}  // namespace

std::shared_ptr<Surec> windowsSureci(HANDLE surec, DWORD kimlik) {
  return std::make_shared<WindowsSurec>(surec, kimlik);
}

Komut gizliKomut(const std::string& program, const std::vector<std::string>& argumanlar) {
  Komut k;
  k.Program = program;
  k.Argumanlar = argumanlar;
  return k;
}

Hata surecBaslat(const Komut& komut, std::shared_ptr<Surec>& surec) {
  return baslatIc(komut, nullptr, nullptr, surec);
}

KomutSonucu komutCalistir(const Komut& komut, const std::string& girdi,
                          std::chrono::milliseconds sinir) {
  KomutSonucu sonuc;
  HANDLE gOkuH = nullptr, gYazH = nullptr, cOkuH = nullptr, cYazH = nullptr;
  if (!CreatePipe(&gOkuH, &gYazH, nullptr, 0)) {
    sonuc.hata = sonHata();
    return sonuc;
  }
  Tutamac gOku(gOkuH), gYaz(gYazH);
  if (!CreatePipe(&cOkuH, &cYazH, nullptr, 0)) {
    sonuc.hata = sonHata();
    return sonuc;
  }
  Tutamac cOku(cOkuH), cYaz(cYazH);
  std::shared_ptr<Surec> surec;
  if (Hata h = baslatIc(komut, gOku.al(), cYaz.al(), surec)) {
    sonuc.hata = h;
    return sonuc;
  }
  gOku.kapat();
  cYaz.kapat();

  // The input is written on a task of its own so that a child that writes much before it
  // reads cannot block the exchange.
  HANDLE yazUcu = gYaz.birak();
  std::thread yazici([yazUcu, girdi] {
    size_t yazilan = 0;
    while (yazilan < girdi.size()) {
      DWORD n = 0;
      DWORD parca = static_cast<DWORD>(std::min<size_t>(girdi.size() - yazilan, 65536));
      if (!WriteFile(yazUcu, girdi.data() + yazilan, parca, &n, nullptr)) break;
      yazilan += n;
    }
    CloseHandle(yazUcu);
  });

  std::mutex m;
  std::condition_variable cv;
  bool bitti = false;
  bool kesildi = false;
  std::thread bekci;
  if (sinir.count() > 0) {
    bekci = std::thread([&] {
      std::unique_lock<std::mutex> k(m);
      if (!cv.wait_for(k, sinir, [&] { return bitti; })) {
        kesildi = true;
        surec->sonlandir();
      }
    });
  }
  char tampon[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(cOku.al(), tampon, sizeof tampon, &n, nullptr) || n == 0) break;
    sonuc.Cikti.append(tampon, n);
  }
  sonuc.Durum = surec->bekle();
  {
    std::lock_guard<std::mutex> k(m);
    bitti = true;
  }
  cv.notify_all();
  if (bekci.joinable()) bekci.join();
  yazici.join();
  if (kesildi) sonuc.hata = Hata("komut zaman aşımına uğradı");
  return sonuc;
}

namespace {

// A bare program name ("reg") found on PATH only: CreateProcessW alone would try the program's
// own folder and the current folder first, where anybody may have left a "reg.exe".
std::string yoldaBul(const std::string& program) {
  if (program.find_first_of("\\/:") != std::string::npos) return program;
  std::string ad = program;
  if (ad.size() < 4 || _stricmp(ad.c_str() + ad.size() - 4, ".exe") != 0) ad += ".exe";
  const std::string yollar = ortamDegiskeni("PATH").value_or("");
  size_t bas = 0;
  while (bas <= yollar.size()) {
    size_t son = yollar.find(';', bas);
    if (son == std::string::npos) son = yollar.size();
    std::string klasor = yollar.substr(bas, son - bas);
    if (klasor.size() >= 2 && klasor.front() == '"' && klasor.back() == '"')
      klasor = klasor.substr(1, klasor.size() - 2);
    if (!klasor.empty()) {
      const std::string aday = yol(klasor, ad);
      const DWORD n = GetFileAttributesW(genis(aday).c_str());
      if (n != INVALID_FILE_ATTRIBUTES && !(n & FILE_ATTRIBUTE_DIRECTORY)) return aday;
    }
    bas = son + 1;
  }
  return {};
}

// Console programs write in the console's OEM code page unless they write UTF-8 themselves.
std::string konsolMetni(const std::string& bayt) {
  if (bayt.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bayt.data(),
                                          static_cast<int>(bayt.size()), nullptr, 0) > 0)
    return bayt;
  const int n =
      MultiByteToWideChar(CP_OEMCP, 0, bayt.data(), static_cast<int>(bayt.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bayt.data(), static_cast<int>(bayt.size()), w.data(), n);
  return dar(w);
}

}  // namespace

KomutSonucu sistemKomutCiktisi(const std::string& program,
                               const std::vector<std::string>& argumanlar) {
  const std::string bulunan = yoldaBul(program);
  if (bulunan.empty()) {
    KomutSonucu s;
    s.hata = Hata(program + " bulunamadı");
    return s;
  }
  KomutSonucu s = komutCalistir(gizliKomut(bulunan, argumanlar));
  s.Cikti = konsolMetni(s.Cikti);
  return s;
}

// ---- Local ports ----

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

// ---- Hashing, randomness ----

struct Sha256::Ic {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE ozet = nullptr;
};

Sha256::Sha256() : ic_(std::make_unique<Ic>()) {
  BCryptOpenAlgorithmProvider(&ic_->alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (ic_->alg) BCryptCreateHash(ic_->alg, &ic_->ozet, nullptr, 0, nullptr, 0, 0);
}

Sha256::~Sha256() {
  if (ic_->ozet) BCryptDestroyHash(ic_->ozet);
  if (ic_->alg) BCryptCloseAlgorithmProvider(ic_->alg, 0);
}

void Sha256::ekle(const void* veri, std::size_t boyut) {
  const unsigned char* p = static_cast<const unsigned char*>(veri);
  while (boyut > 0 && ic_->ozet) {
    ULONG parca = static_cast<ULONG>(std::min<std::size_t>(boyut, 1u << 30));
    BCryptHashData(ic_->ozet, const_cast<PUCHAR>(p), parca, 0);
    p += parca;
    boyut -= parca;
  }
}

std::string Sha256::hex() {
  unsigned char ozet[32] = {0};
  if (ic_->ozet) BCryptFinishHash(ic_->ozet, ozet, sizeof ozet, 0);
  static const char* h = "0123456789abcdef";
  std::string s;
  for (unsigned char b : ozet) {
    s += h[b >> 4];
    s += h[b & 15];
  }
  return s;
}

std::string sha256Hex(std::string_view veri) {
  Sha256 s;
  s.ekle(veri.data(), veri.size());
  return s.hex();
}

void devralinmaz(std::uintptr_t soket) {
  SetHandleInformation(reinterpret_cast<HANDLE>(soket), HANDLE_FLAG_INHERIT, 0);
}

bool rastgeleBaytlar(void* hedef, std::size_t boyut) {
  return BCryptGenRandom(nullptr, static_cast<PUCHAR>(hedef), static_cast<ULONG>(boyut),
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

// ---- System information ----

std::string bilgisayarAdi() {
  wchar_t ad[256];
  DWORD n = 256;
  if (!GetComputerNameExW(ComputerNamePhysicalDnsHostname, ad, &n)) return "";
  return dar(std::wstring(ad, n));
}

std::string donanimKimligi() {
  static std::once_flag bir;
  static std::string kimlik;
  std::call_once(bir, [] {
    const std::string guid = makineGuidAyikla(komutCikti(
        "reg", {"query", "HKLM\\SOFTWARE\\Microsoft\\Cryptography", "/v", "MachineGuid"}));
    const std::string uuid = komutCikti(
        "powershell",
        {"-NoProfile", "-Command", "(Get-CimInstance Win32_ComputerSystemProduct).UUID"});
    kimlik = kimlikHesapla("WIN-", guid, uuid, bilgisayarAdi());
  });
  return kimlik;
}

std::string isletimAdi() {
  std::string ad = komutCikti(
      "powershell", {"-NoProfile", "-Command", "(Get-CimInstance Win32_OperatingSystem).Caption"});
  if (ad.empty()) ad = "Windows";
  return utf8Kes(ad, 70) + " x64";
}

// ---- HTTP client ----

#include <winhttp.h>

namespace {

// Closes a WinHTTP handle when it goes out of scope.
struct WinHttpTutamac {
  HINTERNET h = nullptr;
  explicit WinHttpTutamac(HINTERNET x) : h(x) {}
  ~WinHttpTutamac() {
    if (h) WinHttpCloseHandle(h);
  }
  WinHttpTutamac(const WinHttpTutamac&) = delete;
  WinHttpTutamac& operator=(const WinHttpTutamac&) = delete;
};

Hata httpHatasi(DWORD e) {
  if (e == ERROR_WINHTTP_TIMEOUT) return Hata("HTTP isteği zaman aşımına uğradı");
  return Hata("HTTP isteği başarısız (WinHTTP " + std::to_string(e) + ")");
}

// What one exchange shares with WinHTTP's notifications. The request handle holds a
// reference from the moment its notifications are set until its last one (HANDLE_CLOSING),
// so an operation that completes after the caller gave up still writes into live memory.
struct WinHttpAkis {
  std::mutex m;
  std::condition_variable cv;
  bool tamam = false;  // the operation in progress has completed
  DWORD hata = 0;      // its error; 0 on success
  DWORD okunan = 0;    // the bytes of a completed read
  std::string govde;   // the request body, which WinHTTP reads while it sends
  std::string tampon;  // the buffer of the read in progress
};

void CALLBACK winHttpBildirimi(HINTERNET, DWORD_PTR baglam, DWORD olay, LPVOID bilgi,
                               DWORD uzunluk) {
  auto* tutucu = reinterpret_cast<std::shared_ptr<WinHttpAkis>*>(baglam);
  if (!tutucu) return;
  if (olay == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    delete tutucu;  // the handle's last notification: its reference ends here
    return;
  }
  WinHttpAkis& a = **tutucu;
  std::lock_guard<std::mutex> k(a.m);
  switch (olay) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      a.okunan = uzunluk;
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      const DWORD e = static_cast<const WINHTTP_ASYNC_RESULT*>(bilgi)->dwError;
      a.hata = e ? e : ERROR_WINHTTP_INTERNAL_ERROR;
      break;
    }
    default:
      return;
  }
  a.tamam = true;
  a.cv.notify_all();
}

// WinHTTP works asynchronously here so that the caller waits for each operation itself and
// can stop at one deadline for the whole exchange: name lookup, connecting, sending,
// redirects and the body. Its own per-phase limits, set to the time left before each phase,
// are only a second line; on the deadline the caller stops waiting and closes the handles
// itself, on its own thread, after which it touches them no more.
Hata winHttpGonder(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca) {
  yanit = HttpYanit{};
  const auto son = std::chrono::steady_clock::now() + istek.Sinir;
  auto kalan = [&]() -> DWORD {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  son - std::chrono::steady_clock::now())
                  .count();
    return ms <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(ms, 0x7fffffff));
  };

  std::wstring adres = genis(istek.Adres);
  URL_COMPONENTS p{};
  p.dwStructSize = sizeof p;
  p.dwSchemeLength = static_cast<DWORD>(-1);
  p.dwHostNameLength = static_cast<DWORD>(-1);
  p.dwUrlPathLength = static_cast<DWORD>(-1);
  p.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(adres.c_str(), 0, 0, &p)) return Hata("geçersiz adres: " + istek.Adres);
  const std::wstring sunucu(p.lpszHostName, p.dwHostNameLength);
  std::wstring yolu(p.lpszUrlPath ? p.lpszUrlPath : L"", p.dwUrlPathLength);
  if (p.lpszExtraInfo) yolu.append(p.lpszExtraInfo, p.dwExtraInfoLength);
  if (yolu.empty()) yolu = L"/";
  const bool guvenli = p.nScheme == INTERNET_SCHEME_HTTPS;

  // The system's own proxy settings (Windows 8.1 and later); older systems refuse the flag
  // and get WinHTTP's configured proxy.
  const std::wstring ajan = genis(std::string("Vorlek/") + SURUM);
  WinHttpTutamac oturum(WinHttpOpen(ajan.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                    WINHTTP_FLAG_ASYNC));
  if (!oturum.h) {
    oturum.h = WinHttpOpen(ajan.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  }
  if (!oturum.h) return httpHatasi(GetLastError());
  WinHttpTutamac baglanti(WinHttpConnect(oturum.h, sunucu.c_str(), p.nPort, 0));
  if (!baglanti.h) return httpHatasi(GetLastError());
  // Declared after its parents, so it is closed first.
  WinHttpTutamac rq(WinHttpOpenRequest(baglanti.h, genis(istek.Yontem).c_str(), yolu.c_str(),
                                       nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                       guvenli ? WINHTTP_FLAG_SECURE : 0));
  if (!rq.h) return httpHatasi(GetLastError());

  auto akis = std::make_shared<WinHttpAkis>();
  akis->govde = istek.Govde;
  akis->tampon.resize(65536);
  auto* tutucu = new std::shared_ptr<WinHttpAkis>(akis);
  DWORD_PTR baglam = reinterpret_cast<DWORD_PTR>(tutucu);
  if (!WinHttpSetOption(rq.h, WINHTTP_OPTION_CONTEXT_VALUE, &baglam, sizeof baglam) ||
      WinHttpSetStatusCallback(
          rq.h, winHttpBildirimi,
          WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
          0) == WINHTTP_INVALID_STATUS_CALLBACK) {
    const DWORD e = GetLastError();
    delete tutucu;  // no notification will come for it
    return httpHatasi(e);
  }

  // Starts one operation and waits for its completion, at most until the deadline. Returns 0
  // or the error (ERROR_WINHTTP_TIMEOUT when the deadline came first); `okunan` gets the
  // bytes of a read.
  auto islem = [&](auto&& baslat, DWORD* okunan = nullptr) -> DWORD {
    if (kalan() == 0) return ERROR_WINHTTP_TIMEOUT;
    {
      std::lock_guard<std::mutex> k(akis->m);
      akis->tamam = false;
      akis->hata = 0;
      akis->okunan = 0;
    }
    if (!baslat()) {
      const DWORD e = GetLastError();
      return e ? e : ERROR_WINHTTP_INTERNAL_ERROR;
    }
    std::unique_lock<std::mutex> k(akis->m);
    if (!akis->cv.wait_until(k, son, [&] { return akis->tamam; })) return ERROR_WINHTTP_TIMEOUT;
    if (okunan) *okunan = akis->okunan;
    return akis->hata;
  };
  // Gives WinHTTP's receive limit the time left; the headers of the answer have a limit of
  // their own (90 s by default), which gets the same.
  auto alimSiniri = [&](bool basliklar) {
    DWORD zaman = kalan();
    WinHttpSetOption(rq.h, WINHTTP_OPTION_RECEIVE_TIMEOUT, &zaman, sizeof zaman);
    if (basliklar) {
      WinHttpSetOption(rq.h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &zaman, sizeof zaman);
    }
  };

  for (const auto& [ad, deger] : istek.Basliklar) {
    const std::wstring satir = genis(ad + ": " + deger);
    WinHttpAddRequestHeaders(rq.h, satir.c_str(), static_cast<DWORD>(satir.size()),
                             WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
  }
  {
    const int k = static_cast<int>(kalan());
    if (k == 0) return httpHatasi(ERROR_WINHTTP_TIMEOUT);  // 0 would mean no limit
    WinHttpSetTimeouts(rq.h, k, k, k, k);
  }
  const DWORD govdeUz = static_cast<DWORD>(akis->govde.size());
  DWORD e = islem([&] {
    return WinHttpSendRequest(rq.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                              govdeUz ? akis->govde.data() : nullptr, govdeUz, govdeUz, baglam);
  });
  if (e == 0) {
    alimSiniri(true);
    e = islem([&] { return WinHttpReceiveResponse(rq.h, nullptr); });
  }
  if (e != 0) return httpHatasi(e);

  DWORD durum = 0, boy = sizeof durum;
  if (!WinHttpQueryHeaders(rq.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &durum, &boy, WINHTTP_NO_HEADER_INDEX)) {
    return httpHatasi(GetLastError());
  }
  yanit.Durum = static_cast<int>(durum);
  DWORD ham = 0;
  WinHttpQueryHeaders(rq.h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                      &ham, WINHTTP_NO_HEADER_INDEX);
  if (ham > 0) {
    std::wstring metin(ham / sizeof(wchar_t) + 1, L'\0');
    if (WinHttpQueryHeaders(rq.h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                            metin.data(), &ham, WINHTTP_NO_HEADER_INDEX)) {
      metin.resize(ham / sizeof(wchar_t));
      const std::string basliklar = dar(metin);
      size_t bas = basliklar.find("\r\n");  // after the status line
      while (bas != std::string::npos && bas + 2 < basliklar.size()) {
        bas += 2;
        size_t sonu = basliklar.find("\r\n", bas);
        const std::string satir =
            basliklar.substr(bas, sonu == std::string::npos ? std::string::npos : sonu - bas);
        if (size_t i = satir.find(':'); i != std::string::npos) {
          std::string deger = satir.substr(i + 1);
          const size_t d = deger.find_first_not_of(" \t");
          deger = d == std::string::npos ? "" : deger.substr(d);
          yanit.Basliklar.emplace_back(satir.substr(0, i), deger);
        }
        bas = sonu;
      }
    }
  }
  const std::string uzunluk = yanit.baslik("Content-Length");
  if (!uzunluk.empty()) {
    char* bit = nullptr;
    const long long n = std::strtoll(uzunluk.c_str(), &bit, 10);
    if (bit && *bit == '\0' && n >= 0) yanit.Uzunluk = n;
  }

  if (parca && !parca(yanit, std::string_view())) return Hata("HTTP aktarımı durduruldu");
  long long alinan = 0;
  for (;;) {
    alimSiniri(false);
    DWORD okunan = 0;
    // Asynchronous reads report their size in the notification only.
    e = islem(
        [&] {
          return WinHttpReadData(rq.h, akis->tampon.data(), static_cast<DWORD>(akis->tampon.size()),
                                 nullptr);
        },
        &okunan);
    if (e != 0) return httpHatasi(e);
    if (okunan == 0) break;
    alinan += okunan;
    const std::string_view p(akis->tampon.data(), okunan);
    if (parca) {
      if (!parca(yanit, p)) return Hata("HTTP aktarımı durduruldu");
    } else {
      yanit.Govde.append(p);
    }
  }
  // A body that ends before its announced length broke off.
  if (yanit.Uzunluk && alinan < *yanit.Uzunluk && istek.Yontem != "HEAD") {
    return Hata("HTTP yanıtı yarıda kesildi");
  }
  return {};
}

}  // namespace

Hata httpGonderSistem(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca) {
  return winHttpGonder(istek, yanit, parca);
}
