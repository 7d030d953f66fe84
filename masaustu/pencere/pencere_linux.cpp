// Linux edition of the window: the WebKitGTK host in a GTK 3 window, full screen and kiosk,
// the header-bar menu, downloads, pop-ups and opening addresses with the desktop's default
// program. One file over the usual size on purpose: every part is a GTK or WebKit callback on
// the window record of this file, which no other file sees.
#include <dirent.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kopru/adres.hpp"
#include "platform/gomulu.hpp"
#include "platform/kalici.hpp"
#include "kopru/kopru.hpp"
#include "kopru/kopru_port.hpp"
#include "cekirdek/ortam.hpp"
#include "pencere/pencere.hpp"
#include "pencere/pencere_tarayici.hpp"
#include "platform/platform.hpp"
#include "platform/sistem_bilgisi.hpp"
#include "kopru/tam_ekran.hpp"
#include "pencere/tepsi.hpp"
#include "cekirdek/urun.hpp"

namespace {

// The embedded window of one run. Records are kept to the end of the process (kayitlar): a
// queued item or a late signal may still reach one after its window has gone.
struct Pencere {
  PencereAyar ayar;
  GtkWidget* pencere = nullptr;
  WebKitWebView* gorunum = nullptr;
  GtkWidget* basCubugu = nullptr;
  GtkWidget* tamEkranOgesi = nullptr;
  gulong tamEkranSinyali = 0;
  bool tamEkran = false;
  bool elleTamEkran = false;  // without a window manager the window covers the monitor itself
  gint64 tamEkranIstegi = 0;  // monotonic time of the window's own last full-screen change
  bool tepside = false;
  bool ipucu = false;
  std::vector<gint64> yenidenYuklemeler;  // monotonic times of reloads after a page crash
  std::atomic<bool> cikis{false};
  std::atomic<bool> bitti{false};
  std::mutex kuyrukKlt;
  std::vector<std::function<void()>> kuyruk;
  std::vector<WebKitWebView*> acilirlar;  // the pop-ups' views that are still open
  // Top documents met so far: their name in the bridge's world and the view that shows them.
  std::map<std::string, WebKitWebView*> belgeler;
  // Messages of documents whose view is being looked for, in the order they came.
  struct Bekleyen {
    std::vector<std::pair<std::string, std::string>> iletiler;  // message, sender's address
    std::size_t kalan = 0;                                      // views yet to answer
  };
  std::map<std::string, Bekleyen> bekleyenler;
};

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

// Queues `is` to run on the UI thread, always at a later turn of the main loop.
void uiDa(Pencere* p, std::function<void()> is) {
  {
    std::lock_guard<std::mutex> k(p->kuyrukKlt);
    p->kuyruk.push_back(std::move(is));
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, kuyrukCalistir, p, nullptr);
}

// ---- GTK start ----

// WebKit's renderer without DMA-BUF buffers gave the fastest start and the least memory in
// our measurements. The variable is set (unless the user set it) before main, while the
// process has a single thread: setenv beside another thread reading the environment (a PHP
// start on its task) is not safe.
//
// WebKit also names the GPU device that its web processes render with, and without being told
// it finds it by setting up an EGL display in the launcher itself, which loads Mesa's driver
// and LLVM (about 80 ms of the start and 10 MB of private memory) only to ask for the device's
// file. The device is the machine's first DRM render node; without one there is no GPU to
// name, and /dev/null says so. The web process still sets up its own EGL display, so WebGL
// works either way.
std::string renderAygiti() {
  int enKucuk = -1;
  if (DIR* d = opendir("/dev/dri")) {
    while (dirent* g = readdir(d)) {
      const std::string ad = g->d_name;
      if (ad.rfind("renderD", 0) != 0 || ad.size() == 7 ||
          ad.find_first_not_of("0123456789", 7) != std::string::npos || ad.size() > 12)
        continue;
      const int n = std::stoi(ad.substr(7));
      if (enKucuk < 0 || n < enKucuk) enKucuk = n;
    }
    closedir(d);
  }
  return enKucuk < 0 ? "/dev/null" : "/dev/dri/renderD" + std::to_string(enKucuk);
}

// glvnd's list of EGL vendors for the web processes: the launcher's own vendor library in
// front of Mesa's. It answers the web process's start-up EGL calls from what Mesa said at an
// earlier start and loads the driver (40-80 ms and 10 MB with LLVM) only when a page asks
// for a GL context (egl/vorlek_egl.c). Only where Mesa's vendor is the machine's only one and
// the library lies beside the executable (a build) or in the package's lib folder; Mesa's own
// files follow in the list, so a library that does not load leaves Mesa's vendor as it was.
// Empty when any of that does not hold.
std::string eglSaticilari() {
  for (char** e = ::environ; e && *e; ++e) {
    // The user's own EGL settings stay as they are.
    if (std::strncmp(*e, "__EGL_", 6) == 0 || std::strncmp(*e, "EGL_", 4) == 0) return {};
  }
  std::string klasor;
  if (calistirilabilirYolu(klasor)) return {};
  klasor = yolMetni(fsYol(klasor).parent_path());
  std::string bizim;
  for (const char* alt : {"/", "/lib/"}) {
    const std::string json = klasor + alt + "vorlek_egl.json";
    if (access(json.c_str(), R_OK) == 0 &&
        access((klasor + alt + "libvorlek_egl.so").c_str(), R_OK) == 0) {
      bizim = json;
      break;
    }
  }
  if (bizim.empty()) return {};
  std::string liste = bizim;
  bool mesaVar = false;
  for (const char* k : {"/etc/glvnd/egl_vendor.d", "/usr/share/glvnd/egl_vendor.d"}) {
    dirent** girdiler = nullptr;
    const int say = scandir(k, &girdiler, nullptr, alphasort);
    bool baskasi = false;
    for (int i = 0; i < say; ++i) {
      const std::string ad = girdiler[i]->d_name;
      free(girdiler[i]);
      if (baskasi || ad.size() < 6 || ad.compare(ad.size() - 5, 5, ".json") != 0) continue;
      const std::string yol = std::string(k) + "/" + ad;
      std::string metin;
      const auto j =
          dosyaOku(yol, metin) ? nlohmann::json::parse(metin, nullptr, false) : nlohmann::json();
      const std::string* kitaplik = nullptr;  // null unless the file names a library
      if (j.is_object() && j.contains("ICD") && j["ICD"].is_object() &&
          j["ICD"].contains("library_path"))
        kitaplik = j["ICD"]["library_path"].get_ptr<const std::string*>();
      if (!kitaplik ||
          !(*kitaplik == "libEGL_mesa.so.0" || kitaplik->ends_with("/libEGL_mesa.so.0"))) {
        baskasi = true;  // another vendor (a GPU maker's) keeps its place first
        continue;
      }
      liste += ":" + yol;
      mesaVar = true;
    }
    free(girdiler);
    if (baskasi) return {};
  }
  return mesaVar ? liste : std::string();
}

// WebKit's libraries that the build puts first in the executable's load order
// (VORLEK_ONCE_YUKLENEN, CMakeLists.txt), for WebKit's own processes, which load the same ones:
// the paths this process loaded them from, in the build's order, for LD_PRELOAD, which puts
// them first in a process's order without loading anything the process would not load. Only
// those that this process has loaded (the same WebKit's); "" when it has none of them.
std::string onceYuklenenler() {
#ifdef VORLEK_ONCE_YUKLENEN
  std::vector<std::string> yuklu;
  dl_iterate_phdr(
      [](dl_phdr_info* b, size_t, void* v) {
        if (b->dlpi_name && b->dlpi_name[0] == '/')
          static_cast<std::vector<std::string>*>(v)->push_back(b->dlpi_name);
        return 0;
      },
      &yuklu);
  std::string liste;
  std::istringstream adlar(VORLEK_ONCE_YUKLENEN);
  for (std::string ad; std::getline(adlar, ad, ':');) {
    for (const std::string& y : yuklu) {
      // A path with a separator of LD_PRELOAD in it is left out rather than split.
      if (y.find_first_of(": ") == std::string::npos && fsYol(y).filename() == ad) {
        liste += (liste.empty() ? "" : ":") + y;
        break;
      }
    }
  }
  return liste;
#else
  return {};
#endif
}

// The variables below that the launcher set itself (the user's own stay as they are), so that
// programs it opens for the user do not inherit them.
constexpr const char* kendiDegiskenleri[] = {"WEBKIT_DISABLE_DMABUF_RENDERER",
                                             "WEBKIT_WEB_RENDER_DEVICE_FILE", "GDK_GL",
                                             "__EGL_VENDOR_LIBRARY_FILENAMES", "LD_PRELOAD"};
constexpr int kendiDegiskenSayisi = sizeof kendiDegiskenleri / sizeof *kendiDegiskenleri;
bool kendiKoydu[kendiDegiskenSayisi] = {};

const bool renderAyari = [] {
  const std::string degerler[kendiDegiskenSayisi] = {
      "1", renderAygiti(),
      // GDK probes the X server's GLX when it opens the display, which loads the same driver
      // again; the launcher's windows draw no GL of their own (the web process renders pages).
      "disable", eglSaticilari(), onceYuklenenler()};
  for (int i = 0; i < kendiDegiskenSayisi; ++i) {
    if (degerler[i].empty() || std::getenv(kendiDegiskenleri[i])) continue;
    kendiKoydu[i] = setenv(kendiDegiskenleri[i], degerler[i].c_str(), 0) == 0;
    // Programs that the launcher starts itself (its PHP server, a browser) go without them.
    if (kendiKoydu[i]) kendiOrtamDegiskeni(kendiDegiskenleri[i]);
  }
  return true;
}();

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

// ---- Downloads ----

std::string indirmeKlasoru() {
  const char* k = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (k && *k) return k;
  return g_get_home_dir();
}

// The suggested name reduced to a plain file name.
std::string dosyaAdiTemizle(const std::string& oneri) {
  std::string ad =
      oneri.substr(oneri.find_last_of('/') == std::string::npos ? 0 : oneri.find_last_of('/') + 1);
  if (ad.empty() || ad == "." || ad == ".." || ad.find('\0') != std::string::npos) ad = "indirilen";
  return ad;
}

// A free name in `klasor`: "rapor.pdf", then "rapor (1).pdf", "rapor (2).pdf", ...
std::string bosAd(const std::string& klasor, const std::string& ad) {
  size_t nokta = ad.find_last_of('.');
  if (nokta == 0 || nokta == std::string::npos) nokta = ad.size();
  const std::string kok = ad.substr(0, nokta), uzanti = ad.substr(nokta);
  std::string aday = klasor + "/" + ad;
  for (int i = 1; i < 10000 && dosyaVar(aday); ++i) {
    aday = klasor + "/" + kok + " (" + std::to_string(i) + ")" + uzanti;
  }
  return aday;
}

std::string sonParca(const std::string& yolu) {
  const size_t i = yolu.find_last_of('/');
  return i == std::string::npos ? yolu : yolu.substr(i + 1);
}

gboolean indirmeHedefi(WebKitDownload* d, gchar* oneri, gpointer) {
  const std::string hedef = bosAd(indirmeKlasoru(), dosyaAdiTemizle(oneri ? oneri : ""));
  g_object_set_data_full(G_OBJECT(d), "vorlek-hedef", g_strdup(hedef.c_str()), g_free);
  gchar* uri = g_filename_to_uri(hedef.c_str(), nullptr, nullptr);
  if (uri) {
    webkit_download_set_allow_overwrite(d, FALSE);
    webkit_download_set_destination(d, uri);
    g_free(uri);
  } else {
    webkit_download_cancel(d);
  }
  return TRUE;
}

void indirmeBasarisiz(WebKitDownload* d, GError* hata, gpointer) {
  g_object_set_data(G_OBJECT(d), "vorlek-hata", GINT_TO_POINTER(1));
  if (hata && g_error_matches(hata, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
    return;
  const char* h = static_cast<const char*>(g_object_get_data(G_OBJECT(d), "vorlek-hedef"));
  const std::string ad = h ? sonParca(h) : "Dosya";
  gunluk("indirme başarısız: %s", ad);
  balonGoster("İndirme başarısız", utf16Kes(ad + " indirilemedi.", 256), {});
}

void indirmeBitti(WebKitDownload* d, gpointer) {
  if (g_object_get_data(G_OBJECT(d), "vorlek-hata")) return;
  const char* h = static_cast<const char*>(g_object_get_data(G_OBJECT(d), "vorlek-hedef"));
  if (!h) return;
  gunluk("indirme kaydedildi: %s", std::string(h));
  balonGoster("İndirme tamamlandı",
              utf16Kes(sonParca(h) + " İndirilenler klasörüne kaydedildi.", 256), {});
}

void indirmeBasladi(WebKitWebContext*, WebKitDownload* d, gpointer) {
  g_signal_connect(d, "decide-destination", G_CALLBACK(indirmeHedefi), nullptr);
  g_signal_connect(d, "failed", G_CALLBACK(indirmeBasarisiz), nullptr);
  g_signal_connect(d, "finished", G_CALLBACK(indirmeBitti), nullptr);
}

// ---- Web view ----

// One web context per profile for the life of the process: its website data (local storage
// with the port permissions, cookies, cache) lives in the data folder's "WebKit-" + profile.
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
  WebKitWebContext* c = webkit_web_context_new_with_website_data_manager(veri);
  g_object_unref(veri);
  g_signal_connect(c, "download-started", G_CALLBACK(indirmeBasladi), nullptr);
  baglamlar[profil] = c;
  return c;
}

// The script world of the bridge's message handler. Pages' own scripts never run in it and
// frames get nothing there: only the listener below, injected into top documents, reaches
// the handler, and it takes the texts that the bridge script of the same document hands it.
// Each top document gets a random name of its own there, which its page never sees: a
// message carries it with the document's address; the launcher finds out once which view
// shows the document (asking each view's world), and its replies and events name it.
constexpr const char* kKopruDunyasi = "vorlek-kopru";
constexpr const char* kAktarici = R"JS((function () {
  var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vorlek;
  if (!h) return;
  var b = new Uint32Array(4);
  crypto.getRandomValues(b);
  var belge = Array.prototype.join.call(b, '-');
  document.addEventListener('vorlek-ileti', function (e) {
    if (typeof e.detail !== 'string') return;
    h.postMessage(JSON.stringify({belge: belge, adres: String(location.href), ileti: e.detail}));
  });
  window.__vorlekBelgeMi = function (hedef) { return hedef === belge; };
  window.__vorlekTeslim = function (hedef, metin) {
    if (hedef === belge) document.dispatchEvent(new CustomEvent('vorlek-yanit', {detail: metin}));
  };
})();)JS";

