// The embedded window run inside the test process, so that the test can look at its GTK
// widgets: the header-bar menu with its shortcuts, the sizes, and downloads.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include "cekirdek/ortam.hpp"
#include "pencere/mesaj_kutusu.hpp"
#include "pencere/pencere.hpp"
#include "pencere/pencere_linux.hpp"
#include "pencere_testi.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"
#include "platform/sistem_bilgisi.hpp"
#include "cekirdek/urun.hpp"

namespace {

// Started with "--servis" (the menu's service panel) this program stands in for the panel: it
// leaves a file named after its process id with its arguments in the folder VORLEK_TEST_SERVIS
// names, and stays until a file "bitir" appears there (at most 20 s).
const bool servisKipi = [] {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  const std::string satir((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::size_t ilk = satir.find('\0');
  if (ilk == std::string::npos ||
      satir.compare(ilk + 1, std::string::npos, std::string("--servis\0", 9)) != 0) {
    return false;
  }
  if (const char* klasor = std::getenv("VORLEK_TEST_SERVIS")) {
    const std::string kayit = std::string(klasor) + "/" + std::to_string(::getpid());
    if (!dosyaYaz(kayit + ".tmp", satir)) (void)yenidenAdlandir(kayit + ".tmp", kayit);
    for (int i = 0; i < 400 && !dosyaVar(std::string(klasor) + "/bitir"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::_Exit(0);
}();

// GLib reads the user's folders once, at the first use: they are set before anything runs.
const std::string& indirmeKlasoru() {
  static const std::string k = [] {
    std::string kok = (std::filesystem::temp_directory_path() /
                       ("vorlek-pencere-ic-" + std::to_string(::getpid())))
                          .string();
    std::filesystem::create_directories(kok + "/ayar");
    std::filesystem::create_directories(kok + "/İndirilenler");
    EXPECT_FALSE(
        dosyaYaz(kok + "/ayar/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + kok + "/İndirilenler\"\n"));
    ::setenv("XDG_CONFIG_HOME", (kok + "/ayar").c_str(), 1);
    return kok + "/İndirilenler";
  }();
  return k;
}
// Removes the folders when the test program ends.
struct KlasorTemizligi {
  KlasorTemizligi() { indirmeKlasoru(); }
  ~KlasorTemizligi() {
    std::error_code e;
    std::filesystem::remove_all(std::filesystem::path(indirmeKlasoru()).parent_path(), e);
  }
} klasorTemizligi;

class IcPencere : public PencereTesti {
 protected:
  void SetUp() override {
    PencereTesti::SetUp();
    if (IsSkipped()) return;
    port_ = sistemPortu();
    Komut k = gizliKomut("php", {"-S", "127.0.0.1:" + std::to_string(port_),
                                 kaynakKlasoru() + "/tests/pencere/sunucu.php"});
    k.Bagli = true;
    k.EkOrtam = {"PENCERE_KAYIT=" + yol(veri_.yol(), "olaylar.txt")};
    ASSERT_FALSE(surecBaslat(k, php_));
    ASSERT_TRUE(portHazirMi(port_, std::chrono::seconds(10)));
  }
  void TearDown() override {
    if (php_) {
      php_->sonlandir();
      php_->bekle();
    }
  }

  // Runs the window; `bak` is called on the UI thread every 100 ms until it returns true,
  // then the window is closed. A run that `bak` never finishes is closed after 30 s.
  Hata calistir(const PencereAyar& ayar, std::function<bool(GtkWindow*)> bak) {
    struct Durum {
      std::function<bool(GtkWindow*)> bak;
      int kalan = 300;
      bool bitti = false;
    } d{std::move(bak)};
    g_timeout_add(
        100,
        [](gpointer v) -> gboolean {
          auto* d = static_cast<Durum*>(v);
          GtkWindow* w = nullptr;
          GList* liste = gtk_window_list_toplevels();
          for (GList* l = liste; l; l = l->next) {
            if (gtk_widget_get_visible(GTK_WIDGET(l->data)) &&
                gtk_window_get_titlebar(GTK_WINDOW(l->data)))
              w = GTK_WINDOW(l->data);
          }
          g_list_free(liste);
          if ((w && d->bak(w)) || --d->kalan <= 0) {
            d->bitti = true;
            pencereKapat();
            return G_SOURCE_REMOVE;
          }
          return G_SOURCE_CONTINUE;
        },
        &d);
    Hata h = yerlesikCalistir(ayar);
    EXPECT_TRUE(d.bitti);
    return h;
  }

  PencereAyar ayar(const std::string& profil, const std::string& sorgu = "") {
    PencereAyar a;
    a.Adres = "http://127.0.0.1:" + std::to_string(port_) + "/kasa" + sorgu;
    a.Profil = profil;
    return a;
  }

  int port_ = 0;
  std::shared_ptr<Surec> php_;
};

GtkWidget* menuDugmesi(GtkWidget* kap) {
  if (GTK_IS_MENU_BUTTON(kap)) return kap;
  if (!GTK_IS_CONTAINER(kap)) return nullptr;
  GtkWidget* bulunan = nullptr;
  GList* cocuklar = gtk_container_get_children(GTK_CONTAINER(kap));
  for (GList* l = cocuklar; l && !bulunan; l = l->next) bulunan = menuDugmesi(GTK_WIDGET(l->data));
  g_list_free(cocuklar);
  return bulunan;
}

struct MenuOgesi {
  std::string metin;
  guint tus = 0;
  GdkModifierType degistirici = static_cast<GdkModifierType>(0);
  bool etkin = false;
  bool isaretli = false;
  bool operator==(const MenuOgesi&) const = default;
};

std::vector<MenuOgesi> menuOgeleri(GtkWindow* w) {
  std::vector<MenuOgesi> sonuc;
  GtkWidget* dugme = menuDugmesi(gtk_window_get_titlebar(w));
  if (!dugme) return sonuc;
  GtkMenu* menu = gtk_menu_button_get_popup(GTK_MENU_BUTTON(dugme));
  GList* ogeler = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* l = ogeler; l; l = l->next) {
    MenuOgesi o;
    o.metin = gtk_menu_item_get_label(GTK_MENU_ITEM(l->data));
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(l->data))), &o.tus,
                              &o.degistirici);
    o.etkin = gtk_widget_get_sensitive(GTK_WIDGET(l->data));
    o.isaretli = GTK_IS_CHECK_MENU_ITEM(l->data) &&
                 gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(l->data));
    sonuc.push_back(o);
  }
  g_list_free(ogeler);
  return sonuc;
}

TEST_F(IcPencere, MenuSizeAndTitleByProfile) {
  const auto ctrl = GDK_CONTROL_MASK;
  const auto yok = static_cast<GdkModifierType>(0);
  const struct {
    const char* profil;
    bool kiosk;
    int genislik, yukseklik;
    std::vector<MenuOgesi> menu;
    int beklenenG, beklenenY;
  } durumlar[] = {
      {"uygulama",
       false,
       0,
       0,
       {{"Tam ekran", GDK_KEY_F11, yok, true, false},
        {"Uygulama ayarları…", GDK_KEY_comma, ctrl, true, false},
        {"Yenile", GDK_KEY_F5, yok, true, false},
        {"Servis paneli…", 0, yok, true, false},
        {"Hakkında", 0, yok, true, false}},
       1366,
       820},
      {"uygulama",
       true,
       0,
       0,
       {{"Tam ekran", GDK_KEY_F11, yok, false, true},
        {"Uygulama ayarları…", GDK_KEY_comma, ctrl, true, false},
        {"Yenile", GDK_KEY_F5, yok, true, false},
        {"Servis paneli…", 0, yok, true, false},
        {"Hakkında", 0, yok, true, false}},
       1366,
       820},
      {"sihirbaz", false, 1100, 760, {}, 1100, 760},
  };
  for (const auto& d : durumlar) {
    PencereAyar a = ayar(d.profil);
    a.Kiosk = d.kiosk;
    a.Genislik = d.genislik;
    a.Yukseklik = d.yukseklik;
    std::vector<MenuOgesi> menu;
    int g = 0, y = 0;
    std::string baslik;
    EXPECT_FALSE(calistir(a, [&](GtkWindow* w) {
      menu = menuOgeleri(w);
      gtk_window_get_default_size(w, &g, &y);
      baslik = gtk_window_get_title(w);
      return true;
    }));
    EXPECT_EQ(menu, d.menu) << d.profil << " kiosk " << d.kiosk;
    EXPECT_EQ(g, d.beklenenG);
    EXPECT_EQ(y, d.beklenenY);
    EXPECT_EQ(baslik, urun().Ad);
  }
}

// Each view starts in its page's colour (no white flash before the dark setup screen), and
// only the setup screen's window asks for the dark variant of the desktop's theme.
TEST_F(IcPencere, ViewsStartInTheirPagesColourAndSetupAsksForTheDarkTheme) {
  const struct {
    const char* profil;
    const char* zemin;
    bool koyu;
  } durumlar[] = {{"sihirbaz", "rgb(13,16,22)", true}, {"uygulama", "rgb(255,255,255)", false}};
  for (const auto& d : durumlar) {
    std::string zemin;
    gboolean koyu = !d.koyu;
    EXPECT_FALSE(calistir(ayar(d.profil), [&](GtkWindow* w) {
      GtkWidget* v = gtk_bin_get_child(GTK_BIN(w));
      if (!WEBKIT_IS_WEB_VIEW(v)) return false;
      GdkRGBA r;
      webkit_web_view_get_background_color(WEBKIT_WEB_VIEW(v), &r);
      gchar* c = gdk_rgba_to_string(&r);
      zemin = c;
      g_free(c);
      g_object_get(gtk_widget_get_settings(GTK_WIDGET(w)), "gtk-application-prefer-dark-theme",
                   &koyu, nullptr);
      return true;
    }));
    EXPECT_EQ(zemin, d.zemin) << d.profil;
    EXPECT_EQ(koyu != FALSE, d.koyu) << d.profil;
  }
}

// "Hakkında" shows what support asks for, and its "Kopyala" puts that on the clipboard.
TEST_F(IcPencere, AboutShowsWhatSupportAsksForAndCopiesIt) {
  struct Bakis {
    std::string baslik, ana, ikincil, pano;
    std::vector<std::string> dugmeler;
    int adim = 0, kalan = 100;
  } b;
  EXPECT_FALSE(calistir(ayar("uygulama"), [&](GtkWindow* w) {
    GtkMenu* menu = gtk_menu_button_get_popup(GTK_MENU_BUTTON(menuDugmesi(gtk_window_get_titlebar(w))));
    GtkWidget* oge = nullptr;
    GList* ogeler = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = ogeler; l; l = l->next) {
      if (std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(l->data))) == "Hakkında") {
        oge = GTK_WIDGET(l->data);
      }
    }
    g_list_free(ogeler);
    if (!oge) return true;
    // The box runs its own loop: it is read and answered from a timer.
    g_timeout_add(100, [](gpointer v) -> gboolean {
      auto* b = static_cast<Bakis*>(v);
      GtkWidget* d = nullptr;
      GList* liste = gtk_window_list_toplevels();
      for (GList* l = liste; l; l = l->next) {
        if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
          d = GTK_WIDGET(l->data);
        }
      }
      g_list_free(liste);
      if (!d) return --b->kalan > 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      if (b->adim == 0) {
        b->baslik = gtk_window_get_title(GTK_WINDOW(d));
        gchar *ana = nullptr, *ikincil = nullptr;
        g_object_get(d, "text", &ana, "secondary-text", &ikincil, nullptr);
        b->ana = ana ? ana : "";
        b->ikincil = ikincil ? ikincil : "";
        g_free(ana);
        g_free(ikincil);
        for (int yanit : {1, static_cast<int>(GTK_RESPONSE_CLOSE)}) {
          GtkWidget* dugme = gtk_dialog_get_widget_for_response(GTK_DIALOG(d), yanit);
          b->dugmeler.push_back(dugme ? gtk_button_get_label(GTK_BUTTON(dugme)) : "");
        }
        b->adim = 1;
        // A picture of the box for looking at.
        if (GdkWindow* gw = gtk_widget_get_window(d)) {
          const char* c = std::getenv("VORLEK_TEST_CIKTI");
          const std::string klasor = c && *c ? c : std::string(VORLEK_KAYNAK_KLASORU) + "/build/test-ciktilari";
          std::filesystem::create_directories(klasor);
          if (GdkPixbuf* resim = gdk_pixbuf_get_from_window(gw, 0, 0, gdk_window_get_width(gw),
                                                            gdk_window_get_height(gw))) {
            gdk_pixbuf_save(resim, (klasor + "/pencere-hakkinda.png").c_str(), "png", nullptr, nullptr);
            g_object_unref(resim);
          }
        }
        gtk_dialog_response(GTK_DIALOG(d), 1);
        return G_SOURCE_CONTINUE;
      }
      gchar* pano = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
      b->pano = pano ? pano : "";
      g_free(pano);
      gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CLOSE);
      return G_SOURCE_REMOVE;
    }, &b);
    gtk_menu_item_activate(GTK_MENU_ITEM(oge));
    return true;
  }));
  const std::string bilgi = "ORBENO 3.2.0 · " + urun().Aciklama + "\nVeri klasörü: " +
                            veriKlasoru() + "\nDonanım kimliği: " + donanimKimligi();
  EXPECT_EQ(b.baslik, "Hakkında");
  EXPECT_EQ(b.ana, "ORBENO 3.2.0");
  EXPECT_EQ(b.ikincil, bilgi);
  EXPECT_EQ(b.dugmeler, (std::vector<std::string>{"Kopyala", "Kapat"}));
  EXPECT_EQ(b.pano, bilgi);
}

