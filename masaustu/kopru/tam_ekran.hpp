// Full screen of application windows: the start-up choice and its saved preference, the
// state last reported to the page, and the switching rules that every window kind follows.
#pragma once

#include <optional>

#include "platform/hata.hpp"
#include "kopru/pencere_ayar.hpp"

// Returns whether a window that is about to open starts in full screen: kiosk gives full
// screen, a profile other than "uygulama" windowed, else the saved preference, else TamEkr.
bool tamEkranTercihi(const PencereAyar& ayar);
// Saves the preference to open the application window in full screen.
Hata tamEkranKaydet(bool acik);
// Returns the saved preference for starting in full screen, else the product's TamEkran.
bool tamEkranBaslatTercihi();

// The full-screen and kiosk states last reported to the application page.
struct TamEkranDurumu {
  bool TamEkran = false;
  bool Kiosk = false;
};
// Records the states that "ayar.oku" answers; any task may call it.
void tamEkranDurumuKaydet(bool tamEkran, bool kiosk);
// Returns the states last recorded (both false until the first time).
TamEkranDurumu sonTamEkranDurumu();

// Returns the state that a toggle (F11, the menu item, the page) asks of a window of `ayar`
// that is in full screen when `simdi` is set; nothing in kiosk mode, which never leaves it.
std::optional<bool> tamEkranGecisi(const PencereAyar& ayar, bool simdi);
// Returns the state that a window takes after the system changed its full screen by itself
// (a window manager's key, a monitor change) to `yeni`: a kiosk window goes back to full
// screen, any other follows; nothing when the window has nothing to do.
std::optional<bool> sistemTamEkrani(const PencereAyar& ayar, bool simdi, bool yeni);
// Returns whether applying full screen to a window of `ayar` is reported to its page: only
// the application's window ("uygulama") reports it.
bool tamEkranBildirilir(const PencereAyar& ayar);