// The messages that wait for the look-up of one document's view are bounded.
constexpr std::size_t kEnCokBekleyen = 64;

// A content manager for a window's views (its pop-ups share it, as WebKit gives related views
// one): the bridge script in top documents, its listener in the bridge's world, and the
// message handler "vorlek" in that world only. The caller owns the returned reference.
WebKitUserContentManager* icerikYap() {
  WebKitUserContentManager* icerik = webkit_user_content_manager_new();
  const std::string betik = kopruBetigiUret();
  WebKitUserScript* s =
      webkit_user_script_new(betik.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(icerik, s);
  webkit_user_script_unref(s);
  WebKitUserScript* a = webkit_user_script_new_for_world(
      kAktarici, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kKopruDunyasi, nullptr, nullptr);
  webkit_user_content_manager_add_script(icerik, a);
  webkit_user_script_unref(a);
  webkit_user_content_manager_register_script_message_handler_in_world(icerik, "vorlek",
                                                                       kKopruDunyasi);
  return icerik;
}

// The setup screen's page background.
constexpr const char* kKurulumZemini = "#0d1016";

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
  GdkRGBA zemin{1.0, 1.0, 1.0, 1.0};
  if (profil == "sihirbaz") gdk_rgba_parse(&zemin, kKurulumZemini);
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(v), &zemin);
  return WEBKIT_WEB_VIEW(v);
}