// What a window manager reports when it changes full screen by itself (its own key).
void wmTamEkran(GtkWindow* w, bool tam) {
  GdkEvent* e = gdk_event_new(GDK_WINDOW_STATE);
  e->window_state.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(w))));
  e->window_state.changed_mask = GDK_WINDOW_STATE_FULLSCREEN;
  e->window_state.new_window_state = tam ? GDK_WINDOW_STATE_FULLSCREEN : GdkWindowState(0);
  gboolean sonuc = FALSE;
  g_signal_emit_by_name(w, "window-state-event", e, &sonuc);
  gdk_event_free(e);
}

TEST_F(IcPencere, WindowFollowsFullScreenChangedByTheWindowManager) {
  for (const bool kiosk : {false, true}) {
    PencereAyar a = ayar("uygulama");
    a.Kiosk = kiosk;
    bool basCubuguGorunur = true;
    std::vector<MenuOgesi> menu;
    std::optional<std::chrono::steady_clock::time_point> gorulen;
    EXPECT_FALSE(calistir(a, [&](GtkWindow* w) {
      // The window's own change at its start, made before it showed, is more than a second
      // behind, however long the start took.
      const auto simdi = std::chrono::steady_clock::now();
      if (!gorulen) gorulen = simdi;
      if (simdi - *gorulen < std::chrono::milliseconds(1300)) return false;
      wmTamEkran(w, !kiosk);  // into full screen; a kiosk window is asked to leave it
      basCubuguGorunur = gtk_widget_get_visible(gtk_window_get_titlebar(w));
      menu = menuOgeleri(w);
      return true;
    }));
    // Either way the window is in full screen now: no header bar, the item checked.
    EXPECT_FALSE(basCubuguGorunur) << "kiosk " << kiosk;
    ASSERT_FALSE(menu.empty());
    EXPECT_TRUE(menu[0].isaretli) << "kiosk " << kiosk;
  }
}

