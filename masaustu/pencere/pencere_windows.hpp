// The Windows edition's embedded window: the record of one run and the pieces that its files
// share: the WebView2 host (pencere_windows), the native window (yerel_pencere_windows), the
// system menu (menu_windows), full screen (tam_ekran_gecisi_windows), pop-ups
// (acilir_windows) and the tray (pencere_tepsisi_windows). Windows files only.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kopru/pencere_ayar.hpp"
#include "pencere/com_windows.hpp"
#include "pencere/pencere.hpp"
#include "pencere/webview2_windows.hpp"
#include "platform/hata.hpp"

// The embedded window's class.
inline constexpr const wchar_t* kPencereSinifi = L"VorlekUygulama";

// The visible top-level windows of the process `kimlik`, the front one first.
std::vector<HWND> surecinPencereleri(DWORD kimlik);

// Window messages of the embedded window.
inline constexpr UINT wmKuyruk = WM_APP + 1;  // run the queued work
inline constexpr UINT wmTepsi = WM_APP + 2;   // a notification of the tray icon

// System-menu commands (multiples of 16: WM_SYSCOMMAND's low four bits belong to the system).
inline constexpr UINT kTamEkranKomutu = 0x1010;
inline constexpr UINT kAyarlarKomutu = 0x1020;
inline constexpr UINT kServisKomutu = 0x1030;
inline constexpr UINT kHakkindaKomutu = 0x1040;
inline constexpr UINT kYenileKomutu = 0x1050;
// The "Kopyala" button of the "Hakkında" box.
inline constexpr int kKopyalaDugmesi = 100;

// Tray menu commands.
inline constexpr UINT kTepsiAc = 1;
inline constexpr UINT kTepsiCikis = 2;
inline constexpr UINT kTepsiAyarlar = 3;

// The Windows NOTIFYICONDATAW record in its full current form (976 bytes on x64).
struct notifyIconData {
  DWORD Boyut;
  HWND Hwnd;
  UINT Kimlik;
  UINT Bayrak;
  UINT GeriCagriMesaj;
  HICON Ikon;
  wchar_t Ipucu[128];
  DWORD Durum;
  DWORD DurumM;
  wchar_t Bilgi[256];
  UINT SurumVeyaSure;
  wchar_t BilgiBaslik[64];
  DWORD BilgiBayrak;
  GUID Guid;
  HICON BalonIkon;
};

// The embedded window of one run. Records are never freed: a completion that fires after the
// wait gave up, or a work item of another task, may still reach one after its run ended.
struct yerlesikPencere {
  std::atomic<HWND> hwnd{nullptr};
  PencereAyar ayar;
  comNesne* ctrl = nullptr;  // ICoreWebView2Controller, null until it exists
  comNesne* wv = nullptr;    // ICoreWebView2, null until it exists
  bool tamEkran = false;
  HMENU sistemMenu = nullptr;
  std::mutex kuyrukKlt;
  std::vector<std::function<void()>> kuyruk;
  std::optional<Hata> hazir;  // the ready signal: empty error on success
  bool tepside = false;
  std::atomic<bool> cikis{false};
  bool ipucu = false;
  bool bitti = false;      // the native window has been destroyed
  std::string ipucuMetni;  // the tooltip last set, given again when the shell comes back
  unsigned belge = 0;      // the number of the document shown, one more for each new one (UI)

  // Queues `is` for the UI thread; callable from any task.
  void uiDa(std::function<void()> is);
  // Puts the ready signal into `hazir`, unless one is there already.
  void bildir(Hata hata);
  // Configures the new web view: settings, user agent, bridge script, the four handlers.
  void kur();
  // Returns whether the web view shows a page of the product's own site now. UI thread.
  bool kendiSayfasinda();
  // Decides a new-window request of the web view (ICoreWebView2NewWindowRequestedEventArgs).
  void yeniPencereIstegi(comNesne* argumanlar);
  // A navigation ended (ICoreWebView2NavigationCompletedEventArgs): one that failed shows the
  // Turkish "Sayfa açılamadı" page, which tries again by itself.
  void gezinmeBitti(comNesne* argumanlar);
  // A process of the web view failed (ICoreWebView2ProcessFailedEventArgs): the page's process
  // is reloaded, at most three times a minute, then the "Sayfa kapandı" page shows.
  void surecBitti(comNesne* argumanlar);
  std::vector<std::chrono::steady_clock::time_point> yenidenYuklemeler;  // after page crashes
  // Handles at most one waiting message, or sleeps a fifth of `bekleme`.
  void birMesaj(MSG& m, std::chrono::milliseconds bekleme);
  // Drains what is left in the thread's queue after the window was destroyed.
  void mesajlariBosalt();
  // Fits the web view to the client area.
  void boyutla();
  // Runs the queued work items, in order.
  void kuyruguCalistir();

