// Single instance of the Windows edition: a named mutex of the logon session whose handle
// stays open for the life of the process.
#include <windows.h>

#include <atomic>

#include "platform/metin_windows.hpp"
#include "platform/tek_ornek.hpp"

namespace {
std::atomic<bool> ilkOrnekBiziz{false};

std::wstring mutexAdi(const std::string& ad) { return genis("Local\\" + ad); }
}  // namespace

bool tekOrnekAl(const std::string& ad, const std::string&) {
  HANDLE m = CreateMutexW(nullptr, FALSE, mutexAdi(ad).c_str());
  const DWORD e = GetLastError();
  // The handle stays open for the life of the process; a failure counts as first instance.
  const bool ilk = !(m != nullptr && e == ERROR_ALREADY_EXISTS);
  if (ilk && m) ilkOrnekBiziz = true;
  return ilk;
}

bool tekOrnekBaskasinda(const std::string& ad, const std::string&) {
  if (ilkOrnekBiziz) return false;
  HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, mutexAdi(ad).c_str());
  if (!m) return false;
  CloseHandle(m);
  return true;
}
