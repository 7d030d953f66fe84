// Provisioning on Linux: the distribution provides PHP, and no Visual C++ runtime is needed.
#include "cekirdek/php_kurulum.hpp"
#include "cekirdek/php_sunucu.hpp"
#include "platform/platform.hpp"

Hata vcRuntimeDenetle(Hazirlik&) { return {}; }

std::string phpIndirmeSitesi() {
  std::string site = ortamDegiskeni("VORLEK_PHP_SITE").value_or("");
  while (!site.empty() && site.back() == '/') site.pop_back();
  return site;
}

std::string phpKaynakYokMetni() {
  return "PHP bulunamadı. Dağıtımın php-cli ve php-sqlite3 paketlerini kurun "
         "(örneğin: sudo apt install php-cli php-sqlite3).";
}

std::string phpCalistirilabilirAdi() { return "php"; }

// Four workers serve the till's page, its reports and the watchdog's requests at once; the
// application's database takes concurrent requests (WAL, a busy timeout, IMMEDIATE writes).
// PHP before 7.4 ignores the variable and serves alone.
std::vector<std::string> sunucuEkOrtami() { return {"PHP_CLI_SERVER_WORKERS=4"}; }

std::vector<std::string> phpAyarArg(bool sunucuIcin) {
  std::vector<std::string> arg;
  for (const PhpAyari& a : phpAyarlari()) {
    // phpArg() already sets how errors are shown and logged.
    if (a.Ad == "display_errors" || a.Ad == "log_errors") continue;
    if (!sunucuIcin && a.Ad == "max_execution_time") continue;
    arg.push_back("-d");
    arg.push_back(a.Ad + "=" + iniMetni(a.Deger));
  }
  return arg;
}
