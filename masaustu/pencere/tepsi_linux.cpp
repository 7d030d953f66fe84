// Tray icon and notifications, Linux edition: an Ayatana AppIndicator with the tray menu,
// and notifications through libnotify, both loaded on first use (most runs show neither).
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <libnotify/notify.h>

#include <string>
#include <string_view>

#include "platform/gomulu.hpp"
#include "platform/kitaplik_linux.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"
#include "pencere/tepsi.hpp"
#include "cekirdek/urun.hpp"

namespace {

// The indicator's functions from libayatana-appindicator3, or nullptr when it is missing.
struct GostergeIslevleri {
  AppIndicator* (*new_with_path)(const gchar*, const gchar*, AppIndicatorCategory, const gchar*);
  void (*set_menu)(AppIndicator*, GtkMenu*);
  void (*set_title)(AppIndicator*, const gchar*);
  void (*set_status)(AppIndicator*, AppIndicatorStatus);
};

const GostergeIslevleri* gostergeKitapligi() {
  static const GostergeIslevleri* islevler = []() -> const GostergeIslevleri* {
    static Kitaplik k({"libayatana-appindicator3.so.1"});
    static GostergeIslevleri f;
    if (!(k.al(f.new_with_path, "app_indicator_new_with_path") &&
          k.al(f.set_menu, "app_indicator_set_menu") &&
          k.al(f.set_title, "app_indicator_set_title") &&
          k.al(f.set_status, "app_indicator_set_status")))
      return nullptr;
    return &f;
  }();
  return islevler;
}

// The notification functions from libnotify, or nullptr when it is missing.
struct BildirimIslevleri {
  gboolean (*init)(const char*);
  GList* (*get_server_caps)();
  NotifyNotification* (*notification_new)(const char*, const char*, const char*);
  void (*add_action)(NotifyNotification*, const char*, const char*, NotifyActionCallback, gpointer,
                     GFreeFunc);
  gboolean (*show)(NotifyNotification*, GError**);
};

const BildirimIslevleri* bildirimKitapligi() {
  static const BildirimIslevleri* islevler = []() -> const BildirimIslevleri* {
    static Kitaplik k({"libnotify.so.4"});
    static BildirimIslevleri f;
    if (!(k.al(f.init, "notify_init") && k.al(f.get_server_caps, "notify_get_server_caps") &&
          k.al(f.notification_new, "notify_notification_new") &&
          k.al(f.add_action, "notify_notification_add_action") &&
          k.al(f.show, "notify_notification_show")))
      return nullptr;
    return &f;
  }();
  return islevler;
}

AppIndicator* gosterge = nullptr;
TepsiMenusu* menuIslevleri = nullptr;

// The icon as a file, since the indicator and the notification server take icons by path.
// Returns the folder; `dosya` gets the file's path.
std::string ikonDosyasi(std::string* dosya = nullptr) {
  static std::string klasor, yolu;
  if (yolu.empty()) {
    klasor = yol(veriKlasoru(), "simge");
    if (Hata h = klasorOlustur(klasor)) gunluk("%v", h.metin());
    const std::string aday = yol(klasor, "vorlek-" + urun().Kod + ".png");
    if (dosyaYaz(aday, ikonPng(), 0644)) return klasor;  // failed: no icon file
    yolu = aday;
  }
  if (dosya) *dosya = yolu;
  return klasor;
}

void ogeSecildi(GtkMenuItem*, gpointer veri) {
  if (!menuIslevleri) return;
  const int kimlik = GPOINTER_TO_INT(veri);
  std::function<void()> f = kimlik == 1   ? menuIslevleri->Ac
                            : kimlik == 3 ? menuIslevleri->Ayarlar
                                          : menuIslevleri->Cikis;
  try {
    if (f) f();
  } catch (...) {
  }
}

GtkWidget* oge(const std::string& metin, int kimlik) {
  GtkWidget* o = gtk_menu_item_new_with_label(metin.c_str());
  g_signal_connect(o, "activate", G_CALLBACK(ogeSecildi), GINT_TO_POINTER(kimlik));
  return o;
}

bool notifyHazir() {
  static bool hazir = bildirimKitapligi() && bildirimKitapligi()->init(urun().Ad.c_str());
  return hazir;
}

// Servers with "body-markup" read a body as markup: the page's text is escaped for them, so it
// shows as the page wrote it and cannot bring tags or links into the notification.
bool govdeIsaretli() {
  static const bool isaretli = [] {
    GList* yetenekler = bildirimKitapligi()->get_server_caps();
    bool var = false;
    for (GList* l = yetenekler; l; l = l->next) {
      if (l->data && std::string_view(static_cast<const char*>(l->data)) == "body-markup")
        var = true;
    }
    g_list_free_full(yetenekler, g_free);
    return var;
  }();
  return isaretli;
}

std::string govdeMetni(const std::string& govde) {
  if (!govdeIsaretli()) return govde;
  gchar* k = g_markup_escape_text(govde.c_str(), static_cast<gssize>(govde.size()));
  std::string sonuc = k ? k : "";
  g_free(k);
  return sonuc;
}

struct BalonVerisi {
  std::function<void()> tiklaninca;
};

void balonTiklandi(NotifyNotification*, char*, gpointer veri) {
  auto* b = static_cast<BalonVerisi*>(veri);
  try {
    if (b->tiklaninca) b->tiklaninca();
  } catch (...) {
  }
}

void balonKapandi(NotifyNotification* n, gpointer) { g_object_unref(n); }

}  // namespace