TEST_F(IcPencere, DownloadIsSavedBesideAnExistingFile) {
  const std::string klasor = indirmeKlasoru();
  EXPECT_FALSE(dosyaYaz(klasor + "/rapor.pdf", "eski"));
  dosyaSil(klasor + "/rapor (1).pdf");
  EXPECT_FALSE(calistir(ayar("uygulama", "?indir=1"), [&](GtkWindow*) {
    std::string g;
    dosyaOku(gunlukDosyasi(), g);
    return g.find("indirme kaydedildi") != std::string::npos;
  }));
  std::string s;
  ASSERT_TRUE(dosyaOku(klasor + "/rapor (1).pdf", s));
  EXPECT_EQ(s, "%PDF-1.4 deneme raporu\n");
  ASSERT_TRUE(dosyaOku(klasor + "/rapor.pdf", s));
  EXPECT_EQ(s, "eski");
  std::string gunlukMetni;
  dosyaOku(gunlukDosyasi(), gunlukMetni);
  EXPECT_NE(gunlukMetni.find("indirme kaydedildi: " + klasor + "/rapor (1).pdf"),
            std::string::npos);
}

TEST_F(IcPencere, PreparedViewServesTheFirstWindow) {
  // The view made ahead of the window (the local run's server still starting) is taken over
  // by the window and its page talks to the bridge.
  pencereHazirla("uygulama");
  const std::string kayit = yol(veri_.yol(), "olaylar.txt");
  EXPECT_FALSE(calistir(ayar("uygulama"), [&](GtkWindow*) {
    std::string s;
    return dosyaOku(kayit, s) && s.find("surum:") != std::string::npos;
  }));
  std::string s;
  dosyaOku(kayit, s);
  EXPECT_NE(s.find("yuklendi"), std::string::npos) << s;
  EXPECT_NE(s.find("surum:{\"ad\":\"" + urun().Ad), std::string::npos) << s;
}

