// The setup screen's operations behind a name -> handler table (their file helpers are in
// sihirbaz_dosya).
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/hata.hpp"
#include "kurulum/sihirbaz_dosya.hpp"

// What an operation may reach of the screen that runs it.
struct IslemOrtami {
  // Raises the screen's start signal (once; later calls change nothing). May be empty.
  std::function<void()> baslat;
};

// An operation: its argument object in, its reply map ("ok", and "mesaj" on failure) out.
using IslemIsleyici = nlohmann::json (*)(const nlohmann::json& argumanlar, IslemOrtami& ortam);

// Returns the handler of the operation named exactly `ad`, or nullptr.
IslemIsleyici islemBul(std::string_view ad);
// Runs the operation `ad`; a name that matches none gets "ok" false, "Bilinmeyen işlem.".
nlohmann::json islemCalistir(std::string_view ad, const nlohmann::json& argumanlar,
                             IslemOrtami& ortam);
