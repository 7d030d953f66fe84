// Linux edition of the window: the WebKitGTK host in a GTK 3 window and its life. It makes
// the view and the window, runs the main loop, brings the window back from the tray, closes
// it, and hooks up the page messages and the script runner; its other concerns (menu, full
// screen, pop-ups, downloads, printing, the web process's set-up, the unreachable page, the
// theme) are files of their own that share the window record (pencere_linux.hpp).
#include <gdk/gdkx.h>
#include <glib-unix.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cekirdek/ortam.hpp"
#include "cekirdek/urun.hpp"
#include "kopru/kopru.hpp"
#include "kopru/kopru_port.hpp"
#include "kopru/tam_ekran.hpp"
#include "pencere/pencere.hpp"
#include "pencere/pencere_linux.hpp"
#include "pencere/pencere_tarayici.hpp"
#include "pencere/tepsi.hpp"
#include "platform/gomulu.hpp"
#include "platform/kalici.hpp"
#include "platform/platform.hpp"

namespace gtk_pencere {

namespace {

std::mutex aktifKilidi;
Pencere* aktifPencere = nullptr;

// Makes the record of a new run; it stays reachable to the end of the process.
Pencere* yeniPencere() {
  static Kalici<std::deque<Pencere>> kayitlar;
  return &kayitlar->emplace_back();
}

Pencere* aktif() {
  std::lock_guard<std::mutex> k(aktifKilidi);
  return aktifPencere;
}

void aktifAyarla(Pencere* p) {
  std::lock_guard<std::mutex> k(aktifKilidi);
  aktifPencere = p;
}

// ---- UI-thread queue ----

gboolean kuyrukCalistir(gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  std::vector<std::function<void()>> isler;
  {
    std::lock_guard<std::mutex> k(p->kuyrukKlt);
    isler.swap(p->kuyruk);
  }
  for (auto& is : isler) {
    if (p->bitti) break;  // work queued for a window that is gone is dropped
    try {
      is();
    } catch (...) {
    }
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

// Queues `is` to run on the UI thread, always at a later turn of the main loop.
void uiDa(Pencere* p, std::function<void()> is) {
  {
    std::lock_guard<std::mutex> k(p->kuyrukKlt);
    p->kuyruk.push_back(std::move(is));
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, kuyrukCalistir, p, nullptr);
}

namespace {

// The display goes away when the user logs out: GDK then ends the process at once, which is
// no crash of the window. Its running marker goes first.
int (*oncekiGcHatasi)(Display*) = nullptr;
int ekranKoptu(Display* d) {
  calisiyorIsaretiniSil();
  return oncekiGcHatasi ? oncekiGcHatasi(d) : 0;
}

bool gtkHazir() {
  static int durum = -1;
  if (durum < 0) {
    // The window's class is the product's folder name, as the browser fallback's --class.
    const std::string sinif = urun().Klasor;
    if (!sinif.empty()) g_set_prgname(sinif.c_str());
    durum = gtk_init_check(nullptr, nullptr) ? 1 : 0;
    if (durum == 1 && GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
      oncekiGcHatasi = XSetIOErrorHandler(ekranKoptu);
    }
  }
  return durum == 1;
}

}  // namespace

GdkPixbuf* ikon() {
  static GdkPixbuf* p = [] {
    GdkPixbufLoader* y = gdk_pixbuf_loader_new();
    const std::string_view v = ikonPng();
    GdkPixbuf* sonuc = nullptr;
    if (gdk_pixbuf_loader_write(y, reinterpret_cast<const guchar*>(v.data()), v.size(), nullptr) &&
        gdk_pixbuf_loader_close(y, nullptr)) {
      sonuc = gdk_pixbuf_loader_get_pixbuf(y);
      if (sonuc) g_object_ref(sonuc);
    } else {
      gdk_pixbuf_loader_close(y, nullptr);
    }
    g_object_unref(y);
    return sonuc;
  }();
  return p;
}

namespace {

// ---- Web view ----

// One web context per profile for the life of the process: its website data (local storage
// with the port permissions, cookies, cache) lives in the data folder's "WebKit-" + profile.
// WebKit keeps cookies in memory only unless it is given a store: "cerezler.sqlite" there
// keeps those with an expiry ("Beni hatırla") across starts, as a browser does. The setup
// screen's window keeps its own apart and for the run only: its server is new at every start.
WebKitWebContext* baglam(const std::string& profil) {
  static Kalici<std::map<std::string, WebKitWebContext*>> baglamTablosu;
  auto& baglamlar = *baglamTablosu;
  auto it = baglamlar.find(profil);
  if (it != baglamlar.end()) return it->second;
  const std::string klasor = yol(veriKlasoru(), "WebKit-" + profil);
  if (Hata h = klasorOlustur(klasor)) gunluk("%v", h.metin());
  const std::string onbellek = yol(klasor, "onbellek");
  WebKitWebsiteDataManager* veri = webkit_website_data_manager_new(
      "base-data-directory", klasor.c_str(), "base-cache-directory", onbellek.c_str(), nullptr);
  if (profil != "sihirbaz") {
    const std::string cerezler = yol(klasor, "cerezler.sqlite");
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(veri), cerezler.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  WebKitWebContext* c = webkit_web_context_new_with_website_data_manager(veri);
  g_object_unref(veri);
  g_signal_connect(c, "download-started", G_CALLBACK(indirmeBasladi), nullptr);
  baglamlar[profil] = c;
  return c;
}

WebKitWebView* gorunumYap(const std::string& profil) {
  WebKitUserContentManager* icerik = icerikYap();

  WebKitSettings* ayarlar = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(ayarlar, FALSE);
  webkit_settings_set_hardware_acceleration_policy(ayarlar,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_javascript_can_open_windows_automatically(ayarlar, TRUE);
  const char* ua = webkit_settings_get_user_agent(ayarlar);
  const std::string tamUa =
      std::string(ua ? ua : "") + " VorlekMasaustu/" + SURUM + " (" + urun().Kod + ")";
  webkit_settings_set_user_agent(ayarlar, tamUa.c_str());

  GtkWidget* v =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", baglam(profil),
                              "user-content-manager", icerik, "settings", ayarlar, nullptr));
  g_object_unref(icerik);
  g_object_unref(ayarlar);
  g_object_ref_sink(v);
  // The view starts in its page's own colour, so that nothing white flashes before the page
  // draws: the setup screen is dark, the application's pages light.
  const GdkRGBA zemin = gorunumZemini(profil);
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(v), &zemin);
  return WEBKIT_WEB_VIEW(v);
}

// A view made ahead of its window by pencereHazirla, with its profile and the address it
// loads ("" for about:blank).
std::string hazirProfil;
std::string hazirYuklenen;
WebKitWebView* hazirGorunum = nullptr;

// ---- Tray ----

// A notification or tray item may outlive its window: then there is nothing to bring back.
void one(Pencere* p) {
  if (p->bitti || !p->pencere) return;
  gtk_widget_show(p->pencere);
  gtk_window_present(GTK_WINDOW(p->pencere));
  if (p->tamEkran) tamEkranUygula(p, true);
}

void kapatKesin(Pencere* p) {
  p->cikis = true;
  if (p->pencere) gtk_widget_destroy(p->pencere);
}

void tepsiEkle(Pencere* p) {
  TepsiMenusu m;
  m.Ac = [p] { one(p); };
  m.Ayarlar = [p] {
    if (p->bitti) return;
    one(p);
    sayfayaGonder(nlohmann::json{{"olay", "ayarlar"}});
  };
  m.Cikis = [p] { kapatKesin(p); };
  tepsiSimgesiEkle(m);
  p->tepside = true;
}

void balon(Pencere* p, const std::string& baslik, const std::string& govde) {
  if (!p->tepside && tepsiVar()) tepsiEkle(p);
  balonGoster(utf16Kes(baslik, 64), govde.empty() ? " " : utf16Kes(govde, 256), [p] { one(p); });
}

// ---- Signal handlers (no exception leaves them) ----

gboolean silmeIstegi(GtkWidget*, GdkEvent*, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  try {
    // Kiosk mode is a screen that the cashier cannot leave: the window manager's close (Alt+F4)
    // is refused with a hint for the shop owner. The session's end, the service panel and an
    // update end the window their own way (kapatKesin), which asks nothing here.
    if (p->ayar.Kiosk && !p->cikis) {
      gunluk("kasa kipinde pencereyi kapatma isteği geri çevrildi");
      balon(p, urun().Ad, kioskKapatmaIpucu());
      return TRUE;
    }
    // A product that lives in the tray hides its application window, unless the desktop
    // has no tray to bring it back from.
    if (!urun().Tepside || p->cikis || p->ayar.Profil != "uygulama" || !tepsiVar()) return FALSE;
    if (!p->tepside) tepsiEkle(p);
    gtk_widget_hide(p->pencere);
    if (!p->ipucu) {
      p->ipucu = true;
      balon(p, urun().Ad + " çalışmaya devam ediyor",
            "Yeni iletiler geldiğinde bildirim alırsınız. Kapatmak için saat yanındaki simgeye "
            "sağ tıklayıp Çıkış'ı seçin.");
    }
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

void yokEdildi(GtkWidget*, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  if (p->tepside) {
    tepsiSimgesiKaldir();
    p->tepside = false;
  }
  p->bitti = true;
  p->pencere = nullptr;
  p->gorunum = nullptr;
  gtk_main_quit();
}

gboolean tusBasildi(GtkWidget*, GdkEventKey* olay, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  try {
    const guint mod = olay->state & gtk_accelerator_get_default_mod_mask();
    if (olay->keyval == GDK_KEY_F11 && mod == 0) {
      tamEkranDegistir(p);
      return TRUE;  // swallowed in kiosk mode too
    }
    if (p->gorunum && mod == GDK_CONTROL_MASK) {
      double z = webkit_web_view_get_zoom_level(p->gorunum);
      switch (olay->keyval) {
        case GDK_KEY_plus:
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add:
          webkit_web_view_set_zoom_level(p->gorunum, std::min(z * 1.1, 5.0));
          return TRUE;
        case GDK_KEY_minus:
        case GDK_KEY_KP_Subtract:
          webkit_web_view_set_zoom_level(p->gorunum, std::max(z / 1.1, 0.25));
          return TRUE;
        case GDK_KEY_0:
        case GDK_KEY_KP_0:
          webkit_web_view_set_zoom_level(p->gorunum, 1.0);
          return TRUE;
        default:
          break;
      }
    }
  } catch (...) {
  }
  return FALSE;
}

// Ctrl and the wheel zoom the page, as in the browsers.
gboolean kaydirma(GtkWidget*, GdkEventScroll* olay, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  if (!p->gorunum || !(olay->state & GDK_CONTROL_MASK)) return FALSE;
  double dy = 0;
  if (olay->direction == GDK_SCROLL_UP) dy = -1;
  if (olay->direction == GDK_SCROLL_DOWN) dy = 1;
  if (olay->direction == GDK_SCROLL_SMOOTH) dy = olay->delta_y;
  if (dy == 0) return TRUE;
  const double z = webkit_web_view_get_zoom_level(p->gorunum);
  webkit_web_view_set_zoom_level(p->gorunum,
                                 dy < 0 ? std::min(z * 1.1, 5.0) : std::max(z / 1.1, 0.25));
  return TRUE;
}

void kapatIstegi(WebKitWebView*, gpointer) { pencereKapat(); }

gboolean oturumSonu(gpointer veri) {
  // The session ends (SIGTERM): this end is not an unclean one; close properly.
  oturumSonuBildir();
  gunluk("oturum sona eriyor, pencere kapatılıyor");
  kapatKesin(static_cast<Pencere*>(veri));
  return G_SOURCE_CONTINUE;
}

}  // namespace

}  // namespace gtk_pencere

using namespace gtk_pencere;

// ---- Embedded window ----

bool pencereHazirlanir() { return true; }

void pencereHazirla(const std::string& profil, const std::function<std::string()>& adres) {
  if (hazirGorunum || !gtkHazir()) return;
  hazirGorunum = gorunumYap(profil);
  hazirProfil = profil;
  // A server that answered while the view was made saves the page a first load of its own.
  hazirYuklenen = adres ? adres() : std::string();
  if (!hazirYuklenen.empty()) kopruKur(hazirGorunum, hazirYuklenen);
  webkit_web_view_load_uri(hazirGorunum,
                           hazirYuklenen.empty() ? "about:blank" : hazirYuklenen.c_str());
}

Hata yerlesikCalistir(const PencereAyar& ayar) {
  if (!gtkHazir()) return bilesenYok();
  const Urun u = urun();
  Pencere* p = yeniPencere();
  p->ayar = ayar;
  aktifAyarla(p);
  // From here a session end (SIGTERM) is a clean end; it is acted on once the loop runs.
  // A hang-up (the terminal or the session going) and Ctrl+C end the window as cleanly.
  const guint sinyaller[] = {g_unix_signal_add(SIGTERM, oturumSonu, p),
                             g_unix_signal_add(SIGHUP, oturumSonu, p),
                             g_unix_signal_add(SIGINT, oturumSonu, p)};

  // The view and its load first: the web processes launch while the window is built.
  bool yukleniyor = false;
  if (hazirGorunum && hazirProfil == ayar.Profil) {
    p->gorunum = hazirGorunum;
    hazirGorunum = nullptr;
    yukleniyor = !hazirYuklenen.empty() && hazirYuklenen == ayar.Adres;
  } else {
    if (hazirGorunum) {  // made for another profile: its data folder is not this window's
      g_object_unref(hazirGorunum);
      hazirGorunum = nullptr;
    }
    p->gorunum = gorunumYap(ayar.Profil);
  }
  // Held past the view's end, so the handler can be taken off it afterwards.
  WebKitUserContentManager* icerik = WEBKIT_USER_CONTENT_MANAGER(
      g_object_ref(webkit_web_view_get_user_content_manager(p->gorunum)));
  const gulong iletiSinyali =
      g_signal_connect(icerik, "script-message-received::vorlek", G_CALLBACK(iletiGeldi), p);
  if (!yukleniyor) {
    kopruKur(p->gorunum, ayar.Adres);
    webkit_web_view_load_uri(p->gorunum, ayar.Adres.empty() ? "about:blank" : ayar.Adres.c_str());
  }

  const std::string baslik = pencereBasligi(ayar);
  koyuTemaIste(ayar.Profil == "sihirbaz");
  p->pencere = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(p->pencere);
  gtk_window_set_title(w, baslik.c_str());
  {
    // The first window fits the monitor's work area, with room for a window manager's frame;
    // one that had to shrink opens maximized, as a window manager then fills the area exactly.
    GdkRectangle alan{};
    GdkDisplay* ekran = gdk_display_get_default();
    GdkMonitor* m = ekran ? gdk_display_get_primary_monitor(ekran) : nullptr;
    if (!m && ekran && gdk_display_get_n_monitors(ekran) > 0) m = gdk_display_get_monitor(ekran, 0);
    if (m) gdk_monitor_get_workarea(m, &alan);
    const PencereBoyu b = ilkPencereBoyu(ayar, alan.width, alan.height, 16, 64);
    gtk_window_set_default_size(w, b.Genislik, b.Yukseklik);
    if (b.Kuculdu) gtk_window_maximize(w);
  }
  if (GdkPixbuf* i = ikon()) gtk_window_set_icon(w, i);
  p->basCubugu = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(p->basCubugu), baslik.c_str());
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(p->basCubugu), TRUE);
  if (ayar.Profil == "uygulama") menuKur(p);
  gtk_widget_show_all(p->basCubugu);
  gtk_window_set_titlebar(w, p->basCubugu);
  gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(p->gorunum));
  g_object_unref(p->gorunum);  // the window holds it now
  gtk_widget_show(GTK_WIDGET(p->gorunum));

