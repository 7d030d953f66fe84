// The maker's update service: its API client, the update check, the download and start of
// an update installer, and the background check of a local start.
#pragma once

#include <chrono>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/hata.hpp"

// ---- Service API client ----

// Returns a new map describing this computer and this program: "donanim", "cihaz_adi",
// "isletim", "surum", "urun". The caller owns it and may add keys.
nlohmann::json cihazBilgisi();
// Returns the user agent of the service calls: "VORLEK-" + the product code in capitals +
// "/" + version + " (" + operating system + ")".
std::string servisKullaniciAjani();
// Returns true when the service base address may be used: https, or plain http to a
// loopback host (a local mirror or a test service).
bool servisAdresiUygun(const std::string& taban);
// POSTs `govde` as JSON to the service base address + `yol` and returns the answer's JSON
// object in `yanit`, whatever its status. An error (with the user's text) means no usable
// answer: no connection, maintenance (status 503 or "bakim" true), or no JSON object.
Hata api(const std::string& yol, const nlohmann::json& govde, nlohmann::json& yanit);

// ---- Update check and installation ----

// What the service said about a newer version.
struct GuncellemeBilgisi {
  bool Var = false;
  std::string Surum;
  std::string Baslik;
  std::string Notlar;
  bool Zorunlu = false;
  std::string Mesaj;
  std::string Sha256;
  long long Boyut = 0;  // the installer's size in bytes, 0 when the service gave none
};
// Writes the record with the keys "var" (always), "surum", "baslik", "notlar", "zorunlu",
// "mesaj", "sha256", "boyut" (each left out when empty, false or 0).
nlohmann::json guncellemeJson(const GuncellemeBilgisi& b);

// Returns a new update request body: the device information with the running version.
nlohmann::json guncellemeIstegi();
// Asks the service for a newer version and fills `bilgi`; records the time of a successful
// check in the state file. On an error `bilgi` is left empty.
Hata guncellemeDenetle(GuncellemeBilgisi& bilgi);
// Checks, downloads the newer version's installer into the data folder, verifies its
// SHA-256 digest and starts it hidden with "/S" "/GUNCELLEME", then waits until the installer
// has said that it took over (in "guncelleme.durum") or has ended. No error: the installer
// runs. Every hop of the download stays on the service's own site; the download stops beyond
// the announced size (with a margin), below the lowest speed, and on guncellemeVazgec.
Hata guncellemeUygula();
// Stops the running download of guncellemeUygula (which returns "Güncelleme indirmesinden
// vazgeçildi."); nothing when none runs.
void guncellemeVazgec();
// Returns the most bytes the download of an installer announced as `boyut` may have: the size
// with a margin, or GuncelleAyar::EnBuyukIndirme when the service gave none.
long long indirmeBoyutSiniri(long long boyut);
// Waits, then checks once in the background and logs a found version; errors stay silent.
// The body of the background check's task.
void arkaPlanGuncellemeDenetimi();

// Returns the installer file's path for `surum` in the data folder ("guncelleme-" + version
// + ".exe" on Windows, ".run" on Linux).
std::string kurucuDosyasi(const std::string& surum);
// Returns true when `surum` is a plain version text that can name a file (letters, digits,
// ".", "-", "_", "+"; no leading dot; at most 64 bytes).
bool surumAdiUygun(const std::string& surum);
// Returns the installer file's ending: ".exe" (Windows) or ".run" (Linux).
std::string kurucuUzantisi();
// Prepares a verified installer file for its start: on Linux it becomes executable for its
// owner only (0700); nothing on Windows.
Hata kurucuHazirla(const std::string& dosya);
// Writes a local time as RFC 3339 with its offset ("Z" for a zero offset).
std::string rfc3339(int yil, int ay, int gun, int saat, int dakika, int saniye, int ofsetDakika);

// Progress of the installer download, for the service screen.
struct IndirmeDurumu {
  bool Calisiyor = false;
  long long Alinan = 0;  // bytes written so far
  long long Toplam = 0;  // announced length, 0 when unknown
};
IndirmeDurumu guncellemeIndirmeDurumu();
// Writes the download progress as {"calisiyor", "alinan", "toplam", "yuzde"}.
nlohmann::json indirmeDurumuJson();

// Time limits and sizes of the service calls; tests shorten them. Set before any call.
struct GuncelleAyar {
  std::chrono::milliseconds ApiSiniri{25000};              // one whole API exchange
  std::chrono::milliseconds IndirmeSiniri{30 * 60 * 1000};  // the whole download
  std::chrono::milliseconds ArkaPlanGecikmesi{20000};      // before the background check
  std::size_t OkumaSiniri = 4 * 1024 * 1024;               // an API answer's body
  long long EnBuyukIndirme = 512LL * 1024 * 1024;  // a download whose size is not known
  long long EnDusukHiz = 1024;                      // bytes a second, on average over …
  std::chrono::milliseconds HizSuresi{60000};       // … this long, or the download stops
  // How long a started installer may take to say that it took over ("guncelleme.durum").
  std::chrono::milliseconds KurucuSiniri{120000};
};
GuncelleAyar& guncelleAyar();
