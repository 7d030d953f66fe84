// Windows side of the browser fallback: the browser candidates, their start, and whether a
// running browser holds a profile folder.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "pencere/pencere_tarayici.hpp"
#include "platform/metin_windows.hpp"
#include "platform/platform.hpp"
#include "platform/surec_windows.hpp"

// Chromium-based browsers (Edge, Chrome) keep the file "lockfile" in their profile folder open
// for writing, shared for reading only, while they run: opening it for writing then fails
// with a sharing violation. A file left by a browser that died opens.
bool tarayiciProfiliKullanimda(const std::string& klasor) {
  const std::wstring kilit = genis(klasor + "\\lockfile");
  HANDLE h = CreateFileW(kilit.c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

std::string tarayiciAdi() { return "Edge"; }

std::string tarayiciBul() {
  static const std::pair<const char*, const char*> adaylar[] = {
      {"ProgramFiles(x86)", "Microsoft\\Edge\\Application\\msedge.exe"},
      {"ProgramFiles", "Microsoft\\Edge\\Application\\msedge.exe"},
      {"ProgramFiles", "Google\\Chrome\\Application\\chrome.exe"},
      {"ProgramFiles(x86)", "Google\\Chrome\\Application\\chrome.exe"},
      {"LOCALAPPDATA", "Google\\Chrome\\Application\\chrome.exe"},
  };
  for (const auto& [degisken, kalan] : adaylar) {
    const auto kok = ortamDegiskeni(degisken);
    if (!kok || kok->empty()) continue;
    std::string yolu = *kok;
    if (yolu.back() != '\\' && yolu.back() != '/') yolu += '\\';
    yolu += kalan;
    if (GetFileAttributesW(genis(yolu).c_str()) != INVALID_FILE_ATTRIBUTES) return yolu;
  }
  return "";
}

Hata tarayiciBaslat(const std::string& program, const std::vector<std::string>& argumanlar,
                    std::shared_ptr<Surec>& surec) {
  std::wstring satir = genis(windowsKomutSatiri(program, argumanlar));
  const std::wstring uygulama = genis(program);

  // The null device as standard input and outputs; the handle list keeps every other
  // inheritable handle of the launcher out of the browser.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE bos = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &sa, OPEN_EXISTING, 0, nullptr);
  if (bos == INVALID_HANDLE_VALUE) return sistemHatasi(GetLastError());

  SIZE_T boyut = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &boyut);
  std::vector<unsigned char> liste(boyut);
  auto* nitelik = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(liste.data());
  bool nitelikVar = InitializeProcThreadAttributeList(nitelik, 1, 0, &boyut) != 0;
  if (nitelikVar) {
    nitelikVar = UpdateProcThreadAttribute(nitelik, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &bos,
                                           sizeof bos, nullptr, nullptr) != 0;
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = nitelikVar ? sizeof si : sizeof si.StartupInfo;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = bos;
  si.StartupInfo.hStdOutput = bos;
  si.StartupInfo.hStdError = bos;
  if (nitelikVar) si.lpAttributeList = nitelik;
  PROCESS_INFORMATION pi{};
  const DWORD bayrak = CREATE_UNICODE_ENVIRONMENT | (nitelikVar ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const BOOL ok = CreateProcessW(uygulama.c_str(), satir.data(), nullptr, nullptr, TRUE, bayrak,
                                 nullptr, nullptr, &si.StartupInfo, &pi);
  const DWORD e = GetLastError();
  if (nitelikVar) DeleteProcThreadAttributeList(nitelik);
  CloseHandle(bos);
  if (!ok) return sistemHatasi(e);
  CloseHandle(pi.hThread);
  surec = windowsSureci(pi.hProcess, pi.dwProcessId);
  return {};
}
