// Provisioning on Linux: the distribution provides PHP, and no Visual C++ runtime is needed.
#include "php_kurulum.hpp"
#include "platform.hpp"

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
