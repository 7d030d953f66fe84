// Environment variables of the Windows edition: the process's UTF-16 block, as UTF-8 text.
#include <windows.h>

#include "platform/metin_windows.hpp"
#include "platform/ortam_degiskeni.hpp"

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
