// Entry point and run modes.
#pragma once

#include <string>
#include <vector>

// Runs the launcher with its UTF-8 arguments (program name first); returns the exit code.
int girisNoktasi(const std::vector<std::string>& argumanlar);
// Returns true when an argument matches `secenek` as a whole (simple case folding).
bool arg(const std::string& secenek);
// Returns the first argument that begins with "mailto:" (any case), or "".
std::string mailtoArg();
// Returns whether the application window opens in kiosk mode.
bool kioskAcik();
// Puts a quit request into the quit queue (capacity one) for the application watchdog.
void cikisIste();
// Sets the arguments that arg and mailtoArg look at, for tests.
void argumanlariAyarla(const std::vector<std::string>& argumanlar);