  // Full screen and the system menu.
  void tamEkranUygula(bool acik);
  void tamEkranDegistir();
  rect ekranAlani();
  void sistemMenusuKur();
  // The "Hakkında" box: the product, its version, the data folder and the hardware
  // identifier, with "Kopyala" (which puts them on the clipboard) and "Kapat". Modal; returns
  // when it is closed.
  void hakkindaGoster();

  // The tray (pencere_tepsisi_windows).
  notifyIconData tepsiVeri();
  void tepsiEkle();
  void tepsiKaldir();
  void balon(const std::string& baslik, const std::string& metin);
  void one();
  void tepsiOlayi(LPARAM lParam);
  // Returns the tray menu, to be destroyed by the caller.
  HMENU tepsiMenusuYap();
  // Carries out a tray menu command (0: dismissed).
  void tepsiKomutu(UINT kimlik);
  // WM_CLOSE: destroys the window, or hides a tray product's application window.
  void kapatmaIstegi();
  // Sets the tooltip to the product's name and the unread count.
  void okunmamis(long long n);
  // Adds the icon again after the shell (Explorer) has restarted.
  void tepsiYenile();
};

// The window that runs, or null. Read from any task.
yerlesikPencere* aktifYerlesik();
// Makes `p` the window that runs (null: none).
void aktifYerlesikAyarla(yerlesikPencere* p);

// ---- Where the runtime's environment comes from (calisma_zamani_windows) ----

// The entry through which the runtime makes an environment: the loader's, or the installed
// runtime's own.
struct OrtamKaynagi {
  wv2::OrtamOlustur yukleyici = nullptr;        // the loader's
  wv2::OrtamOlusturIc calismaZamani = nullptr;  // the installed runtime's own
  std::string surum;                            // the installed runtime's version, when found so

  explicit operator bool() const { return yukleyici || calismaZamani; }
  // Asks for an environment with the user data folder `veriKlasoru`; `isleyen` gets it.
  // Returns the call's HRESULT.
  kelime olustur(const std::string& veriKlasoru, isleyici* isleyen) const;
};

// Finds the entry: "WebView2Loader.dll" in the program folder when it is there and usable,
// else the stable runtime that EdgeUpdate records, per machine then per user. With `gunlukle`
// the log says which step failed when nothing is found.
OrtamKaynagi ortamKaynagiBul(bool gunlukle);

// ---- The native window (yerel_pencere_windows) ----

// Makes the process aware of each monitor's DPI, where the system can.
void dpiFarkindaligi();
// Gives the window `h` a dark title bar, where the system can.
void koyuBaslik(HWND h);
// Registers the embedded window's class, once.
void sinifKaydet(HINSTANCE ornek);
// Returns the message "TaskbarCreated": the shell has (re)started and tray icons must be added
// again.
UINT gorevCubuguMesaji();
// Runs the main message loop: to WM_QUIT or an error of GetMessageW.
void anaDongu(MSG& m);

// Writes `metin` into the UTF-16 field as a NUL-terminated text, cut to the field; a text
// holding a NUL leaves the field unchanged.
void utf16Kopyala(wchar_t* alan, std::size_t birim, const std::string& metin);
template <std::size_t N>
void utf16Kopyala(wchar_t (&alan)[N], const std::string& metin) {
  utf16Kopyala(alan, N, metin);
}

// Puts `metin` (UTF-8, lines ending in "\n") on the clipboard as Unicode text with Windows
// line ends; returns false when the clipboard stayed taken by another program.
bool panoyaKoy(HWND sahip, const std::string& metin);

// ---- For tests ----

// Sets how long the run waits for the web view (25 s unless set); zero restores it.
void yerlesikBeklemeSiniri(std::chrono::milliseconds sinir);
// Replaces Shell_NotifyIconW; an empty function restores it.
using TepsiKabugu = std::function<BOOL(DWORD islem, const notifyIconData& veri)>;
void tepsiKabuguDegistir(TepsiKabugu kabuk);
// Replaces what disAc does (the shell's "open"); an empty function restores it.
void disAcDegistir(std::function<void(const std::string& adres)> islev);
// Sends a tray operation through the shell, or what replaces it.
BOOL tepsiKabugu(DWORD islem, const notifyIconData& veri);
