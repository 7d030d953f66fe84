// Linux edition of the window: the Turkish page shown for one that cannot be reached
// ("Sayfa açılamadı"), and the reload after the web process died.
#include <algorithm>
#include <string>

#include "cekirdek/ortam.hpp"
#include "cekirdek/urun.hpp"
#include "pencere/pencere_linux.hpp"

namespace gtk_pencere {

namespace {

// The page shown in place of one the view cannot show: what happened, in Turkish, and a link
// back to the address; with `yenile` > 0 the page tries the address again by itself after
// that many seconds.
std::string durumSayfasi(const std::string& baslik, const std::string& metin,
                         const std::string& adres, int yenile) {
  gchar* a = g_markup_escape_text(adres.c_str(), -1);
  gchar* ad = g_markup_escape_text(urun().Ad.c_str(), -1);
  std::string html =
      "<!doctype html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>" +
      std::string(ad) + "</title>";
  if (yenile > 0) {
    html += "<meta http-equiv=\"refresh\" content=\"" + std::to_string(yenile) + ";url=" + a +
            "\">";
  }
  html +=
      "<style>body{margin:0;height:100vh;display:flex;align-items:center;"
      "justify-content:center;background:#111827;color:#e5e7eb;font:16px system-ui,sans-serif}"
      "main{max-width:520px;padding:32px;border-radius:14px;background:#1f2937;"
      "box-shadow:0 10px 30px #0006}h1{font-size:22px;margin:0 0 12px}p{line-height:1.5;"
      "color:#cbd5e1}a{display:inline-block;margin-top:16px;padding:10px 18px;border-radius:8px;"
      "background:#2563eb;color:#fff;text-decoration:none;font-weight:600}</style></head><body>"
      "<main><h1>" +
      baslik + "</h1><p>" + metin + "</p><a href=\"" + a + "\">Yeniden dene</a></main></body></html>";
  g_free(ad);
  g_free(a);
  return html;
}

}  // namespace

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
    const std::string metin =
        urun().Kip != "bulut"
            ? std::string("Programın yerel sunucusu şu anda yanıt vermiyor; program onu yeniden "
                          "başlatıyor. Sayfa birazdan kendiliğinden açılır.")
            : std::string("Sunucuya ulaşılamadı. İnternet bağlantısını denetleyin; bağlantı "
                          "gelince sayfa kendiliğinden açılır.");
    const std::string html = durumSayfasi("Sayfa açılamadı", metin, adres, 10);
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
      const std::string html = durumSayfasi(
          "Sayfa kapandı",
          "Uygulama sayfası kısa sürede birkaç kez beklenmedik biçimde kapandı. Verileriniz "
          "sunucuda saklanır; sayfayı yeniden açabilirsiniz. Sorun sürerse programı kapatıp "
          "yeniden başlatın.",
          adres, 0);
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