// The setup screen's window asks for the desktop's dark variant, so that a light title bar
// does not sit over its dark page; other windows keep what the desktop chose.
void koyuTemaIste(bool koyu) {
  GtkSettings* s = gtk_settings_get_default();
  if (!s) return;
  static std::optional<gboolean> masaustununki;
  if (!masaustununki) {
    gboolean v = FALSE;
    g_object_get(s, "gtk-application-prefer-dark-theme", &v, nullptr);
    masaustununki = v;
  }
  g_object_set(s, "gtk-application-prefer-dark-theme", koyu ? TRUE : *masaustununki, nullptr);
}

// A view made ahead of its window by pencereHazirla, with its profile and the address it
// loads ("" for about:blank).
std::string hazirProfil;
std::string hazirYuklenen;
WebKitWebView* hazirGorunum = nullptr;

// ---- Full screen ----

bool wmTamEkranDestekler(GtkWidget* w) {
  GdkScreen* ekran = gtk_widget_get_screen(w);
  if (!GDK_IS_X11_SCREEN(ekran)) return true;
  return gdk_x11_screen_supports_net_wm_hint(
      ekran, gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN"));
}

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

// The window's views: its main view and the pop-ups that are still open. UI thread.
std::vector<WebKitWebView*> gorunumler(Pencere* p) {
  std::vector<WebKitWebView*> v = p->acilirlar;
  if (p->gorunum) v.insert(v.begin(), p->gorunum);
  return v;
}

bool canli(Pencere* p, WebKitWebView* v) {
  return v && (v == p->gorunum ||
               std::find(p->acilirlar.begin(), p->acilirlar.end(), v) != p->acilirlar.end());
}

// Whether `adres` is a page of the window's own site: the scheme and host (with its port) of
// its start address. A pop-up may be sent anywhere (a frame of another site can open one, and
// every local server is on 127.0.0.1): one that shows anything else gets neither the bridge
// nor a print without a dialog.
bool kendiSitesiMi(const std::string& adres, const std::string& baslangic) {
  const auto a = adresCoz(adres);
  const auto b = adresCoz(baslangic);
  return a && b && (a->Sema == "http" || a->Sema == "https") && !a->Konak.empty() &&
         a->Sema == b->Sema && g_ascii_strcasecmp(a->Konak.c_str(), b->Konak.c_str()) == 0;
}

// Whether view `v` may speak to the launcher from address `adres`: the application's window
// from any page of the application, a pop-up only from the application's own site.
bool kopruluMu(Pencere* p, WebKitWebView* v, const std::string& adres) {
  if (!uygulamaSayfasiMi(adres, p->ayar.Adres)) return false;
  return v == p->gorunum || kendiSitesiMi(adres, p->ayar.Adres);
}

// Runs `betik` in the bridge's world of view `v` while it shows a page of the application.
void dunyadaCalistir(Pencere* p, WebKitWebView* v, const std::string& betik) {
  const gchar* uri = webkit_web_view_get_uri(v);
  if (!uri || !kopruluMu(p, v, uri)) return;
  webkit_web_view_evaluate_javascript(v, betik.c_str(), -1, kKopruDunyasi, nullptr, nullptr,
                                      nullptr, nullptr);
}

void acilirKapat(WebKitWebView* v, gpointer);

// What a message of the top document `belge` in view `v` may ask: the application's window
// answers them all; a pop-up closes itself, and neither switches full screen nor sets the
// unread count, which only the application's own page tells. Replies and port events go to
// that document alone.
SayfaIslevleri belgeIslevleri(Pencere* p, WebKitWebView* v, const std::string& belge) {
  SayfaIslevleri f;
  if (v == p->gorunum) {
    f = pencereSayfaIslevleri([p] { uiDa(p, [p] { tamEkranDegistir(p); }); });
  } else {
    f.DisAc = [](const std::string& adres) { disAc(adres); };
    f.Bildirim = [](const std::string& baslik, const std::string& govde) {
      bildirimGoster(baslik, govde);
    };
    f.Kapat = [p, v] {
      uiDa(p, [p, v] {
        if (canli(p, v)) acilirKapat(v, nullptr);
      });
    };
    f.PortSahibi = belge;
  }
  f.Yanit = [p, v, belge](const std::string& metin) {
    const std::string betik =
        "window.__vorlekTeslim && window.__vorlekTeslim(" + nlohmann::json(belge).dump() + "," +
        nlohmann::json(metin).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
    uiDa(p, [p, v, betik] {
      if (canli(p, v)) dunyadaCalistir(p, v, betik);
    });
  };
  return f;
}

// Hands one message of the document `belge`, shown by view `v`, to the dispatch on a task.
void belgeIletisi(Pencere* p, WebKitWebView* v, const std::string& belge, std::string ileti,
                  std::string gonderen) {
  if (!kopruluMu(p, v, gonderen)) return;
  std::thread([f = belgeIslevleri(p, v, belge), ileti = std::move(ileti),
               gonderen = std::move(gonderen), baslangic = p->ayar.Adres] {
    try {
      sayfaIletisi(ileti, gonderen, baslangic, f);
    } catch (...) {
    }
  }).detach();
}

// One view's answer to whether it shows the document looked for.
struct Yoklama {
  Pencere* p;
  std::string belge;
  WebKitWebView* v;
};

void yoklamaBitti(GObject* kaynak, GAsyncResult* sonuc, gpointer veri) {
  std::unique_ptr<Yoklama> y(static_cast<Yoklama*>(veri));
  Pencere* p = y->p;
  try {
    GError* hata = nullptr;
    JSCValue* deger =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(kaynak), sonuc, &hata);
    const bool bizim = deger && jsc_value_is_boolean(deger) && jsc_value_to_boolean(deger);
    if (deger) g_object_unref(deger);
    if (hata) g_error_free(hata);
    auto it = p->bekleyenler.find(y->belge);
    if (it != p->bekleyenler.end()) {
      if (bizim && !p->bitti && canli(p, y->v)) {
        p->belgeler[y->belge] = y->v;
        auto iletiler = std::move(it->second.iletiler);
        p->bekleyenler.erase(it);
        for (auto& [ileti, gonderen] : iletiler) {
          belgeIletisi(p, y->v, y->belge, std::move(ileti), std::move(gonderen));
        }
      } else if (--it->second.kalan == 0) {
        p->bekleyenler.erase(it);  // no view shows that document (any more): dropped
      }
    }
  } catch (...) {
  }
  g_object_unref(kaynak);
}

