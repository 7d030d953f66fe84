// Linux edition of the window: pop-up windows of the application (a receipt, a report, a
// print preview) and the rule for a page's new window.
#include <algorithm>
#include <string>

#include "cekirdek/ortam.hpp"
#include "cekirdek/urun.hpp"
#include "kopru/adres.hpp"
#include "pencere/pencere.hpp"
#include "pencere/pencere_linux.hpp"

namespace gtk_pencere {

namespace {

void acilirBasligi(WebKitWebView* v, GParamSpec*, gpointer pencere) {
  const gchar* baslik = webkit_web_view_get_title(v);
  gtk_window_set_title(GTK_WINDOW(pencere), baslik && *baslik ? baslik : urun().Ad.c_str());
}

// The page has built the pop-up's content: show it in a window of its own above the
// application's window (closed with it), at the size the page asked for.
void acilirHazir(WebKitWebView* v, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  try {
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GdkRectangle g{0, 0, 0, 0};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(v), &g);
    gtk_window_set_default_size(GTK_WINDOW(w), g.width > 0 ? g.width : 800,
                                g.height > 0 ? g.height : 600);
    if (GdkPixbuf* i = ikon()) gtk_window_set_icon(GTK_WINDOW(w), i);
    if (p->pencere && !p->bitti) {
      gtk_window_set_transient_for(GTK_WINDOW(w), GTK_WINDOW(p->pencere));
      gtk_window_set_destroy_with_parent(GTK_WINDOW(w), TRUE);
    }
    acilirBasligi(v, nullptr, w);
    g_signal_connect(v, "notify::title", G_CALLBACK(acilirBasligi), w);
    gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(v));
    gtk_widget_show_all(w);
  } catch (...) {
  }
}

// The pop-up's view is gone: its documents get no more replies, and the ports that they
// opened close.
void acilirGitti(GtkWidget* w, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  WebKitWebView* v = WEBKIT_WEB_VIEW(w);
  auto& a = p->acilirlar;
  a.erase(std::remove(a.begin(), a.end(), v), a.end());
  belgelerGitti(p, v);
}

// The pop-up shares the application's web process, data, settings and content manager (WebKit
// gives related views one): its top document has a bridge of its own, whose replies the
// document's name in the bridge's world brings back to it.
GtkWidget* acilirYap(WebKitWebView* ana, Pencere* p) {
  GtkWidget* v = webkit_web_view_new_with_related_view(ana);
  p->acilirlar.push_back(WEBKIT_WEB_VIEW(v));
  // What another site's window opens is that site's too.
  if (ana != p->gorunum && yabanciAcilirMi(ana)) yabanciAcilirYap(WEBKIT_WEB_VIEW(v));
  g_signal_connect(v, "destroy", G_CALLBACK(acilirGitti), p);
  g_signal_connect(v, "load-changed", G_CALLBACK(yuklemeDegisti), p);
  g_signal_connect(v, "ready-to-show", G_CALLBACK(acilirHazir), p);
  g_signal_connect(v, "close", G_CALLBACK(acilirKapat), nullptr);
  g_signal_connect(v, "create", G_CALLBACK(yeniPencereIstegi), p);
  g_signal_connect(v, "print", G_CALLBACK(yazdir), p);
  return v;
}

}  // namespace

// window.close() in the pop-up: its window goes (or the view alone, before it was shown).
void acilirKapat(WebKitWebView* v, gpointer) {
  GtkWidget* ust = gtk_widget_get_toplevel(GTK_WIDGET(v));
  gtk_widget_destroy(GTK_IS_WINDOW(ust) ? ust : GTK_WIDGET(v));
}

// A page's new window: addresses outside the application go to the desktop's programs; the
// application's own pages, a blank window that the page fills itself (window.open("")), and a
// receipt or attachment that the page made (blob:, data:) open in a pop-up window, as a browser
// opens them; any other scheme is refused with a log line.
GtkWidget* yeniPencereIstegi(WebKitWebView* v, WebKitNavigationAction* eylem, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  try {
    if (p->bitti) return nullptr;
    WebKitURIRequest* istek = webkit_navigation_action_get_request(eylem);
    const gchar* uri = istek ? webkit_uri_request_get_uri(istek) : nullptr;
    const std::string adres = uri ? uri : "";
    // The rule that the Windows edition keeps too (kopru/adres).
    switch (yeniPencereKarari(p->ayar.Adres, adres)) {
      case YeniPencere::Acilir:
        return acilirYap(v, p);
      case YeniPencere::Dis:
        disAc(adres);
        break;
      case YeniPencere::Hicbiri:
        gunluk("yeni pencere açılmadı (%v:)",
               adres.substr(0, std::min<std::size_t>(adres.find(':'), 24)));
        break;
    }
  } catch (...) {
  }
  return nullptr;
}

}  // namespace gtk_pencere
