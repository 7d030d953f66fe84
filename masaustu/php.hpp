// The local PHP server, its command channel, component provisioning and php.ini.
#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hata.hpp"

class Surec;

// The process's one PHP server controller.
class Sunucu {
 public:
  // Starts the server; `yeniden` keeps the port of the previous start. Puts the server's
  // address into `adres`.
  Hata baslat(bool yeniden, std::string& adres);
  // Returns true when the server process runs and answers on its port within 0.3 s.
  bool calisiyor();
  // Stops the server process, if any.
  void durdur();
  // Runs the application's command script with `komut` and `istek`; failures come back as
  // a reply with "ok" false.
  nlohmann::json cli(const std::string& komut, const nlohmann::json& istek);

  // Returns the entries ("AD=deger") that every PHP process gets over the inherited
  // environment; the process starter lets them win over inherited names.
  static std::vector<std::string> ortam();
  // Returns the six options that come first on every PHP command line.
  static std::vector<std::string> phpArg();
  // Returns the port of the last start, 0 before the first.
  int port();
  // Returns the system's id of the kept server process, 0 when none is kept.
  long long surecKimligi();

 private:
  struct Kayit;
  // Ends the kept process and waits a bounded time for its end; the caller holds `kilit_`.
  void durdurKilitsiz();

  std::mutex kilit_;
  std::shared_ptr<Kayit> komut_;
  int port_ = 0;
};

// Returns the process's one server controller.
Sunucu& sunucu();
// Returns true when a PHP executable is found.
bool bilesenHazirMi();

// The process's one progress record of the component preparation; read its fields under
// `kilit`.
struct Hazirlik {
  std::mutex kilit;
  bool calisiyor = false;
  std::string adim;
  int yuzde = 0;
  std::string hata;
  bool tamam = false;
  // Sets `adim` and `yuzde` together under `kilit`.
  void yaz(const std::string& adim, int yuzde);
};
Hazirlik& hazirlik();
// Runs the component preparation (Visual C++ runtime, PHP, php.ini, verification); the body
// of the preparation task.
void bilesenHazirla();
// Writes "php.ini" into the PHP folder `klasor`.
Hata phpIniYaz(const std::string& klasor);

// ---- Provisioning steps (used by bilesenHazirla, and by tests one at a time) ----

// Installs the PHP runtime into the data folder unless one is present.
Hata phpKur();
// Finds the archive address and its SHA-256 digest of the newest qualifying build in the
// release index of the PHP download site.
Hata phpSurumBul(std::string& adres, std::string& ozet);
// Downloads `adres` into `hedef`, streaming, with progress between `ilk` and `son` percent
// under `etiket`; checks the SHA-256 digest when `ozet` is not empty (file deleted on a
// mismatch).
Hata indir(const std::string& adres, const std::string& hedef, const std::string& ozet,
           const std::string& etiket, int ilk, int son);

// ---- Platform side (php_windows.cpp, php_linux.cpp) ----

// Installs the Visual C++ runtime when it is missing; always present on Linux.
Hata vcRuntimeDenetle();
// Returns the PHP download site without a trailing "/": VORLEK_PHP_SITE when set, else the
// built-in one ("" on Linux, which has no download).
std::string phpIndirmeSitesi();
// Returns the error told when PHP cannot be had at all (no site to download from).
std::string phpKaynakYokMetni();
// Returns the file name of the PHP executable inside a PHP folder ("php.exe" or "php").
std::string phpCalistirilabilirAdi();

// Returns true when `adres` may carry code to download: https, or plain http to a loopback
// host (mirrors of tests on this machine).
bool indirmeAdresiUygun(const std::string& adres);
