// The setup and service screen.
#pragma once

#include <string>

// Opens the screen in mode `kip` ("kurulum" or "servis"); returns true when its start
// operation ran.
bool sihirbazAc(const std::string& kip);
