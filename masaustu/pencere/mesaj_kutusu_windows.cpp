// The message box of the Windows edition: MessageBoxW with the information icon.
#include <windows.h>

#include "pencere/mesaj_kutusu.hpp"
#include "platform/metin_windows.hpp"

void mesajKutusu(const std::string& baslik, const std::string& metin) {
  const std::wstring b = genis(baslik), m = genis(metin);
  MessageBoxW(nullptr, m.c_str(), b.c_str(), MB_OK | MB_ICONINFORMATION);
}
