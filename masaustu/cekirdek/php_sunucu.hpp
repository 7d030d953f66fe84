// The local PHP server: its controller (start, watch, stop) and the application's command
// channel, with the environment and options that every PHP process gets.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/hata.hpp"

class Surec;

// The process's one PHP server controller.
class Sunucu {
 public:
  // Starts the server; `yeniden` keeps the port of the previous start. Puts the server's
  // address into `adres`.
  Hata baslat(bool yeniden, std::string& adres);
  // Returns true when the server process runs and answers on its port within 0.3 s.
  bool calisiyor();
  // Returns true when the server should be started again because PHP's workers have ended
  // (PHP neither collects nor replaces one): at once when none is left, otherwise at a quiet
  // moment, while no request is being served. Called by the watchdog at its tick.
  bool iscileriEksik();
  // Stops the server process, if any.
  void durdur();
  // Runs the application's command script with `komut` and `istek`; failures come back as
  // a reply with "ok" false. A run that outlasts `sinir` (cliSiniri of the command when 0) is
  // ended, and its reply says so.
  nlohmann::json cli(const std::string& komut, const nlohmann::json& istek,
                     std::chrono::milliseconds sinir = std::chrono::milliseconds(0));
  // Returns the time limit of a command run: minutes for a backup or the company's set-up,
  // a minute and a half for a database check, five minutes for any other command.
  static std::chrono::milliseconds cliSiniri(const std::string& komut);

  // Returns the entries ("AD=deger") that every PHP process gets over the inherited
  // environment; the process starter lets them win over inherited names.
  static std::vector<std::string> ortam();
  // Returns the six options that come first on every PHP command line.
  static std::vector<std::string> phpArg();
  // Returns the port of the last start, 0 before the first.
  int port();
  // Returns the system's id of the kept server process, 0 when none is kept.
  long long surecKimligi();

 private:
  struct Kayit;
  // Ends the kept process and waits a bounded time for its end; the caller holds `kilit_`.
  void durdurKilitsiz();

  std::mutex kilit_;
  std::shared_ptr<Kayit> komut_;
  int port_ = 0;
};

// Returns the entries that the server process (not the command runs) gets beyond ortam() on
// this edition: on Linux the number of PHP's workers, so that the page's requests and the
// watchdog's are served side by side rather than one after another.
std::vector<std::string> sunucuEkOrtami();

// Returns the options that this edition's PHP processes get after phpArg(): on Linux the
// settings of the Windows php.ini (phpAyarlari) as "-d" options, the server's (`sunucuIcin`)
// with the time limit of a request, a command run's without it (PHP's command line ignores
// php.ini's limit on Windows too; the launcher bounds a command run itself); none on Windows.
std::vector<std::string> phpAyarArg(bool sunucuIcin);

// Returns `deger` as a double-quoted value of PHP's INI syntax (as "-d name=" takes it), so
// that PHP reads it back unchanged whatever characters a path holds.
std::string iniMetni(const std::string& deger);

// Returns the process's one server controller.
Sunucu& sunucu();
