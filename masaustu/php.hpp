// The local PHP server, its command channel, component provisioning and php.ini.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hata.hpp"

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
