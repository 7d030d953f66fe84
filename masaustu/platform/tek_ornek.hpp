// Single instance: one object per name and logon session that only one process holds.
#pragma once

#include <string>

// Takes the object named `ad` for the rest of the process and returns true when this process
// is the first to hold it; any failure to make the object counts as first. Windows: the
// named mutex "Local\" + `ad`; Linux: flock on `ad` + ".lock" in the folder `klasor`.
bool tekOrnekAl(const std::string& ad, const std::string& klasor);
// Returns true when another process holds the object named `ad` (false in the process that
// holds it). It only looks: a process that starts at that moment is not taken for a holder.
bool tekOrnekBaskasinda(const std::string& ad, const std::string& klasor);