// A message from a top document of the window or of one of its pop-ups. The handler lives in
// the bridge's own script world, which frames never reach; the envelope comes from the
// listener there: the document's name and address, and the page's message.
void iletiGeldi(WebKitUserContentManager*, WebKitJavascriptResult* sonuc, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  try {
    if (p->bitti) return;
    JSCValue* deger = webkit_javascript_result_get_js_value(sonuc);
    gchar* metinC = deger && jsc_value_is_string(deger) ? jsc_value_to_string(deger) : nullptr;
    const std::string ham = metinC ? metinC : "";
    g_free(metinC);
    const nlohmann::json zarf = nlohmann::json::parse(ham, nullptr, false);
    if (!zarf.is_object()) return;
    auto metin = [&zarf](const char* ad) {
      auto it = zarf.find(ad);
      return it != zarf.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string belge = metin("belge");
    if (belge.empty()) return;
    std::string ileti = metin("ileti");
    std::string gonderen = metin("adres");
    auto bilinen = p->belgeler.find(belge);
    if (bilinen != p->belgeler.end()) {
      if (canli(p, bilinen->second)) {
        belgeIletisi(p, bilinen->second, belge, std::move(ileti), std::move(gonderen));
      }
      return;
    }
    // A document not met before: ask every view's world whether it shows it.
    auto& bekleyen = p->bekleyenler[belge];
    if (bekleyen.iletiler.size() >= kEnCokBekleyen) return;
    bekleyen.iletiler.emplace_back(std::move(ileti), std::move(gonderen));
    if (bekleyen.iletiler.size() > 1) return;  // the look-up is under way
    const std::vector<WebKitWebView*> hepsi = gorunumler(p);
    bekleyen.kalan = hepsi.size();
    if (hepsi.empty()) {
      p->bekleyenler.erase(belge);
      return;
    }
    const std::string betik = "window.__vorlekBelgeMi ? window.__vorlekBelgeMi(" +
                              nlohmann::json(belge).dump() + ") : false";
    for (WebKitWebView* v : hepsi) {
      g_object_ref(v);
      webkit_web_view_evaluate_javascript(v, betik.c_str(), -1, kKopruDunyasi, nullptr, nullptr,
                                          yoklamaBitti, new Yoklama{p, belge, v});
    }
  } catch (...) {
  }
}

GtkWidget* yeniPencereIstegi(WebKitWebView* v, WebKitNavigationAction* eylem, gpointer veri);

void yazdirmaBasarisiz(WebKitPrintOperation*, GError* hata, gpointer) {
  gunluk("yazdırma başarısız: %s", std::string(hata && hata->message ? hata->message : ""));
}

// The printers that GTK's backends list: the default one, and the "Print to File" printer.
struct Yazicilar {
  std::string dosya;
  GtkPrinter* varsayilanYazici = nullptr;  // owned
  Yazicilar() = default;
  Yazicilar(const Yazicilar&) = delete;
  Yazicilar& operator=(const Yazicilar&) = delete;
  ~Yazicilar() {
    if (varsayilanYazici) g_object_unref(varsayilanYazici);
  }
};

gboolean yaziciBulundu(GtkPrinter* y, gpointer veri) {
  auto* b = static_cast<Yazicilar*>(veri);
  const char* ad = gtk_printer_get_name(y);
  if (!ad || !*ad) return FALSE;
  if (gtk_printer_is_default(y) && !b->varsayilanYazici) {
    b->varsayilanYazici = GTK_PRINTER(g_object_ref(y));
  }
  // The file printer is the virtual one that takes PDF; its name is GTK's own translated text.
  if (gtk_printer_is_virtual(y) && gtk_printer_accepts_pdf(y) &&
      (b->dosya.empty() || std::string(ad) == g_dgettext("gtk30", "Print to File")))
    b->dosya = ad;
  return FALSE;
}

// Waits for every print backend's list, as WebKit itself does before it prints.
void yazicilariBul(Yazicilar& b) { gtk_enumerate_printers(yaziciBulundu, &b, nullptr, TRUE); }

// Returns the printer's own paper (a receipt printer's roll, from its driver), asking its print
// server for it for at most two seconds; null when it names none. The caller owns the result.
GtkPageSetup* yaziciKagidi(GtkPrinter* y) {
  struct Bekleme {
    GMainLoop* dongu = g_main_loop_new(nullptr, FALSE);
    guint zaman = 0;
  } b;
  if (!gtk_printer_has_details(y)) {
    const gulong sinyal =
        g_signal_connect(y, "details-acquired", G_CALLBACK(+[](GtkPrinter*, gboolean, gpointer v) {
                           g_main_loop_quit(static_cast<Bekleme*>(v)->dongu);
                         }),
                         &b);
    b.zaman = g_timeout_add(
        2000,
        +[](gpointer v) -> gboolean {
          auto* b = static_cast<Bekleme*>(v);
          b->zaman = 0;
          g_main_loop_quit(b->dongu);
          return G_SOURCE_REMOVE;
        },
        &b);
    gtk_printer_request_details(y);
    if (!gtk_printer_has_details(y)) g_main_loop_run(b.dongu);
    g_signal_handler_disconnect(y, sinyal);
    if (b.zaman) g_source_remove(b.zaman);
  }
  g_main_loop_unref(b.dongu);
  return gtk_printer_has_details(y) ? gtk_printer_get_default_page_size(y) : nullptr;
}

// Points `islem` at GTK's file printer writing a new file beside the one that
// VORLEK_YAZDIRMA_DOSYASI names (".ps" makes PostScript, anything else PDF): "fis.pdf", then
// "fis (1).pdf"... Returns false when there is no file printer.
bool dosyayaYazdir(WebKitPrintOperation* islem, const std::string& hedef,
                   const std::string& yazici) {
  if (yazici.empty()) return false;
  gchar* tam = g_canonicalize_filename(hedef.c_str(), nullptr);
  gchar* klasor = g_path_get_dirname(tam);
  gchar* ad = g_path_get_basename(tam);
  const std::string dosya = bosAd(klasor, ad);
  g_free(tam);
  g_free(klasor);
  g_free(ad);
  gchar* uri = g_filename_to_uri(dosya.c_str(), nullptr, nullptr);
  if (!uri) return false;
  const bool ps =
      dosya.size() > 3 && g_ascii_strcasecmp(dosya.c_str() + dosya.size() - 3, ".ps") == 0;
  GtkPrintSettings* s = gtk_print_settings_new();
  gtk_print_settings_set_printer(s, yazici.c_str());
  gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, ps ? "ps" : "pdf");
  webkit_print_operation_set_print_settings(islem, s);
  g_object_unref(s);
  g_free(uri);
  return true;
}