TEST_F(IcPencere, PreparedViewGivenItsAddressLoadsThePageOnce) {
  // The server answered while the view was made: the view loads the page at once, and the
  // window that takes it over does not load it a second time.
  const PencereAyar a = ayar("uygulama", "?istekSay=1");
  pencereHazirla("uygulama", [&] { return a.Adres; });
  const std::string kayit = yol(veri_.yol(), "olaylar.txt");
  EXPECT_FALSE(calistir(a, [&](GtkWindow*) {
    std::string s;
    return dosyaOku(kayit, s) && s.find("surum:") != std::string::npos;
  }));
  std::string s;
  dosyaOku(kayit, s);
  const size_t ilk = s.find("istek:/kasa?istekSay=1\n");
  ASSERT_NE(ilk, std::string::npos) << s;
  EXPECT_EQ(s.find("istek:", ilk + 1), std::string::npos) << s;
  EXPECT_NE(s.find("yuklendi?istekSay=1"), std::string::npos) << s;
  EXPECT_NE(s.find("surum:{\"ad\":\"" + urun().Ad), std::string::npos) << s;
}

TEST_F(IcPencere, SettingsItemOpensThePageSettings) {
  const std::string kayit = yol(veri_.yol(), "olaylar.txt");
  bool secildi = false;
  EXPECT_FALSE(calistir(ayar("uygulama"), [&](GtkWindow* w) {
    std::string s;
    dosyaOku(kayit, s);
    if (!secildi && s.find("surum:") != std::string::npos) {
      GtkMenu* menu =
          gtk_menu_button_get_popup(GTK_MENU_BUTTON(menuDugmesi(gtk_window_get_titlebar(w))));
      GList* ogeler = gtk_container_get_children(GTK_CONTAINER(menu));
      gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(ogeler, 1)));
      g_list_free(ogeler);
      secildi = true;
    }
    return s.find("olay:ayarlar") != std::string::npos;
  }));
  std::string s;
  dosyaOku(kayit, s);
  EXPECT_NE(s.find("olay:ayarlar"), std::string::npos) << s;
}

