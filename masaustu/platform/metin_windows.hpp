// Text helpers of the Windows edition: UTF-8 to and from UTF-16, and the Turkish text of a
// system error code.
#pragma once

#include <windows.h>

#include <string>

#include "platform/hata.hpp"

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

// Returns the Turkish text of the common file, folder and device errors, or "" for the others.
inline std::string windowsHataMetni(DWORD kod) {
  switch (kod) {
    case ERROR_FILE_NOT_FOUND:
      return "böyle bir dosya yok";
    case ERROR_PATH_NOT_FOUND:
      return "yoldaki klasörlerden biri yok";
    case ERROR_DIRECTORY:
      return "yoldaki klasörlerden biri klasör değil, dosya";
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return "böyle bir sürücü ya da paylaşım yok";
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return "erişim izni yok";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return "dosya başka bir program tarafından kullanılıyor";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "diskte yer kalmadı";
    case ERROR_WRITE_PROTECT:
      return "disk salt okunur";
    case ERROR_FILENAME_EXCED_RANGE:
      return "yol çok uzun";
    case ERROR_INVALID_NAME:
      return "dosya adı geçersiz";
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return "bu adda bir dosya zaten var";
    case ERROR_DIR_NOT_EMPTY:
      return "klasör boş değil";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "bellek yetmedi";
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
      return "diskte okuma ya da yazma hatası";
    case ERROR_NOT_SAME_DEVICE:
      return "dosya başka bir diske taşınamaz";
    case ERROR_CANT_RESOLVE_FILENAME:
      return "yolda çok fazla bağlantı var";
    case ERROR_BAD_EXE_FORMAT:
      return "program bu Windows'ta çalıştırılamıyor";
    default:
      return "";
  }
}

// Returns an error holding the Turkish text for `kod`, and `kod` as its code: the project's own
// text for the common file errors, the system's (Turkish on a Turkish system) for the others.
inline Hata sistemHatasi(DWORD kod) {
  if (std::string t = windowsHataMetni(kod); !t.empty()) return Hata(t, static_cast<int>(kod));
  wchar_t* tampon = nullptr;
  // The system's Turkish text where its language pack is there, else its own language's.
  DWORD n = 0;
  for (DWORD dil : {static_cast<DWORD>(MAKELANGID(LANG_TURKISH, SUBLANG_DEFAULT)), DWORD{0}}) {
    n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, kod, dil, reinterpret_cast<wchar_t*>(&tampon), 0, nullptr);
    if (n && tampon) break;
    if (tampon) LocalFree(tampon);
    tampon = nullptr;
  }
  std::string metin;
  if (n && tampon) {
    metin = dar(std::wstring(tampon, n));
    while (!metin.empty() && (metin.back() == '\n' || metin.back() == '\r' || metin.back() == ' '))
      metin.pop_back();
  }
  if (tampon) LocalFree(tampon);
  if (metin.empty()) metin = "sistem hatası (" + std::to_string(kod) + ")";
  return Hata(metin, static_cast<int>(kod));
}

// Returns an error holding the system's text for the calling thread's last error.
inline Hata sonHata() { return sistemHatasi(GetLastError()); }
