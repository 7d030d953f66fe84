// Provisioning of the PHP runtime: the progress record, the package beside the program or the
// download from the release index, unpacking, php.ini and the verification run.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/hata.hpp"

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
void bilesenHazirla(Hazirlik& hz = hazirlik());
// One setting of the launcher's PHP processes: a name of PHP's INI and its value.
struct PhpAyari {
  std::string Ad;
  std::string Deger;
};
// Returns the settings of the launcher's php.ini in their order (limits, time zone, character
// set, errors, opcache): the Windows edition writes them there, the Linux edition, which runs
// the distribution's PHP, gives them as options (phpAyarArg).
const std::vector<PhpAyari>& phpAyarlari();
// Writes "php.ini" into the PHP folder `klasor`.
Hata phpIniYaz(const std::string& klasor);

// ---- Provisioning steps (used by bilesenHazirla, and by tests one at a time) ----
// Each writes its progress into `hz`, the process's record unless another is given.

// Installs the PHP runtime into the data folder unless one is present.
Hata phpKur(Hazirlik& hz = hazirlik());
// Finds the archive address and its SHA-256 digest of the newest qualifying build in the
// release index of the PHP download site.
Hata phpSurumBul(std::string& adres, std::string& ozet, Hazirlik& hz = hazirlik());
// Downloads `adres` into `hedef`, streaming, with progress between `ilk` and `son` percent
// under `etiket`; checks the SHA-256 digest when `ozet` is not empty (file deleted on a
// mismatch).
Hata indir(const std::string& adres, const std::string& hedef, const std::string& ozet,
           const std::string& etiket, int ilk, int son, Hazirlik& hz = hazirlik());

// ---- Platform side (php_windows.cpp, php_linux.cpp) ----

// Installs the Visual C++ runtime when it is missing; always present on Linux.
Hata vcRuntimeDenetle(Hazirlik& hz = hazirlik());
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
