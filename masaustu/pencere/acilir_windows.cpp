// Windows edition of the window: the new-window rule of the web view, and opening addresses
// with the shell.
#include <windows.h>
// after windows.h, which it needs
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>

#include "cekirdek/ortam.hpp"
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
    case YeniPencere::Hicbiri: {
      a->cagir(wv2::NewWindowArgs_put_Handled, 1);
      // Only the scheme: the rest may hold what the page put in it.
      const std::size_t iki = adres.find(':');
      gunluk("yeni pencere açılmadı (%v:)", adres.substr(0, std::min<std::size_t>(iki, 24)));
      break;
    }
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
  // The shell's handlers may be COM objects: the calling task (a page message's, say) gets an
  // apartment for the call, unless it has one already.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ShellExecuteW(nullptr, L"open", g, nullptr, nullptr, SW_SHOWNORMAL);
  if (SUCCEEDED(com)) CoUninitialize();
}
