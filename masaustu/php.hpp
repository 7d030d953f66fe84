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
