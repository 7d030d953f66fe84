// The browser application-mode window: the fallback when the embedded window cannot be used.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kopru/pencere_ayar.hpp"
#include "platform/hata.hpp"
#include "platform/platform.hpp"

// Shows `ayar.Adres` in a browser application window and returns when the browser process
// has ended: success after an exit status 0 or an end by tarayiciKapat, otherwise the error
// "exit status N" ("Tarayıcı penceresi açılamadı (çıkış kodu N)" on Windows). A browser that
// ends with 0 within a few seconds has handed the page to one of its processes already
// running: then the window lasts while a browser holds the window's profile, or until
// tarayiciKapat. Uses Adres, Profil, TamEkr and Kiosk.
Hata tarayiciPenceresi(const PencereAyar& ayar);

// Ends the browser of the fallback window, if one runs; returns at once.
void tarayiciKapat();

// Returns the browser profile folder of the window profile `profil` in the data folder.
std::string tarayiciProfili(const std::string& profil);

// Finds a browser and starts it in application mode on `adres` with the profile folder of
// `profil`; does not wait for it. Fills `surec` on success.
Hata pencereAc(const std::string& adres, const std::string& profil, bool tamEkran,
               std::shared_ptr<Surec>& surec);

// Returns the browser's argument list, in order, for the address, the profile folder, the
// product's folder name (the window class) and the full-screen switch.
std::vector<std::string> tarayiciArgumanlari(const std::string& adres,
                                             const std::string& profilKlasoru,
                                             const std::string& sinif, bool tamEkran);

// Joins a program and its arguments into one Windows command line: an argument that is
// empty or holds a blank or a double quote is enclosed in double quotes, with backslashes
// doubled before a quote as the C runtime splits it back.
std::string windowsKomutSatiri(const std::string& program,
                               const std::vector<std::string>& argumanlar);

// ---- Platform side (pencere_tarayici_linux / pencere_tarayici_windows) ----

// Returns the full path of the first browser candidate that exists, or "".
std::string tarayiciBul();
// Returns the name of the browser that the fallback opens, for the log: "Edge" on Windows,
// the found program's name on Linux ("Chromium", "Google Chrome", "Microsoft Edge"), or
// "tarayıcı" when none is found.
std::string tarayiciAdi();
// Starts the browser with `argumanlar`, the launcher's environment unchanged, its standard
// input and outputs on the null device and no window flags.
Hata tarayiciBaslat(const std::string& program, const std::vector<std::string>& argumanlar,
                    std::shared_ptr<Surec>& surec);
// Returns true while a running browser holds the profile folder `klasor` (the lock that
// Chromium-based browsers keep there).
bool tarayiciProfiliKullanimda(const std::string& klasor);