// window.print() in kiosk mode (a receipt at the till) goes to the default printer without a
// dialog, as nobody is there to answer one; otherwise WebKitGTK shows the GTK print dialog.
// A machine without a default printer gets the dialog in kiosk mode too: printing on without
// a printer would lose the receipt with nothing on the screen.
//
// Only the application's own pages print without a dialog: a blank pop-up (whose writer the
// window cannot know: a frame of another site can open one) and pages of other sites ask.
gboolean yazdir(WebKitWebView* v, WebKitPrintOperation* islem, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  if (p->bitti || !p->ayar.Kiosk) return FALSE;
  try {
    const gchar* uri = webkit_web_view_get_uri(v);
    if (!uri || !kendiSitesiMi(uri, p->ayar.Adres)) {
      gunluk("uygulamanın sayfası olmayan bir sayfa yazdırmak istedi, yazdırma penceresi açılıyor");
      return FALSE;
    }
    Yazicilar y;
    yazicilariBul(y);
    // The printers' list runs the main loop meanwhile: the window or this view may be gone.
    if (p->bitti || !canli(p, v)) return TRUE;
    const auto dosya = ortamDegiskeni("VORLEK_YAZDIRMA_DOSYASI");
    if (dosya && !dosya->empty()) {
      if (!dosyayaYazdir(islem, *dosya, y.dosya)) {
        gunluk("dosyaya yazdırılamadı, yazdırma penceresi açılıyor");
        return FALSE;
      }
    } else if (!y.varsayilanYazici) {
      gunluk("varsayılan yazıcı yok, yazdırma penceresi açılıyor");
      return FALSE;
    } else if (!gtk_printer_is_accepting_jobs(y.varsayilanYazici)) {
      // Its print server would turn the page away, and WebKit would not say so.
      gunluk("varsayılan yazıcı iş kabul etmiyor, yazdırma penceresi açılıyor");
      return FALSE;
    } else {
      // The printer's own paper rather than the locale's A4, which a receipt printer would
      // shrink to the width of its roll.
      GtkPageSetup* kagit = yaziciKagidi(y.varsayilanYazici);
      if (kagit) {
        webkit_print_operation_set_page_setup(islem, kagit);
        g_object_unref(kagit);
      }
      if (p->bitti || !canli(p, v)) return TRUE;  // the wait ran the main loop too
    }
    g_signal_connect(islem, "failed", G_CALLBACK(yazdirmaBasarisiz), nullptr);
    gunluk("sayfa iletişim kutusu olmadan varsayılan yazıcıya gönderiliyor");
    webkit_print_operation_print(islem);
  } catch (...) {
  }
  return TRUE;
}

