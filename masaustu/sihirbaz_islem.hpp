// The setup screen's operations: a name -> handler table, and the file copy and log readers
// that the operations use.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "hata.hpp"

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

// Copies `kaynak` to `hedef` through the atomic writer, so `hedef` is either left as it was or
// replaced whole. `yerlesmedenOnce`, when given, runs once the copy is complete and before it
// replaces `hedef`; its error stops the copy with `hedef` untouched.
Hata dosyaKopyala(const std::string& kaynak, const std::string& hedef,
                  const std::function<Hata()>& yerlesmedenOnce = {});
// Removes what an earlier backup or import that was cut off left half-made in the data folder:
// the copies of the live database and of an import's backup under their temporary names, and
// the application's backup under its temporary name with its journal. Only files of those
// names, and only ones left untouched for ten minutes.
void yarimKalanlariSil();
// Returns the last "*.log" of `klasor` in byte order (the newest month), or "". A file named
// `haric` is passed over.
std::string sonGunluk(const std::string& klasor, const std::string& haric = "");
// Returns the last `n` lines of the file (trailing line feeds dropped), or "".
std::string sonSatirlar(const std::string& dosya, std::size_t n);
// Returns the local time as YYYYMMDD-hhmmss, for file names.
std::string dosyaZamanDamgasi();