  g_signal_connect(p->pencere, "delete-event", G_CALLBACK(silmeIstegi), p);
  g_signal_connect(p->pencere, "destroy", G_CALLBACK(yokEdildi), p);
  g_signal_connect(p->pencere, "key-press-event", G_CALLBACK(tusBasildi), p);
  g_signal_connect(p->pencere, "window-state-event", G_CALLBACK(pencereDurumu), p);
  g_signal_connect(p->gorunum, "scroll-event", G_CALLBACK(kaydirma), p);
  g_signal_connect(p->gorunum, "create", G_CALLBACK(yeniPencereIstegi), p);
  g_signal_connect(p->gorunum, "close", G_CALLBACK(kapatIstegi), p);
  g_signal_connect(p->gorunum, "decide-policy", G_CALLBACK(karar), p);
  g_signal_connect(p->gorunum, "web-process-terminated", G_CALLBACK(sayfaIslemiBitti), p);
  g_signal_connect(p->gorunum, "load-failed", G_CALLBACK(yuklenemedi), p);
  g_signal_connect(p->gorunum, "load-changed", G_CALLBACK(yuklemeDegisti), p);
  g_signal_connect(p->gorunum, "print", G_CALLBACK(yazdir), p);

  betikCalistiriciAyarla([p](const std::string& betik) {
    uiDa(p, [p, betik] {
      if (p->gorunum) {
        webkit_web_view_evaluate_javascript(p->gorunum, betik.c_str(), -1, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
      }
    });
  });

  gtk_widget_realize(p->pencere);
  tamEkranUygula(p, tamEkranTercihi(ayar));
  gtk_window_present(w);
  if (u.Tepside && ayar.Profil == "uygulama" && tepsiVar()) tepsiEkle(p);
  gunluk("yerleşik pencere açıldı (WebKitGTK)");

  gtk_main();

  for (const guint sinyal : sinyaller) g_source_remove(sinyal);
  g_signal_handler_disconnect(icerik, iletiSinyali);
  g_object_unref(icerik);
  betikCalistiriciAyarla({});
  seriHepsiniKapat();
  aktifAyarla(nullptr);
  // Let the destroyed view's last events run out so a later window starts clean.
  for (int i = 0; i < 200 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
  return {};
}

void pencereKapat() {
  if (Pencere* p = aktif()) {
    p->cikis = true;
    uiDa(p, [p] { kapatKesin(p); });
  }
  tarayiciKapat();
}

void pencereOne() {
  if (Pencere* p = aktif()) uiDa(p, [p] { one(p); });
}

void bildirimGoster(const std::string& baslik, const std::string& govde) {
  if (Pencere* p = aktif()) uiDa(p, [p, baslik, govde] { balon(p, baslik, govde); });
}

void okunmamisGoster(long long n) {
  Pencere* p = aktif();
  if (!p) return;
  uiDa(p, [p, n] {
    // The count is in the window's title too, which every desktop shows.
    if (p->pencere && p->ayar.Profil == "uygulama") {
      const std::string baslik = pencereBasligi(p->ayar, n);
      gtk_window_set_title(GTK_WINDOW(p->pencere), baslik.c_str());
      if (p->basCubugu) gtk_header_bar_set_title(GTK_HEADER_BAR(p->basCubugu), baslik.c_str());
    }
    if (!p->tepside) return;
    std::string metin = urun().Ad;
    if (n > 0) metin += " — " + std::to_string(n) + " okunmamış ileti";
    tepsiYazisi(metin);
  });
}

void disAc(const std::string& adres) {
  if (adres.empty() || adres.find('\0') != std::string::npos) return;
  GError* hata = nullptr;
  GAppLaunchContext* baglam = g_app_launch_context_new();
  kendiDegiskenleriniCikar(baglam);
  if (!g_app_info_launch_default_for_uri(adres.c_str(), baglam, &hata)) {
    if (hata) g_error_free(hata);
  }
  g_object_unref(baglam);
}
