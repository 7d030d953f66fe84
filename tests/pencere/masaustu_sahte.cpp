// Stands in for the parts of a desktop that a bare X server lacks, for the tray tests:
//   sunucu KAYIT       owns the status notifier watcher (a tray host) and the notification
//                      server on the session bus and writes what reaches them to KAYIT
//   baslik AD YOL      prints the Title of the status notifier item at bus name AD, path YOL
//   menu AD YOL ETIKET clicks the item's menu entry labelled ETIKET
//   kapat PENCERE      asks the X window PENCERE to close (WM_DELETE_WINDOW), as a window
//                      manager's close button does
#include <X11/Xlib.h>
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* kArayuz = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>)";

std::string kayitYolu;
std::string ogeler;  // the registered item, as "bus-name path"

void yaz(const std::string& satir) {
  if (FILE* f = std::fopen(kayitYolu.c_str(), "a")) {
    std::fprintf(f, "%s\n", satir.c_str());
    std::fclose(f);
  }
}

void cagri(GDBusConnection*, const gchar* gonderen, const gchar*, const gchar* arayuz,
           const gchar* yontem, GVariant* arg, GDBusMethodInvocation* c, gpointer) {
  if (std::strcmp(yontem, "RegisterStatusNotifierItem") == 0) {
    const gchar* s = nullptr;
    g_variant_get(arg, "(&s)", &s);
    // An item gives its object path (then the sender is its bus name) or its bus name.
    ogeler =
        s[0] == '/' ? std::string(gonderen) + " " + s : std::string(s) + " /StatusNotifierItem";
    yaz("oge " + ogeler);
    g_dbus_method_invocation_return_value(c, nullptr);
  } else if (std::strcmp(yontem, "Notify") == 0) {
    const gchar *uygulama, *simge, *ozet, *govde;
    guint32 yerine;
    g_variant_get_child(arg, 0, "&s", &uygulama);
    g_variant_get_child(arg, 1, "u", &yerine);
    g_variant_get_child(arg, 2, "&s", &simge);
    g_variant_get_child(arg, 3, "&s", &ozet);
    g_variant_get_child(arg, 4, "&s", &govde);
    yaz(std::string("bildirim ") + ozet + "|" + govde);
    static guint32 sayac = 0;
    g_dbus_method_invocation_return_value(c, g_variant_new("(u)", ++sayac));
  } else if (std::strcmp(yontem, "GetCapabilities") == 0) {
    const gchar* yetenek[] = {"body", "body-markup", "actions", nullptr};
    g_dbus_method_invocation_return_value(c, g_variant_new("(^as)", yetenek));
  } else if (std::strcmp(yontem, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(c,
                                          g_variant_new("(ssss)", "sahte", "vorlek", "1", "1.2"));
  } else {
    (void)arayuz;
    g_dbus_method_invocation_return_value(c, nullptr);
  }
}

GVariant* ozellik(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* ad,
                  GError**, gpointer) {
  if (std::strcmp(ad, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (std::strcmp(ad, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
  if (!ogeler.empty()) g_variant_builder_add(&b, "s", ogeler.c_str());
  return g_variant_builder_end(&b);
}

int sunucu() {
  GError* hata = nullptr;
  GDBusConnection* b = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &hata);
  if (!b) return 2;
  GDBusNodeInfo* dugum = g_dbus_node_info_new_for_xml(kArayuz, nullptr);
  static const GDBusInterfaceVTable tablo = {cagri, ozellik, nullptr, {}};
  g_dbus_connection_register_object(b, "/StatusNotifierWatcher", dugum->interfaces[0], &tablo,
                                    nullptr, nullptr, nullptr);
  g_dbus_connection_register_object(b, "/org/freedesktop/Notifications", dugum->interfaces[1],
                                    &tablo, nullptr, nullptr, nullptr);
  for (const char* ad : {"org.kde.StatusNotifierWatcher", "org.freedesktop.Notifications"}) {
    GVariant* r = g_dbus_connection_call_sync(
        b, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", ad, 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (r) g_variant_unref(r);
  }
  const char* adres = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  yaz(std::string("adres ") + (adres ? adres : ""));
  GMainLoop* d = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(d);
  return 0;
}

GVariant* ozellikOku(GDBusConnection* b, const char* ad, const char* yol, const char* arayuz,
                     const char* ozellikAdi) {
  GVariant* r =
      g_dbus_connection_call_sync(b, ad, yol, "org.freedesktop.DBus.Properties", "Get",
                                  g_variant_new("(ss)", arayuz, ozellikAdi), G_VARIANT_TYPE("(v)"),
                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (!r) return nullptr;
  GVariant* v = nullptr;
  g_variant_get(r, "(v)", &v);
  g_variant_unref(r);
  return v;
}

// Finds the id of the menu entry whose label (without mnemonic underscores) is `etiket`.
int ogeBul(GVariant* duzen, const std::string& etiket) {
  gint32 kimlik;
  GVariant* ozellikler;
  GVariant* cocuklar;
  g_variant_get(duzen, "(i@a{sv}@av)", &kimlik, &ozellikler, &cocuklar);
  int sonuc = -1;
  const gchar* l = nullptr;
  if (g_variant_lookup(ozellikler, "label", "&s", &l)) {
    std::string temiz;
    for (const char* p = l; *p; ++p) {
      if (*p != '_') temiz += *p;
    }
    if (temiz == etiket) sonuc = kimlik;
  }
  for (gsize i = 0; sonuc < 0 && i < g_variant_n_children(cocuklar); ++i) {
    GVariant* c = g_variant_get_child_value(cocuklar, i);
    GVariant* ic = g_variant_get_variant(c);
    sonuc = ogeBul(ic, etiket);
    g_variant_unref(ic);
    g_variant_unref(c);
  }
  g_variant_unref(ozellikler);
  g_variant_unref(cocuklar);
  return sonuc;
}

int menu(const char* ad, const char* yol, const char* etiket) {
  GDBusConnection* b = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!b) return 2;
  GVariant* m = ozellikOku(b, ad, yol, "org.kde.StatusNotifierItem", "Menu");
  if (!m) return 3;
  const std::string menuYolu = g_variant_get_string(m, nullptr);
  const gchar* hicbiri[] = {nullptr};
  GVariant* r =
      g_dbus_connection_call_sync(b, ad, menuYolu.c_str(), "com.canonical.dbusmenu", "GetLayout",
                                  g_variant_new("(ii^as)", 0, -1, hicbiri), nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (!r) return 4;
  guint32 surum;
  GVariant* duzen;
  g_variant_get(r, "(u@(ia{sv}av))", &surum, &duzen);
  const int kimlik = ogeBul(duzen, etiket);
  if (kimlik < 0) return 5;
  GVariant* e = g_dbus_connection_call_sync(
      b, ad, menuYolu.c_str(), "com.canonical.dbusmenu", "Event",
      g_variant_new("(isvu)", kimlik, "clicked", g_variant_new_int32(0), 0u), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  return e ? 0 : 6;
}

int baslik(const char* ad, const char* yol) {
  GDBusConnection* b = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!b) return 2;
  GVariant* v = ozellikOku(b, ad, yol, "org.kde.StatusNotifierItem", "Title");
  if (!v) return 3;
  std::printf("%s\n", g_variant_get_string(v, nullptr));
  return 0;
}

int kapat(const char* pencere) {
  Display* x = XOpenDisplay(nullptr);
  if (!x) return 2;
  XEvent o{};
  o.xclient.type = ClientMessage;
  o.xclient.window = static_cast<Window>(std::strtoul(pencere, nullptr, 0));
  o.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  o.xclient.format = 32;
  o.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  o.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, o.xclient.window, False, NoEventMask, &o);
  XFlush(x);
  XCloseDisplay(x);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kip = argc > 1 ? argv[1] : "";
  if (kip == "sunucu" && argc == 3) {
    kayitYolu = argv[2];
    return sunucu();
  }
  if (kip == "baslik" && argc == 4) return baslik(argv[2], argv[3]);
  if (kip == "menu" && argc == 5) return menu(argv[2], argv[3], argv[4]);
  if (kip == "kapat" && argc == 3) return kapat(argv[2]);
  std::fprintf(stderr,
               "kullanım: sunucu KAYIT | baslik AD YOL | menu AD YOL ETIKET | kapat PENCERE\n");
  return 1;
}
