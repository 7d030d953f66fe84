// Single instance: one object per name and logon session that only one process holds.
#pragma once

#include <string>

enum class TekOrnekSonucu {
  Ilk,     // this process holds the object: the first instance
  Baska,   // another process holds it
  Olmadi,  // the object could not be made or locked (never taken for a first instance)
};

// Takes the object named `ad` for the rest of the process. Windows: the named mutex "Local\" +
// `ad`; Linux: flock on `ad` + ".lock" in the folder `klasor`. With Olmadi, `neden` gets the
// Turkish reason, naming the file where there is one.
TekOrnekSonucu tekOrnekAl(const std::string& ad, const std::string& klasor, std::string& neden);
// Returns true when another process holds the object named `ad` (false in the process that
// holds it). It only looks: a process that starts at that moment is not taken for a holder.
bool tekOrnekBaskasinda(const std::string& ad, const std::string& klasor);
