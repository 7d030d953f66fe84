// Windows side of the browser fallback: whether a running browser holds a profile folder.
// (The browser candidates and their start are in pencere_windows.)
#include <windows.h>

#include <string>

#include "platform/metin_windows.hpp"
#include "pencere/pencere_tarayici.hpp"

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