// "Servis paneli…" starts this very program with "--servis" beside the window, and a second
// click while that panel runs starts no other.
TEST_F(IcPencere, ServicePanelItemStartsTheProgramOnceWhileItRuns) {
  GeciciKlasor kayitlar;
  GeciciOrtam o("VORLEK_TEST_SERVIS", kayitlar.yol());
  auto baslayanlar = [&] {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(kayitlar.yol())) {
      const std::string ad = e.path().filename().string();
      if (ad != "bitir" && ad.find('.') == std::string::npos) v.push_back(ad);
    }
    return v;
  };
  struct Adim {
    GtkWidget* oge = nullptr;
    int adim = 0, bekleme = 0;
    std::vector<std::string> ilk, ikinci;
  } a;
  EXPECT_FALSE(calistir(ayar("uygulama"), [&](GtkWindow* w) {
    if (!a.oge) {
      GtkMenu* menu =
          gtk_menu_button_get_popup(GTK_MENU_BUTTON(menuDugmesi(gtk_window_get_titlebar(w))));
      GList* ogeler = gtk_container_get_children(GTK_CONTAINER(menu));
      for (GList* l = ogeler; l; l = l->next) {
        if (std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(l->data))) == "Servis paneli…") {
          a.oge = GTK_WIDGET(l->data);
        }
      }
      g_list_free(ogeler);
      if (!a.oge) return true;
      gtk_menu_item_activate(GTK_MENU_ITEM(a.oge));
      return false;
    }
    if (a.adim == 0) {
      if (baslayanlar().empty()) return false;  // the window's own 30 s bound ends the wait
      a.ilk = baslayanlar();
      gtk_menu_item_activate(GTK_MENU_ITEM(a.oge));
      a.adim = 1;
      return false;
    }
    if (++a.bekleme < 15) return false;  // 1.5 s for a second panel that must not come
    a.ikinci = baslayanlar();
    return true;
  }));
  EXPECT_FALSE(dosyaYaz(yol(kayitlar.yol(), "bitir"), ""));
  ASSERT_EQ(a.ilk.size(), 1u) << "no panel started";
  std::string satir;
  ASSERT_TRUE(dosyaOku(yol(kayitlar.yol(), a.ilk[0]), satir));
  std::string exe;
  ASSERT_FALSE(calistirilabilirYolu(exe));
  EXPECT_EQ(satir, exe + std::string("\0--servis\0", 10));
  EXPECT_EQ(a.ikinci, a.ilk) << "no second panel while the first runs";
  // The panel ends by itself once told to.
  EXPECT_TRUE(bekle([&] { return ::kill(std::stoi(a.ilk[0]), 0) != 0; }, std::chrono::seconds(10)));
}

}  // namespace