bool tepsiVar() {
  if (!gostergeKitapligi()) return false;
  // A status notifier host (KDE, GNOME with the AppIndicator extension, Xfce, Cinnamon...).
  if (GDBusConnection* oturum = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    GVariant* r = g_dbus_connection_call_sync(
        oturum, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    g_object_unref(oturum);
    if (r) {
      gboolean var = FALSE;
      g_variant_get(r, "(b)", &var);
      g_variant_unref(r);
      if (var) return true;
    }
  }
  // An XEmbed system tray, which the indicator falls back to.
  GdkDisplay* ekran = gdk_display_get_default();
  if (ekran && GDK_IS_X11_DISPLAY(ekran)) {
    Display* x = GDK_DISPLAY_XDISPLAY(ekran);
    const std::string ad = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
    Atom secim = XInternAtom(x, ad.c_str(), False);
    if (XGetSelectionOwner(x, secim) != None) return true;
  }
  return false;
}

void tepsiSimgesiEkle(const TepsiMenusu& menu) {
  tepsiSimgesiKaldir();
  const Urun u = urun();
  delete menuIslevleri;
  menuIslevleri = new TepsiMenusu(menu);
  std::string dosya;
  const std::string klasor = ikonDosyasi(&dosya);
  const std::string kimlik = "vorlek-" + u.Kod;
  const GostergeIslevleri* ai = gostergeKitapligi();
  if (!ai) return;
  gosterge = ai->new_with_path(kimlik.c_str(), kimlik.c_str(),
                               APP_INDICATOR_CATEGORY_APPLICATION_STATUS, klasor.c_str());
  GtkWidget* m = gtk_menu_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(m), oge(u.Ad + " penceresini aç", 1));
  gtk_menu_shell_append(GTK_MENU_SHELL(m), oge("Uygulama ayarları…", 3));
  gtk_menu_shell_append(GTK_MENU_SHELL(m), gtk_separator_menu_item_new());
  gtk_menu_shell_append(GTK_MENU_SHELL(m), oge("Çıkış", 2));
  gtk_widget_show_all(m);
  ai->set_menu(gosterge, GTK_MENU(m));
  ai->set_title(gosterge, u.Ad.c_str());
  ai->set_status(gosterge, APP_INDICATOR_STATUS_ACTIVE);
}

void tepsiSimgesiKaldir() {
  if (!gosterge) return;
  gostergeKitapligi()->set_status(gosterge, APP_INDICATOR_STATUS_PASSIVE);
  g_object_unref(gosterge);
  gosterge = nullptr;
}

void tepsiYazisi(const std::string& metin) {
  if (gosterge) gostergeKitapligi()->set_title(gosterge, metin.c_str());
}

void balonGoster(const std::string& baslik, const std::string& govde,
                 std::function<void()> tiklaninca) {
  if (!notifyHazir()) return;
  std::string dosya;
  ikonDosyasi(&dosya);
  const BildirimIslevleri* bf = bildirimKitapligi();
  NotifyNotification* n = bf->notification_new(baslik.c_str(), govdeMetni(govde).c_str(),
                                               dosya.empty() ? nullptr : dosya.c_str());
  if (tiklaninca) {
    auto* veri = new BalonVerisi{std::move(tiklaninca)};
    bf->add_action(n, "default", "Aç", balonTiklandi, veri,
                   [](gpointer v) { delete static_cast<BalonVerisi*>(v); });
  }
  // The notification stays referenced until the server closes it, so a click still finds it.
  g_signal_connect(n, "closed", G_CALLBACK(balonKapandi), nullptr);
  GError* hata = nullptr;
  if (!bf->show(n, &hata)) {
    if (hata) g_error_free(hata);
    g_object_unref(n);
  }
}
