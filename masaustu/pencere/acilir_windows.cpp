// Windows edition of the window: the new-window rule of the web view, and opening addresses
// with the shell.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <functional>
#include <mutex>
#include <string>

#include "kopru/adres.hpp"
#include "pencere/pencere_windows.hpp"
#include "pencere/webview2_windows.hpp"
#include "platform/metin_windows.hpp"
#include "platform/platform.hpp"

// ---- Pop-ups ----

void yerlesikPencere::yeniPencereIstegi(comNesne* a) {
  kelime uri = 0;
  a->cagir(wv2::NewWindowArgs_get_Uri, &uri);
  const std::string adres = comMetin(reinterpret_cast<wchar_t*>(uri));
  switch (yeniPencereKarari(ayar.Adres, adres)) {
    case YeniPencere::Acilir:
      break;  // left unhandled: the runtime opens its pop-up
    case YeniPencere::Dis:
      disAc(adres);
      a->cagir(wv2::NewWindowArgs_put_Handled, 1);
      break;
    case YeniPencere::Hicbiri:
      a->cagir(wv2::NewWindowArgs_put_Handled, 1);
      break;
  }
}

// ---- Opening addresses ----

namespace {
std::mutex disKilidi;
std::function<void(const std::string&)> disYerine;
}  // namespace

void disAcDegistir(std::function<void(const std::string& adres)> islev) {
  std::lock_guard<std::mutex> k(disKilidi);
  disYerine = std::move(islev);
}

void disAc(const std::string& adres) {
  std::function<void(const std::string&)> f;
  {
    std::lock_guard<std::mutex> k(disKilidi);
    f = disYerine;
  }
  if (f) return f(adres);
  const GenisMetin g = w(adres);
  if (!g.p()) return;
  ShellExecuteW(nullptr, L"open", g, nullptr, nullptr, SW_SHOWNORMAL);
}