// ---- Pop-up windows of the application (a receipt, a report, a print preview) ----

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

// window.close() in the pop-up: its window goes (or the view alone, before it was shown).
void acilirKapat(WebKitWebView* v, gpointer) {
  GtkWidget* ust = gtk_widget_get_toplevel(GTK_WIDGET(v));
  gtk_widget_destroy(GTK_IS_WINDOW(ust) ? ust : GTK_WIDGET(v));
}

// The pop-up's view is gone: its documents get no more replies, and the ports that they
// opened close.
void acilirGitti(GtkWidget* w, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  WebKitWebView* v = WEBKIT_WEB_VIEW(w);
  auto& a = p->acilirlar;
  a.erase(std::remove(a.begin(), a.end(), v), a.end());
  for (auto it = p->belgeler.begin(); it != p->belgeler.end();) {
    if (it->second == v) {
      seriSahibininPortlariniKapat(it->first);
      it = p->belgeler.erase(it);
    } else {
      ++it;
    }
  }
}

// The pop-up shares the application's web process, data, settings and content manager (WebKit
// gives related views one): its top document has a bridge of its own, whose replies the
// document's name in the bridge's world brings back to it.
GtkWidget* acilirYap(WebKitWebView* ana, Pencere* p) {
  GtkWidget* v = webkit_web_view_new_with_related_view(ana);
  p->acilirlar.push_back(WEBKIT_WEB_VIEW(v));
  g_signal_connect(v, "destroy", G_CALLBACK(acilirGitti), p);
  g_signal_connect(v, "ready-to-show", G_CALLBACK(acilirHazir), p);
  g_signal_connect(v, "close", G_CALLBACK(acilirKapat), nullptr);
  g_signal_connect(v, "create", G_CALLBACK(yeniPencereIstegi), p);
  g_signal_connect(v, "print", G_CALLBACK(yazdir), p);
  return v;
}

