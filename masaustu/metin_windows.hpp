// Text helpers of the Windows edition: UTF-8 to and from UTF-16, and the Turkish text of a
// system error code.
#pragma once

#include <windows.h>

#include <string>

#include "hata.hpp"

// Returns `s` (UTF-8) as UTF-16.
inline std::wstring genis(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// Returns `w` (UTF-16) as UTF-8; an unpaired surrogate becomes U+FFFD.
inline std::string dar(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

// Returns an error holding the system's text for `kod`.
inline Hata sistemHatasi(DWORD kod) {
  wchar_t* tampon = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, kod, 0, reinterpret_cast<wchar_t*>(&tampon), 0, nullptr);
  std::string metin;
  if (n && tampon) {
    metin = dar(std::wstring(tampon, n));
    while (!metin.empty() && (metin.back() == '\n' || metin.back() == '\r' || metin.back() == ' '))
      metin.pop_back();
  }
  if (tampon) LocalFree(tampon);
  if (metin.empty()) metin = "sistem hatası " + std::to_string(kod);
  return Hata(metin);
}

// Returns an error holding the system's text for the calling thread's last error.
inline Hata sonHata() { return sistemHatasi(GetLastError()); }
