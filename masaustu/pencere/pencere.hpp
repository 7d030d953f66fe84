// Window settings, window selection, and what every window kind shares.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/hata.hpp"
#include "kopru/kopru.hpp"
#include "kopru/pencere_ayar.hpp"

// Returns the one error value by which the embedded window says that it cannot start.
const Hata& bilesenYok();

// How a window run ended, for the caller that opened it.
struct PencereSonu {
  bool Yerlesik = false;    // the embedded window ran (it returns when the user closes it)
  bool OturumSonu = false;  // the user's session is ending: nobody waits for a window now
};

// Opens the window for `ayar` (embedded, or the browser fallback) and returns when it has
// closed; fills `son` (when given) with how it ended. Runs on the thread that entered main.
Hata uygulamaPenceresi(const PencereAyar& ayar, PencereSonu* son = nullptr);
// Asks the open application window, of whichever kind, to close; returns at once.
void pencereKapat();
// Brings the open embedded window to the front; does nothing without one.
void pencereOne();
// Shows a balloon notification through the open embedded window; nothing without one.
void bildirimGoster(const std::string& baslik, const std::string& govde);
// Shows the unread count in the tray text of the open embedded window.
void okunmamisGoster(long long n);
// Asks the system to open `adres` with the default program; returns at once.
void disAc(const std::string& adres);

// Returns what page messages of an embedded window may ask of it: `tamEkran` (the toggle,
// queued to the window's UI thread), pencereKapat, disAc, bildirimGoster and okunmamisGoster.
SayfaIslevleri pencereSayfaIslevleri(std::function<void()> tamEkran);

// ---- Embedded window (pencere_linux / pencere_windows) ----

// Runs one embedded window from start to end on the UI thread; returns the empty error after
// a window that ran and closed, or bilesenYok() when the embedded window cannot start.
Hata yerlesikCalistir(const PencereAyar& ayar);
// Starts the embedded view of `profil` ahead of its window, so that the web processes launch
// while the caller still waits for its address (the local server). `adres`, asked right
// before the first load, gives the address when it is known by then ("" otherwise): the view
// then loads it at once, else "about:blank" until its window loads the real one. The next
// yerlesikCalistir of the same profile takes it over. UI thread, after the folders are set;
// optional (the Windows edition starts its web view's environment and needs no address).
void pencereHazirla(const std::string& profil, const std::function<std::string()>& adres = {});
// Returns whether pencereHazirla starts a view on this edition.
bool pencereHazirlanir();
// Returns whether the next uygulamaPenceresi will try the embedded window (false when the
// browser window is forced or the crash markers turn the embedded window off).
bool yerlesikDenenecek();
// Begins an embedded run ahead of its window (before pencereHazirla): counts a running marker
// left behind by the run before, and when the embedded window is still to be tried writes the
// running marker at once, so that a death while the web view starts counts too, and returns
// true. The next uygulamaPenceresi then takes that marker as its own.
bool yerlesikBaslat();

// ---- Markers of the embedded window's runs, in the data folder ----

// Deletes the running marker; the end of the session calls it so that end is not counted.
void calisiyorIsaretiniSil();

// Windows of a process that runs beside the product's own one (the service panel opened while
// the till is open) leave the crash markers to that process: they neither count, write nor
// delete them, and only honour the off marker. Off by default.
void yanSurecKipi(bool acik);

// ---- The end of the user's session ----

// The session ends (SIGTERM on Linux): the running marker goes, the window is being closed,
// and from now on nothing waits for the user any more (PencereSonu::OturumSonu).
void oturumSonuBildir();

// ---- The window menu's "Servis paneli…" and "Hakkında" ----

// Returns the heading of the "Hakkında" box: the product's name and its version.
std::string hakkindaBasligi();
// Returns the lines of the "Hakkında" box, which its "Kopyala" puts on the clipboard: the
// product, its version and description, the data folder and the hardware identifier, one per
// line ("\n" between them).
std::string hakkindaMetni();
// The size that a window opens in, in pixels.
struct PencereBoyu {
  int Genislik = 0;
  int Yukseklik = 0;
  bool Kuculdu = false;  // the asked size did not fit the work area
};
// Returns the first size of a window of `ayar` (its own size, else 1366 x 820) that fits a work
// area of `alanGenislik` x `alanYukseklik` together with a frame of `kenarGenislik` x
// `kenarYukseklik` around it; an unknown work area (0) takes the asked size.
PencereBoyu ilkPencereBoyu(const PencereAyar& ayar, int alanGenislik, int alanYukseklik,
                           int kenarGenislik, int kenarYukseklik);
// Returns the title of a window of `ayar` (its own title, else the product's name), with the
// unread count when there is one: "QUENDA (3)".
std::string pencereBasligi(const PencereAyar& ayar, long long okunmamis = 0);

// Returns the hint that a refused close of a kiosk window shows: how the shop owner leaves
// kiosk mode.
std::string kioskKapatmaIpucu();
// Starts the launcher's own program with "--servis" (the service panel beside the running
// product), unless the panel started from here before still runs: then that one stands, and
// `onceden` (when given) is set. Returns the process id of the panel, or 0 when it could not be
// started (logged).
long long servisPaneliAc(bool* onceden = nullptr);

// ---- The window's component, as the setup screen shows it ----

struct PencereBileseni {
  std::string Ad;     // the engine: "Microsoft Edge WebView2", "WebKitGTK"
  std::string Surum;  // its installed version; empty when it is missing
};
// Returns the embedded window's engine and whether (in which version) it is installed.
PencereBileseni pencereBileseni();

// ---- Shared helpers ----

// Returns the Turkish page shown in place of one the window cannot show: `baslik`, `metin` and
// a "Yeniden dene" link to `adres` (the texts are plain, escaped here); with `yenile` > 0 the
// page loads `adres` again by itself after that many seconds.
std::string durumSayfasi(const std::string& baslik, const std::string& metin,
                         const std::string& adres, int yenile);
// Returns the text of the "Sayfa açılamadı" page for the current product: the local server
// restarting, or the network of a cloud product.
std::string sayfaAcilamadiMetni();
// Returns the text of the "Sayfa kapandı" page: the page's process ended again and again.
std::string sayfaKapandiMetni();

// Returns `metin` cut to fit a field of `birim` UTF-16 units with its terminating NUL (at
// most birim - 1 units, never half a surrogate pair); a text holding a NUL gives "".
std::string utf16Kes(const std::string& metin, std::size_t birim);

// Replaces the embedded and browser window runs, for tests; empty functions restore them.
using PencereIslevi = std::function<Hata(const PencereAyar&)>;
void pencereIslevleriniDegistir(PencereIslevi yerlesik, PencereIslevi tarayici);