TEST(IndirmeBalonu, NamesTheFolderTheFileWentTo) {
  EXPECT_EQ(gtk_pencere::indirmeBalonu("/home/ayse/İndirilenler/rapor.pdf", "/home/ayse"),
            "rapor.pdf İndirilenler klasörüne kaydedildi.");
  EXPECT_EQ(gtk_pencere::indirmeBalonu("/home/ayse/rapor.pdf", "/home/ayse"),
            "rapor.pdf ev klasörüne (/home/ayse) kaydedildi.");
}

// The message box shown when the program cannot start (a data folder that cannot be made):
// its title, its text and its one button are Turkish whatever the system's language.
class MesajKutusuTesti : public PencereTesti {};

TEST_F(MesajKutusuTesti, ShowsTheTextWithATurkishButton) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  struct Gorulen {
    int kalan = 200;  // 10 s
    std::string baslik, metin, dugme;
  } g;
  g_timeout_add(
      50,
      [](gpointer v) -> gboolean {
        auto* g = static_cast<Gorulen*>(v);
        GList* pencereler = gtk_window_list_toplevels();
        GtkDialog* kutu = nullptr;
        for (GList* l = pencereler; l; l = l->next) {
          if (GTK_IS_MESSAGE_DIALOG(l->data)) kutu = GTK_DIALOG(l->data);
        }
        g_list_free(pencereler);
        if (!kutu) return --g->kalan > 0;
        g->baslik = gtk_window_get_title(GTK_WINDOW(kutu));
        gchar* metin = nullptr;
        g_object_get(kutu, "text", &metin, nullptr);
        g->metin = metin ? metin : "";
        g_free(metin);
        GtkWidget* dugme = gtk_dialog_get_widget_for_response(kutu, GTK_RESPONSE_OK);
        if (dugme) g->dugme = gtk_button_get_label(GTK_BUTTON(dugme));
        gtk_dialog_response(kutu, GTK_RESPONSE_OK);
        return G_SOURCE_REMOVE;
      },
      &g);
  mesajKutusu("ORBENO", "Veri klasörü hazırlanamadı: erişim engellendi");
  EXPECT_EQ(g.baslik, "ORBENO");
  EXPECT_EQ(g.metin, "Veri klasörü hazırlanamadı: erişim engellendi");
  EXPECT_EQ(g.dugme, "Tamam");
}
