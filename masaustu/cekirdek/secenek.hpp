// What a run was started with and may be asked to do: the command-line options, the kiosk
// choice that follows from them, and the quit queue that the application watchdog reads.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Sets the arguments (program name first) that arg and mailtoArg look at.
void argumanlariAyarla(const std::vector<std::string>& argumanlar);
// Returns true when an argument matches `secenek` as a whole (simple case folding).
bool arg(const std::string& secenek);
// Returns the first argument that begins with "mailto:" (any case), or "".
std::string mailtoArg();
// Returns the arguments that are no option of the program, in their order: anything but the
// options that yardimMetni lists (and, for QUENDA, a "mailto:" address).
std::vector<std::string> bilinmeyenArgumanlar();
// Returns the short Turkish usage that "--yardim" and "--help" print: the options, the
// environment variables and the data folder (worked out without creating it).
std::string yardimMetni();
// Returns whether the application window opens in kiosk mode.
bool kioskAcik();

// The quit queue: one request at most, put in after an update installer has started and
// taken by the application watchdog, which waits on `cv` under `m`.
struct CikisKuyrugu {
  std::mutex m;
  std::condition_variable cv;
  bool istek = false;
};
// Returns the process's one quit queue (made on first use, lives to the end of the process).
CikisKuyrugu& cikisKuyrugu();
// Puts a quit request into the quit queue; a full queue keeps its one request.
void cikisIste();
