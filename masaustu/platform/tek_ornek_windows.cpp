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

TekOrnekSonucu tekOrnekAl(const std::string& ad, const std::string&, std::string& neden) {
  HANDLE m = CreateMutexW(nullptr, FALSE, mutexAdi(ad).c_str());
  const DWORD e = GetLastError();
  if (!m) {
    neden = "Local\\" + ad + " tek örnek nesnesi oluşturulamadı: " + windowsHataMetni(e);
    return TekOrnekSonucu::Olmadi;
  }
  // The handle stays open for the life of the process.
  if (e == ERROR_ALREADY_EXISTS) return TekOrnekSonucu::Baska;
  ilkOrnekBiziz = true;
  return TekOrnekSonucu::Ilk;
}

bool tekOrnekBaskasinda(const std::string& ad, const std::string&) {
  if (ilkOrnekBiziz) return false;
  HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, mutexAdi(ad).c_str());
  if (!m) return false;
  CloseHandle(m);
  return true;
}