// A page's new window: addresses outside the application go to the desktop's programs; the
// application's own pages, and a blank window that the page fills itself (window.open("")),
// open in a pop-up window, as a browser opens them.
GtkWidget* yeniPencereIstegi(WebKitWebView* v, WebKitNavigationAction* eylem, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  try {
    if (p->bitti) return nullptr;
    WebKitURIRequest* istek = webkit_navigation_action_get_request(eylem);
    const gchar* uri = istek ? webkit_uri_request_get_uri(istek) : nullptr;
    if (!uri || !*uri || g_ascii_strcasecmp(uri, "about:blank") == 0) return acilirYap(v, p);
    const std::string adres = uri;
    gchar* semaC = g_uri_parse_scheme(uri);
    const std::string sema = semaC ? semaC : "";
    g_free(semaC);
    if (disAdresMi(p->ayar.Adres, adres)) {
      disAc(adres);
    } else if (g_ascii_strcasecmp(sema.c_str(), "http") == 0 ||
               g_ascii_strcasecmp(sema.c_str(), "https") == 0) {
      return acilirYap(v, p);
    } else if (g_ascii_strcasecmp(sema.c_str(), "mailto") == 0) {
      disAc(adres);  // the mail program, as a browser would
    }
    // Any other scheme (file:, data:, javascript:...) is not opened on a page's request.
  } catch (...) {
  }
  return nullptr;
}

void kapatIstegi(WebKitWebView*, gpointer) { pencereKapat(); }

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

