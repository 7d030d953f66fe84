// Processes: the program's own command line, output and environment, child processes (hidden,
// tied to the launcher, with their output), finding a program on the search path, and the
// clean-up on a signal to end.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/hata.hpp"
#include "platform/ortam_degiskeni.hpp"

// ---- Command line, output, environment ----

// Returns the program's arguments as UTF-8, the program's own name first.
std::vector<std::string> komutSatiri(int argc, char** argv);
// Writes `metin` to standard output (a GUI program on Windows attaches to its parent's console).
void standartCikti(const std::string& metin);
// Writes `metin` to standard error, as standartCikti does to standard output.
void standartHata(const std::string& metin);
// Linux: marks a variable that the launcher set in its own environment for its web view's
// processes, which the child processes started here do not inherit. Called before main, while
// the process has a single thread.
void kendiOrtamDegiskeni(const char* ad);
// Arranges that the file `dosya` is deleted when the process is asked to end by a signal
// (SIGTERM, SIGINT, SIGHUP on Linux) before a window handles them, but not when it dies: a
// marker that only a crash leaves behind. The last call's file counts, and every call puts the
// handlers back in place, whatever took them over meanwhile. Windows: nothing (its session end
// goes through the window).
void bitisteSil(const std::string& dosya);

// ---- Finding programs ----

// Returns the path of a bare program name found in the folders of PATH ("ad.exe" on
// Windows), or "" when there is none; a name with a folder in it is returned as it is. An
// empty entry of PATH (the current folder) is never searched.
std::string programBul(const std::string& ad);

// ---- Child processes ----

// What to start. `EkOrtam` entries ("AD=deger") override inherited ones of the same name.
struct Komut {
  std::string Program;  // a path, or a bare name found through the search path
  std::vector<std::string> Argumanlar;
  std::string Klasor;                // working folder; empty keeps the launcher's
  std::vector<std::string> EkOrtam;  // added or overriding environment entries
  bool Bagli = false;                // the child dies with the launcher (crash or kill)
  // With Bagli: the child's own children die with it too. Linux: the child heads a process
  // group of its own, which sonlandir, the child's end and the launcher's death end whole;
  // Windows: the job object already holds them.
  bool Grup = false;
  // Sends the child's standard error into the pipe of its standard output (komutCalistir),
  // so that what it says about a failure is read with the rest; otherwise it is discarded.
  bool HataCiktiya = false;
};

// A started child process. Thread-safe; the owner may end or wait for it from any task.
class Surec {
 public:
  virtual ~Surec() = default;
  // Waits for the end; returns the exit status (-1 when unknown).
  virtual int bekle() = 0;
  // Returns true once the process has ended.
  virtual bool bitti() = 0;
  // Ends the process at once.
  virtual void sonlandir() = 0;
  // Returns the system's process id.
  virtual long long kimlik() const = 0;
};

// How many children of a process run and how many have ended without being collected by it
// (zombies): PHP's server does not collect a worker that died, nor replace it.
struct CocukSurecler {
  int Calisan = 0;
  int Biten = 0;
};
// Returns the children of the process `pid` (Linux: from /proc; Windows: none, as PHP's server
// forks no workers there).
CocukSurecler cocukSurecleri(long long pid);

// Returns a command for `program` that starts without any window.
Komut gizliKomut(const std::string& program, const std::vector<std::string>& argumanlar);
// Starts the command; standard input and output go to the null device.
Hata surecBaslat(const Komut& komut, std::shared_ptr<Surec>& surec);

struct KomutSonucu {
  Hata hata;  // set when the command could not be started, or was cut off (kHataSureDoldu)
  int Durum = -1;     // exit status
  std::string Cikti;  // standard output (and standard error, see Komut::HataCiktiya)
};
// Runs the command with `girdi` on standard input, collects standard output (with standard
// error when `HataCiktiya` is set) and waits; a zero `sinir` waits without limit, otherwise
// the child is ended when it runs out.
KomutSonucu komutCalistir(const Komut& komut, const std::string& girdi = {},
                          std::chrono::milliseconds sinir = std::chrono::milliseconds(0));
// Runs the hidden command and returns its trimmed standard output ("" on failure or a
// non-zero exit status).
std::string komutCikti(const std::string& program, const std::vector<std::string>& argumanlar);
// Runs the hidden command for komutCikti (the platform's side).
KomutSonucu sistemKomutCiktisi(const std::string& program,
                               const std::vector<std::string>& argumanlar);
// Replaces what komutCikti runs, for tests; an empty function restores the real one.
using KomutCiktiIslevi =
    std::function<std::string(const std::string&, const std::vector<std::string>&)>;
void komutCiktiDegistir(KomutCiktiIslevi islev);
