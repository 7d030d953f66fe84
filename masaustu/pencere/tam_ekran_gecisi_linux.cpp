// Linux edition of the window: full screen and kiosk, with or without a window manager, and
// following the window manager's own changes.
#include <gdk/gdkx.h>

#include "kopru/kopru.hpp"
#include "kopru/tam_ekran.hpp"
#include "pencere/pencere_linux.hpp"

namespace gtk_pencere {

namespace {

bool wmTamEkranDestekler(GtkWidget* w) {
  GdkScreen* ekran = gtk_widget_get_screen(w);
  if (!GDK_IS_X11_SCREEN(ekran)) return true;
  return gdk_x11_screen_supports_net_wm_hint(
      ekran, gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN"));
}

}  // namespace

void tamEkranUygula(Pencere* p, bool acik) {
  p->tamEkran = acik;
  p->tamEkranIstegi = g_get_monotonic_time();
  GtkWindow* w = GTK_WINDOW(p->pencere);
  gtk_widget_set_visible(p->basCubugu, !acik);
  const bool wm = wmTamEkranDestekler(p->pencere);
  if (acik) {
    // Without a window manager nobody acts on the request: cover the monitor directly. The
    // request is not made then either: GTK takes a request on a window not yet shown as done
    // and would keep the title bar hidden after full screen has ended, as nobody answers.
    if (wm) gtk_window_fullscreen(w);
    if (!wm) {
      GdkRectangle alan{0, 0, 1366, 820};
      GdkDisplay* ekran = gtk_widget_get_display(p->pencere);
      GdkMonitor* m =
          gtk_widget_get_window(p->pencere)
              ? gdk_display_get_monitor_at_window(ekran, gtk_widget_get_window(p->pencere))
              : gdk_display_get_primary_monitor(ekran);
      if (!m) m = gdk_display_get_monitor(ekran, 0);
      if (m) gdk_monitor_get_geometry(m, &alan);
      p->elleTamEkran = true;
      gtk_window_move(w, alan.x, alan.y);
      gtk_window_resize(w, alan.width, alan.height);
    }
  } else {
    if (wm) gtk_window_unfullscreen(w);
    // The frame comes back however full screen began (GTK hides it by itself in full screen).
    gtk_widget_set_child_visible(p->basCubugu, TRUE);
    if (p->elleTamEkran) {
      p->elleTamEkran = false;
      const bool ozel = p->ayar.Genislik != 0;
      gtk_window_resize(w, ozel ? p->ayar.Genislik : 1366, ozel ? p->ayar.Yukseklik : 820);
    }
    gtk_window_maximize(w);
  }
  gtk_widget_show(p->pencere);
  if (p->tamEkranOgesi) {
    g_signal_handler_block(p->tamEkranOgesi, p->tamEkranSinyali);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(p->tamEkranOgesi), acik);
    g_signal_handler_unblock(p->tamEkranOgesi, p->tamEkranSinyali);
  }
  if (tamEkranBildirilir(p->ayar)) tamEkranBildir(acik, p->ayar.Kiosk);
}

void tamEkranDegistir(Pencere* p) {
  if (auto yeni = tamEkranGecisi(p->ayar, p->tamEkran)) tamEkranUygula(p, *yeni);
}

// The window manager may change full screen by itself (its own key, a monitor change): the
// window follows, so that its header bar, the menu's check mark and the page's state stay
// true; a kiosk window goes back to full screen. The window's own requests answer within a
// moment and are not taken for the window manager's.
gboolean pencereDurumu(GtkWidget*, GdkEventWindowState* e, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  try {
    if (p->bitti || !(e->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)) return FALSE;
    if (g_get_monotonic_time() - p->tamEkranIstegi < G_USEC_PER_SEC) return FALSE;
    const bool tam = (e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    if (auto yeni = sistemTamEkrani(p->ayar, p->tamEkran, tam)) tamEkranUygula(p, *yeni);
  } catch (...) {
  }
  return FALSE;
}

}  // namespace gtk_pencere
