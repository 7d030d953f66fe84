// The setup screen's file helpers: opening a chosen file safely, the database copy through the
// atomic writer, backup names, the removal of half-made copies, and the newest log's last lines.
#pragma once

#include <cstddef>
#include <fstream>
#include <functional>
#include <string>

#include "platform/hata.hpp"

// Opens `yol` for reading into `f`; the error holds the reason alone. A folder, a pipe or a
// device is refused (a read of one would fail or block).
Hata okumaIcinAc(const std::string& yol, std::ifstream& f);
// Returns true when both files can be read and hold the same bytes.
bool ayniIcerik(const std::string& a, const std::string& b);
// Returns a new backup's path in `klasor`: `onek`, the time stamp and ".sqlite"; a second
// backup within the same second gets "-2", "-3" ... so that it never replaces the one before.
std::string yedekYolu(const std::string& klasor, const std::string& onek);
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