gboolean karar(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType tur, gpointer) {
  if (tur != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* r = WEBKIT_RESPONSE_POLICY_DECISION(d);
  WebKitURIResponse* yanit = webkit_response_policy_decision_get_response(r);
  bool ek = false;
  if (SoupMessageHeaders* b = yanit ? webkit_uri_response_get_http_headers(yanit) : nullptr) {
    const char* cd = soup_message_headers_get_one(b, "Content-Disposition");
    ek = cd && g_ascii_strncasecmp(cd, "attachment", 10) == 0;
  }
  // A report or export that the view cannot show, or one sent as an attachment, is saved.
  if (ek || !webkit_response_policy_decision_is_mime_type_supported(r)) {
    if (webkit_response_policy_decision_is_main_frame_main_resource(r) || ek) {
      webkit_policy_decision_download(d);
      return TRUE;
    }
  }
  return FALSE;
}

void menuTamEkran(GtkCheckMenuItem*, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  tamEkranDegistir(p);
  if (p->ayar.Kiosk) tamEkranUygula(p, true);  // put the check mark back
}

void menuAyarlar(GtkMenuItem*, gpointer) { sayfayaGonder(nlohmann::json{{"olay", "ayarlar"}}); }

// Opens the service panel as a process of its own beside the running product (the panel opens
// while the product runs).
void menuServis(GtkMenuItem*, gpointer) { servisPaneliAc(); }

// The product, its version, the data folder and the hardware identifier, with a button that
// copies them for support.
void menuHakkinda(GtkMenuItem*, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  const std::string bilgi = hakkindaMetni();
  GtkWidget* d = gtk_message_dialog_new(GTK_WINDOW(p->pencere), GTK_DIALOG_MODAL,
                                        GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
                                        hakkindaBasligi().c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", bilgi.c_str());
  gtk_window_set_title(GTK_WINDOW(d), "Hakkında");
  gtk_dialog_add_button(GTK_DIALOG(d), "Kopyala", 1);
  gtk_dialog_add_button(GTK_DIALOG(d), "Kapat", GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_CLOSE);
  // "Kopyala" leaves the box open; anything else closes it.
  while (gtk_dialog_run(GTK_DIALOG(d)) == 1) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), bilgi.c_str(), -1);
  }
  gtk_widget_destroy(d);
}

gboolean oturumSonu(gpointer veri) {
  // The session ends (SIGTERM): this end is not an unclean one; close properly.
  oturumSonuBildir();
  gunluk("oturum sona eriyor, pencere kapatılıyor");
  kapatKesin(static_cast<Pencere*>(veri));
  return G_SOURCE_CONTINUE;
}

// The header-bar menu standing in for the system menu: full screen and the settings.
void menuKur(Pencere* p) {
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* tam = gtk_check_menu_item_new_with_label("Tam ekran");
  gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(tam))), GDK_KEY_F11,
                            static_cast<GdkModifierType>(0));
  gtk_widget_set_sensitive(tam, !p->ayar.Kiosk);
  p->tamEkranSinyali = g_signal_connect(tam, "toggled", G_CALLBACK(menuTamEkran), p);
  p->tamEkranOgesi = tam;
  GtkWidget* ayar = gtk_menu_item_new_with_label("Uygulama ayarları…");
  gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(ayar))), GDK_KEY_comma,
                            GDK_CONTROL_MASK);
  g_signal_connect(ayar, "activate", G_CALLBACK(menuAyarlar), p);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), tam);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), ayar);
  GtkWidget* servis = gtk_menu_item_new_with_label("Servis paneli…");
  g_signal_connect(servis, "activate", G_CALLBACK(menuServis), p);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), servis);
  GtkWidget* hakkinda = gtk_menu_item_new_with_label("Hakkında");
  g_signal_connect(hakkinda, "activate", G_CALLBACK(menuHakkinda), p);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), hakkinda);
  gtk_widget_show_all(menu);

  GtkWidget* dugme = gtk_menu_button_new();
  gtk_widget_set_name(dugme, "pencere-menusu");
  gtk_button_set_image(GTK_BUTTON(dugme),
                       gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
  gtk_widget_set_tooltip_text(dugme, "Menü");
  gtk_menu_button_set_popup(GTK_MENU_BUTTON(dugme), menu);
  gtk_header_bar_pack_end(GTK_HEADER_BAR(p->basCubugu), dugme);
}

}  // namespace

// ---- Embedded window ----

bool pencereHazirlanir() { return true; }

void pencereHazirla(const std::string& profil, const std::function<std::string()>& adres) {
  if (hazirGorunum || !gtkHazir()) return;
  hazirGorunum = gorunumYap(profil);
  hazirProfil = profil;
  // A server that answered while the view was made saves the page a first load of its own.
  hazirYuklenen = adres ? adres() : std::string();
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
    webkit_web_view_load_uri(p->gorunum, ayar.Adres.empty() ? "about:blank" : ayar.Adres.c_str());
  }

  const std::string baslik = ayar.Baslik.empty() ? u.Ad : ayar.Baslik;
  koyuTemaIste(ayar.Profil == "sihirbaz");
  p->pencere = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(p->pencere);
  gtk_window_set_title(w, baslik.c_str());
  gtk_window_set_default_size(w, ayar.Genislik != 0 ? ayar.Genislik : 1366,
                              ayar.Genislik != 0 ? ayar.Yukseklik : 820);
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
  for (int i = 0; i < kendiDegiskenSayisi; ++i) {
    if (kendiKoydu[i]) g_app_launch_context_unsetenv(baglam, kendiDegiskenleri[i]);
  }
  if (!g_app_info_launch_default_for_uri(adres.c_str(), baglam, &hata)) {
    if (hata) g_error_free(hata);
  }
  g_object_unref(baglam);
}
