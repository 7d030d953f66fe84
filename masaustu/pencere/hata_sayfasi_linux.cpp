// Linux edition of the window: the Turkish page shown for one that cannot be reached
// ("Sayfa açılamadı"), and the reload after the web process died.
#include <algorithm>
#include <string>

#include "cekirdek/ortam.hpp"
#include "cekirdek/urun.hpp"
#include "pencere/pencere.hpp"
#include "pencere/pencere_linux.hpp"

namespace gtk_pencere {

// A page that cannot be reached (no network for a cloud product, the local server not yet
// back after it died) gets a Turkish page instead of the engine's English one, and tries
// again by itself every ten seconds, so a till with nobody at it comes back with the network.
gboolean yuklenemedi(WebKitWebView* v, WebKitLoadEvent, gchar* adres, GError* hata, gpointer) {
  if (!hata || g_error_matches(hata, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(hata, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(hata, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD) ||
      !adres || !*adres) {
    return FALSE;  // a download, a stopped load or a new navigation: nothing failed
  }
  try {
    gunluk("sayfa açılamadı: %v (%v)", adres, hata->message);
    const std::string html = durumSayfasi("Sayfa açılamadı", sayfaAcilamadiMetni(), adres, 10);
    webkit_web_view_load_alternate_html(v, html.c_str(), adres, nullptr);
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

// A web process that dies leaves an empty window on a till that nobody watches: load the
// page again, but at most three times a minute so a page that always crashes cannot loop.
void sayfaIslemiBitti(WebKitWebView* v, WebKitWebProcessTerminationReason neden, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  if (neden == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  try {
    const gint64 simdi = g_get_monotonic_time();
    auto& y = p->yenidenYuklemeler;
    y.erase(std::remove_if(y.begin(), y.end(),
                           [simdi](gint64 t) { return simdi - t > 60 * G_USEC_PER_SEC; }),
            y.end());
    if (y.size() >= 3) {
      gunluk("sayfa işlemi yine kapandı, sayfa yeniden yüklenmiyor");
      // A frozen picture of the till would look alive: say what happened, with a way back.
      const gchar* son = webkit_web_view_get_uri(v);
      const std::string adres = son && *son ? son : p->ayar.Adres;
      const std::string html = durumSayfasi("Sayfa kapandı", sayfaKapandiMetni(), adres, 0);
      webkit_web_view_load_alternate_html(v, html.c_str(), adres.c_str(), nullptr);
      return;
    }
    y.push_back(simdi);
    gunluk("sayfa işlemi beklenmedik biçimde kapandı, sayfa yeniden yükleniyor");
    const gchar* uri = webkit_web_view_get_uri(v);
    webkit_web_view_load_uri(v, uri && *uri ? uri : p->ayar.Adres.c_str());
  } catch (...) {
  }
}

}  // namespace gtk_pencere
