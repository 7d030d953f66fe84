// The Linux edition's embedded window: the record of one run and the pieces that the files of
// the WebKitGTK host share (pencere_linux and the files of its concerns). Linux files only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kopru/pencere_ayar.hpp"

namespace gtk_pencere {

// The embedded window of one run. Records are kept to the end of the process (kayitlar): a
// queued item or a late signal may still reach one after its window has gone.
// A page message as it waits for its view: the page's text, the sender's address, and whether
// another site opened the sender's window.
struct Ileti {
  std::string metin;
  std::string gonderen;
  bool yabanciActi = false;
};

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
    std::vector<Ileti> iletiler;
    std::size_t kalan = 0;  // views yet to answer
  };
  std::map<std::string, Bekleyen> bekleyenler;
};

// ---- The window and its life (pencere_linux) ----

// Queues `is` to run on the UI thread, always at a later turn of the main loop.
void uiDa(Pencere* p, std::function<void()> is);
// Returns the program's icon, made once; null when it cannot be read.
GdkPixbuf* ikon();

// ---- Page messages (sayfa_iletileri_linux) ----

// Returns a new content manager with the bridge's message handler; the caller owns the
// reference.
WebKitUserContentManager* icerikYap();
// Installs the bridge script and its listener for the window opened at `baslangic` into the
// content manager of view `v` (in place of any installed before), for the documents to come.
void kopruKur(WebKitWebView* v, const std::string& baslangic);
// Marks pop-up view `v` as another site's window: it gets no bridge, whatever it shows.
void yabanciAcilirYap(WebKitWebView* v);
// Returns whether pop-up view `v` is another site's window.
bool yabanciAcilirMi(WebKitWebView* v);
// Takes a message of a top document of the window `veri` or of one of its pop-ups.
void iletiGeldi(WebKitUserContentManager*, WebKitJavascriptResult* sonuc, gpointer veri);
// Forgets the documents that view `v` showed and closes the ports they opened: a new document
// took the view, or the view went. UI thread.
void belgelerGitti(Pencere* p, WebKitWebView* v);
// Follows the loads of the window's view or a pop-up's (`veri`: the window): a new document
// that took the view's place (a reload, a navigation) ends the documents before it.
void yuklemeDegisti(WebKitWebView* v, WebKitLoadEvent olay, gpointer veri);
// Returns whether `v` is the window's view or one of its open pop-ups. UI thread.
bool canli(Pencere* p, WebKitWebView* v);
// Returns whether `adres` is a page of the product's own site for the start address
// `baslangic` (kopruYanitlarMi).
bool kendiSitesiMi(const std::string& adres, const std::string& baslangic);

// ---- Full screen and kiosk (tam_ekran_gecisi_linux) ----

// Puts the window into full screen or out of it, with its header bar, the menu's check mark
// and the page's state.
void tamEkranUygula(Pencere* p, bool acik);
// Toggles full screen as F11 and the menu do (a kiosk window stays in it).
void tamEkranDegistir(Pencere* p);
// Follows a full-screen change that the window manager made by itself.
gboolean pencereDurumu(GtkWidget*, GdkEventWindowState* e, gpointer veri);

// ---- The header bar's menu (menu_linux) ----

// Builds the menu into the window's header bar.
void menuKur(Pencere* p);

// ---- Pop-ups and the new-window rule (acilir_linux) ----

// Answers a page's request for a new window: a pop-up's view, or null.
GtkWidget* yeniPencereIstegi(WebKitWebView* v, WebKitNavigationAction* eylem, gpointer veri);
// Closes the pop-up of view `v` (window.close()).
void acilirKapat(WebKitWebView* v, gpointer);

// ---- Downloads (indirme_linux) ----

// Follows a download of the web context: where it goes and what the user is told.
void indirmeBasladi(WebKitWebContext*, WebKitDownload* d, gpointer);
// Turns a response that the view cannot show, or an attachment, into a download.
gboolean karar(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType tur, gpointer);
// Returns the text of the balloon for a download saved at `hedef`, naming where it went
// (`ev`: the home folder).
std::string indirmeBalonu(const std::string& hedef, const std::string& ev);
// Returns a free path for `ad` in `klasor`: "rapor.pdf", then "rapor (1).pdf", ...
std::string bosAd(const std::string& klasor, const std::string& ad);

// ---- Printing (yazdirma_linux) ----

// Answers window.print(): without a dialog in kiosk mode, else GTK's dialog.
gboolean yazdir(WebKitWebView* v, WebKitPrintOperation* islem, gpointer veri);

// ---- The web process's set-up (web_sureci_linux) ----

// Takes the variables that the launcher set for its web view out of `baglam`, so that a
// program opened for the user does not inherit them.
void kendiDegiskenleriniCikar(GAppLaunchContext* baglam);

// ---- The unreachable page (hata_sayfasi_linux) ----

// Shows the Turkish "Sayfa açılamadı" page in place of a page that could not be loaded.
gboolean yuklenemedi(WebKitWebView* v, WebKitLoadEvent, gchar* adres, GError* hata, gpointer);
// Loads the page again after its web process died, at most three times a minute.
void sayfaIslemiBitti(WebKitWebView* v, WebKitWebProcessTerminationReason neden, gpointer veri);

// ---- The dark theme (tema_linux) ----

// Returns the background that the view of `profil` starts in.
GdkRGBA gorunumZemini(const std::string& profil);
// Asks for the desktop's dark variant of the window frame, or puts the desktop's choice back.
void koyuTemaIste(bool koyu);

}  // namespace gtk_pencere
