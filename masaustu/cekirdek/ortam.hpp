// Folders, the monthly log, the state file, the single-instance rule and local ports.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/dosya.hpp"
#include "platform/hata.hpp"

// ---- Folders ----

// Sets the program folder, the data folder and the service address, and creates the data
// folder with "depo", "yedekler" and "gunluk" (owner only). Called once at start.
Hata klasorleriHazirla();
std::string programKlasoru();
std::string veriKlasoru();
// Returns the application folder (VORLEK_UYGULAMA, else program folder + "app").
std::string uygulamaKlasoru();
std::string depoKlasoru();
std::string configDosyasi();
// Returns the maker's service base address without a trailing "/".
std::string servisAdresi();
// Sets the folders directly, for tests that run without klasorleriHazirla.
void klasorleriAyarla(const std::string& program, const std::string& veri);

// ---- Log ----

namespace gunluk_ic {
std::string deger(const std::string& s);
std::string deger(const char* s);
std::string deger(bool b);
std::string deger(const Hata& h);
template <typename T>
requires std::is_integral_v<T> std::string deger(T v) { return std::to_string(v); }
// Fills %s, %d and %v of `bicim` with the values in order; "%%" is a percent sign.
std::string bicimle(const char* bicim, const std::vector<std::string>& degerler);
// Appends one line (time stamp, blank, message, LF) to the month's log file.
void yaz(const std::string& mesaj);
}  // namespace gunluk_ic

// Writes one line to the monthly log; never fails towards the caller.
template <typename... T>
void gunluk(const char* bicim, const T&... degerler) {
  gunluk_ic::yaz(gunluk_ic::bicimle(bicim, {gunluk_ic::deger(degerler)...}));
}
// Returns the path of the current month's log file.
std::string gunlukDosyasi();

// ---- State file ----

struct Durum {
  std::string SonGuncelleme;         // "son_guncelleme_denetim", omitted when empty
  std::optional<bool> Kiosk;         // "kiosk"
  std::optional<bool> TamEkran;      // "tam_ekran", kept as read
  std::optional<bool> TamEkrBaslat;  // "tam_ekran_baslat"
  long long Port = 0;                // "port", omitted when 0
};

// Returns the exact text of "durum.json" for `d`.
std::string durumMetni(const Durum& d);
// Decodes a state file's text; anything unreadable leaves fields unset.
Durum durumCoz(const std::string& metin);
// Reads "durum.json"; never fails. A file that is not a regular file of at most 1 MiB, or
// cannot be read, reads as an empty record (logged once per process).
Durum durumOku();
// Writes "durum.json" whole through a temporary file of this writer's own and a replacing
// rename, under the state lock that holds across the product's processes.
Hata durumYaz(const Durum& d);
// Reads, changes and writes the state as one step under the state lock, which holds across
// the product's processes (the lock file "durum.json.lock" beside it); returns why the change
// could not be saved, if it could not.
[[nodiscard]] Hata durumDegistir(const std::function<void(Durum&)>& degistir);
// Reads one of the launcher's own small files (a request file, a marker) as kucukDosyaOku
// does; false when it is missing or unusable, and an unusable one is logged once per process.
bool kucukDosyaOkuGunluklu(const std::string& yol, std::string& icerik);

// ---- Single instance ----

// Takes the product's single-instance object ("Vorlek-" + product code; its lock file in
// XDG_RUNTIME_DIR, or in the data folder when it is unset or the lock cannot be made there)
// and sets `ilk` to whether this process is the first instance in the logon session. The
// object stays held until the process ends. An error (naming the files and what is wrong
// with them) when it can be made nowhere: such a start must not run as a first instance.
Hata tekOrnek(bool& ilk);
// Returns true when another process holds that object: the product runs beside this process
// (the service panel opened while the till is open). False in the process that holds it.
bool baskaOrnekCalisiyor();

// ---- Local ports ----

// The product's preset port (orbeno 47811, tulvik 47812), 0 for the cloud products.
int onAyarliPort();

// Returns the port for the local server: the saved or preset one when free, else a new free
// port that is then saved; 0 when none could be had.
int sabitPort();
// Returns a free loopback port chosen by the system, or 0.
int bosPort();
// Returns a free loopback port chosen by the system, saved as the stable port (a failed save is
// logged; the port is still returned), or 0.
int bosPortKaydet();
// Returns true as soon as a TCP connection to 127.0.0.1:port succeeds within `sure`.
bool portHazirMi(int port, std::chrono::milliseconds sure);
