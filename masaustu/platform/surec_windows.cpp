// Processes of the Windows edition: command line and environment, CreateProcessW without a
// window, a job object for children tied to the launcher, the PATH walk and console output
// in the OEM code page.
#include <windows.h>

#include <shellapi.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/dosya.hpp"
#include "platform/metin_windows.hpp"
#include "platform/ortam_degiskeni.hpp"
#include "platform/surec.hpp"
#include "platform/surec_windows.hpp"
#include "platform/tutamac_windows.hpp"

namespace {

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

namespace {

// Writes `metin` to the standard handle `hangisi` (STD_OUTPUT_HANDLE or STD_ERROR_HANDLE).
void standartYaz(DWORD hangisi, const std::string& metin) {
  HANDLE h = GetStdHandle(hangisi);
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

}  // namespace

void standartCikti(const std::string& metin) { standartYaz(STD_OUTPUT_HANDLE, metin); }

void standartHata(const std::string& metin) { standartYaz(STD_ERROR_HANDLE, metin); }

void bitisteSil(const std::string&) {}

CocukSurecler cocukSurecleri(long long) { return {}; }

// ---- Finding programs ----

// A bare program name ("reg") is looked for on PATH only: CreateProcessW alone would try the
// program's own folder and the current folder first, where anybody may have left a "reg.exe".
std::string programBul(const std::string& program) {
  if (program.find_first_of("\\/:") != std::string::npos) return program;
  std::string ad = program;
  if (ad.size() < 4 || _stricmp(ad.c_str() + ad.size() - 4, ".exe") != 0) ad += ".exe";
  const std::string yollar = ortamDegiskeni("PATH").value_or("");
  std::size_t bas = 0;
  while (bas <= yollar.size()) {
    std::size_t son = yollar.find(';', bas);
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
  static const HANDLE is = [] {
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

  int bekle() override {
    WaitForSingleObject(h_.al(), INFINITE);
    DWORD kod = 0;
    if (!GetExitCodeProcess(h_.al(), &kod)) return -1;
    return static_cast<int>(kod);
  }
  bool bitti() override { return WaitForSingleObject(h_.al(), 0) == WAIT_OBJECT_0; }
  void sonlandir() override { TerminateProcess(h_.al(), 1); }
  long long kimlik() const override { return pid_; }

 private:
  Tutamac h_;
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
  if (kesildi) sonuc.hata = Hata("komut zaman aşımına uğradı", kHataSureDoldu);
  return sonuc;
}

namespace {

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
  const std::string bulunan = programBul(program);
  if (bulunan.empty()) {
    KomutSonucu s;
    s.hata = Hata(program + " bulunamadı");
    return s;
  }
  KomutSonucu s = komutCalistir(gizliKomut(bulunan, argumanlar));
  s.Cikti = konsolMetni(s.Cikti);
  return s;
}
