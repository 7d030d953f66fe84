// Windows edition of the window: the Turkish page shown for one that cannot be reached
// ("Sayfa açılamadı") instead of the runtime's English one, and the reload after the page's
// process ended, as the Linux edition does.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "cekirdek/ortam.hpp"
#include "pencere/pencere.hpp"
#include "pencere/pencere_windows.hpp"
#include "pencere/webview2_windows.hpp"

namespace {

// Returns the address the web view shows, or `yedek` when it shows none of its own (a page
// given as text, a blank one).
std::string gosterilenAdres(comNesne* wv, const std::string& yedek) {
  kelime kaynak = 0;
  wv->cagir(wv2::WebView_get_Source, &kaynak);
  const std::string adres = comMetin(reinterpret_cast<wchar_t*>(kaynak));
  if (adres.rfind("http://", 0) == 0 || adres.rfind("https://", 0) == 0) return adres;
  return yedek;
}

}  // namespace

void yerlesikPencere::gezinmeBitti(comNesne* a) {
  std::int32_t basarili = 1;
  std::uint32_t durum = 0;
  a->cagir(wv2::NavigationArgs_get_IsSuccess, reinterpret_cast<std::uint32_t*>(&basarili));
  if (basarili || !wv) return;
  a->cagir(wv2::NavigationArgs_get_WebErrorStatus, &durum);
  // A navigation stopped for another one (or for a download) failed at nothing.
  if (durum == wv2::WebErrorStatusOperationCanceled) return;
  const std::string adres = gosterilenAdres(wv, ayar.Adres);
  gunluk("sayfa açılamadı: %v (hata %d)", adres, static_cast<long long>(durum));
  wv->cagir(wv2::WebView_NavigateToString,
            durumSayfasi("Sayfa açılamadı", sayfaAcilamadiMetni(), adres, 10));
}

void yerlesikPencere::surecBitti(comNesne* a) {
  std::uint32_t tur = 0;
  a->cagir(wv2::ProcessFailedArgs_get_ProcessFailedKind, &tur);
  if (!wv) return;
  if (tur == wv2::ProcessFailedBrowserExited) {
    // The runtime's own process is gone with every view of it: this view shows nothing more.
    gunluk("WebView2 tarayıcı süreci beklenmedik biçimde kapandı");
    return;
  }
  if (tur != wv2::ProcessFailedRenderExited && tur != wv2::ProcessFailedRenderUnresponsive) {
    return;  // a frame's or a helper's process: the page itself still stands
  }
  // An empty window on a till that nobody watches: load the page again, but at most three
  // times a minute, so a page that always crashes cannot loop.
  const auto simdi = std::chrono::steady_clock::now();
  auto& y = yenidenYuklemeler;
  y.erase(std::remove_if(y.begin(), y.end(),
                         [simdi](auto t) { return simdi - t > std::chrono::minutes(1); }),
          y.end());
  if (y.size() >= 3) {
    gunluk("sayfa işlemi yine kapandı, sayfa yeniden yüklenmiyor");
    wv->cagir(wv2::WebView_NavigateToString, durumSayfasi("Sayfa kapandı", sayfaKapandiMetni(),
                                                          gosterilenAdres(wv, ayar.Adres), 0));
    return;
  }
  y.push_back(simdi);
  gunluk("sayfa işlemi beklenmedik biçimde kapandı, sayfa yeniden yükleniyor");
  wv->cagir(wv2::WebView_Reload);
}
