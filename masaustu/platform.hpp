// Platform services, declared once with neutral types; platform_linux.cpp and
// platform_windows.cpp implement them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hata.hpp"

// ---- Command line, output, environment ----

// Returns the program's arguments as UTF-8, the program's own name first.
std::vector<std::string> komutSatiri(int argc, char** argv);
// Writes `metin` to standard output (a GUI program on Windows attaches to its parent's console).
void standartCikti(const std::string& metin);
// Returns the environment variable as UTF-8, or nullopt when it is not set.
std::optional<std::string> ortamDegiskeni(const char* ad);
// Sets (or with nullopt removes) an environment variable of this process.
void ortamAyarla(const char* ad, const std::optional<std::string>& deger);

// ---- Single instance, message box ----

// Returns true when this process is the first instance of the product in the logon session.
// The object it takes stays held until the process ends.
bool tekOrnek();
// Returns true when another process holds that object: the product runs beside this process
// (the service panel opened while the till is open). False in the process that holds it.
bool baskaOrnekCalisiyor();
// Arranges that the file `dosya` is deleted when the process is asked to end by a signal
// (SIGTERM, SIGINT, SIGHUP on Linux) before its window handles them, but not when it dies: a
// marker that only a crash leaves behind. The last call's file counts. Windows: nothing (its
// session end goes through the window).
void bitisteSil(const std::string& dosya);
// Shows a modal information box with one OK button; returns when the user has closed it.
// Without a display (Linux) the text goes to standard error.
void mesajKutusu(const std::string& baslik, const std::string& metin);

// ---- Folders and files (paths are UTF-8 text) ----

// Returns the platform's path separator.
char yolAyraci();
// Returns the path of the running executable with links resolved, or an error.
Hata calistirilabilirYolu(std::string& yol);
// Returns the data root (LOCALAPPDATA / XDG_DATA_HOME and their fallbacks).
std::string veriKoku();
// Returns the PHP executable that exists first among the platform's candidates, or "".
std::string phpYolu();
// Converts between UTF-8 text and a filesystem path.
std::filesystem::path fsYol(const std::string& yol);
std::string yolMetni(const std::filesystem::path& yol);
// Creates the folder and its missing parents, owner-only (0700) where there are modes.
Hata klasorOlustur(const std::string& yol);
// Creates or truncates `yol` and writes `veri` whole; `mod` applies where there are modes.
Hata dosyaYaz(const std::string& yol, std::string_view veri, int mod = 0600);
// Renames `kaynak` to `hedef`, replacing an existing `hedef`.
Hata yenidenAdlandir(const std::string& kaynak, const std::string& hedef);
// Reads the whole file into `icerik`; false when it cannot be read.
bool dosyaOku(const std::string& yol, std::string& icerik);
bool dosyaVar(const std::string& yol);
// Deletes a file; true when it was deleted.
bool dosyaSil(const std::string& yol);
// Appends `veri` in one write, creating the file (0600) when missing; false on failure.
bool dosyayaEkle(const std::string& yol, std::string_view veri);

// ---- Local time ----

struct YerelZaman {
  int Yil = 0, Ay = 0, Gun = 0, Saat = 0, Dakika = 0, Saniye = 0;
  int OfsetDakika = 0;  // offset from UTC, east positive
};
// Returns the current local time with its offset from UTC.
YerelZaman yerelZaman();

// ---- Child processes ----

// What to start. `EkOrtam` entries ("AD=deger") override inherited ones of the same name.
struct Komut {
  std::string Program;  // a path, or a bare name found through the search path
  std::vector<std::string> Argumanlar;
  std::string Klasor;                // working folder; empty keeps the launcher's
  std::vector<std::string> EkOrtam;  // added or overriding environment entries
  bool Bagli = false;                // the child dies with the launcher (crash or kill)
  // Sends the child's standard error into the pipe of its standard output (komutCalistir),
  // so that what it says about a failure is read with the rest; otherwise it is discarded.
  bool HataCiktiya = false;
};

// A started child process. Thread-safe; the owner may end or wait for it from any task.
class Surec {
 public:
  virtual ~Surec() = default;
  // Waits for the end; returns the exit status (-1 when unknown).
  virtual int bekle() = 0;
  // Returns true once the process has ended.
  virtual bool bitti() = 0;
  // Ends the process at once.
  virtual void sonlandir() = 0;
  // Returns the system's process id.
  virtual long long kimlik() const = 0;
};

// Returns a command for `program` that starts without any window.
Komut gizliKomut(const std::string& program, const std::vector<std::string>& argumanlar);
// Starts the command; standard input and output go to the null device.
Hata surecBaslat(const Komut& komut, std::shared_ptr<Surec>& surec);

