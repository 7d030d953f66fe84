// Linux edition of the window: printing. A kiosk window prints the application's pages to
// the default printer (or to a file for tests) without a dialog; everything else gets GTK's
// print dialog.
#include <gtk/gtkunixprint.h>

#include <string>

#include "cekirdek/ortam.hpp"
#include "pencere/pencere_linux.hpp"
#include "platform/platform.hpp"

namespace gtk_pencere {

namespace {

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

}  // namespace

// window.print() in kiosk mode (a receipt at the till) goes to the default printer without a
// dialog, as nobody is there to answer one; otherwise WebKitGTK shows the GTK print dialog.
// A machine without a default printer gets the dialog in kiosk mode too: printing on without
// a printer would lose the receipt with nothing on the screen.
//
// Only the application's own pages print without a dialog: a blank pop-up (whose writer the
// window cannot know: a frame of another site can open one), pages of other sites and a
// pop-up that another site opened (that site's window, whatever it shows) ask.
gboolean yazdir(WebKitWebView* v, WebKitPrintOperation* islem, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  if (p->bitti || !p->ayar.Kiosk) return FALSE;
  try {
    const gchar* uri = webkit_web_view_get_uri(v);
    if (!uri || !kendiSitesiMi(uri, p->ayar.Adres) || (v != p->gorunum && yabanciAcilirMi(v))) {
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

}  // namespace gtk_pencere