struct KomutSonucu {
  Hata hata;          // set when the command could not be started or was cut off
  int Durum = -1;     // exit status
  std::string Cikti;  // standard output (and standard error, see Komut::HataCiktiya)
};
// Runs the command with `girdi` on standard input, collects standard output (with standard
// error when `HataCiktiya` is set) and waits; a zero `sinir` waits without limit, otherwise
// the child is ended when it runs out.
KomutSonucu komutCalistir(const Komut& komut, const std::string& girdi = {},
                          std::chrono::milliseconds sinir = std::chrono::milliseconds(0));
// Runs the hidden command and returns its trimmed standard output ("" on failure or a
// non-zero exit status).
std::string komutCikti(const std::string& program, const std::vector<std::string>& argumanlar);
// Runs the hidden command for komutCikti (the platform's side).
KomutSonucu sistemKomutCiktisi(const std::string& program,
                               const std::vector<std::string>& argumanlar);
// Replaces what komutCikti runs, for tests; an empty function restores the real one.
using KomutCiktiIslevi =
    std::function<std::string(const std::string&, const std::vector<std::string>&)>;
void komutCiktiDegistir(KomutCiktiIslevi islev);

// ---- Local ports ----

// Returns true when a TCP listener on 127.0.0.1:port can be had (closed again at once).
bool portDinlenebilir(int port);
// Returns the port that the system assigns to a listener on 127.0.0.1:0, or 0.
int sistemPortu();
// Returns true when a TCP connection to 127.0.0.1:port succeeds within `sure`.
bool tcpBaglan(int port, std::chrono::milliseconds sure);
// Keeps a socket (a file descriptor, or a SOCKET on Windows) from being inherited by child
// processes started later, so that closing it really closes it.
void devralinmaz(std::uintptr_t soket);

// ---- Hashing, randomness ----

// Incremental SHA-256.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void ekle(const void* veri, std::size_t boyut);
  // Returns the digest as 64 lower-case hexadecimal digits; call once.
  std::string hex();

 private:
  struct Ic;
  std::unique_ptr<Ic> ic_;
};
std::string sha256Hex(std::string_view veri);
// Fills `hedef` with bytes from the system's cryptographic source; false on failure.
bool rastgeleBaytlar(void* hedef, std::size_t boyut);

// ---- System information ----

// Returns the computer's host name, or "".
std::string bilgisayarAdi();
// Returns the device identifier ("WIN-"/"LNX-" + 60 hex digits), computed once per process.
std::string donanimKimligi();
// Returns the operating system's name cut to 70 bytes, followed by " x64".
std::string isletimAdi();
// Forms a device identifier: `onek` + the first 60 hex digits of the SHA-256 of the machine
// GUID and the product UUID joined with "|" (an empty GUID and a placeholder UUID, one that
// begins with FFFFFFFF or 00000000, are left out), or of the host name when both are left out.
std::string kimlikHesapla(const std::string& onek, const std::string& makineGuid,
                          const std::string& urunUuid, const std::string& makineAdi);
// Returns `s` without white space at both ends.
std::string bosluklariKirp(const std::string& s);
// Returns at most the first `enCok` bytes of `metin`, never cutting a UTF-8 sequence.
std::string utf8Kes(const std::string& metin, std::size_t enCok);
// Returns the Turkish text of a C library error number (errno), for the common file and
// device errors; the library's own text for the others.
std::string hataNoMetni(int no);
// Returns the MachineGuid value from the output of "reg query", or "".
std::string makineGuidAyikla(const std::string& regCiktisi);

// ---- HTTP client ----

struct HttpIstek {
  std::string Yontem = "GET";
  std::string Adres;
  std::vector<std::pair<std::string, std::string>> Basliklar;
  std::string Govde;
  // Limit on the whole exchange, from connecting to the last byte of the body.
  std::chrono::milliseconds Sinir = std::chrono::milliseconds(25000);
};

struct HttpYanit {
  int Durum = 0;  // HTTP status
  std::vector<std::pair<std::string, std::string>> Basliklar;
  std::optional<long long> Uzunluk;  // Content-Length when the server sent one
  std::string Govde;                 // the body, unless a piece function took it
  // Returns the first header of that name (case-insensitive), or "".
  std::string baslik(std::string_view ad) const;
};

// Receives the body piece by piece once the headers are known; false aborts the exchange.
using HttpParca = std::function<bool(const HttpYanit& yanit, std::string_view parca)>;
// Sends the request. An error means no answer (or a body that broke off); any status,
// 404 included, is an answer.
Hata httpGonder(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca = {});
// The platform's own HTTP client (libcurl / WinHTTP), behind httpGonder.
Hata httpGonderSistem(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca);
// Replaces the HTTP client, for tests; an empty function restores the real one.
using HttpIslevi = std::function<Hata(const HttpIstek&, HttpYanit&, const HttpParca&)>;
void httpIstemciDegistir(HttpIslevi islev);
