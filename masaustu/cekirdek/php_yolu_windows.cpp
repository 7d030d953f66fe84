// Where the Windows edition finds PHP: the data folder, then the program folder.
#include "cekirdek/ortam.hpp"
#include "cekirdek/php_yolu.hpp"

std::string phpYolu() {
  for (const std::string& aday :
       {yol(veriKlasoru(), "php", "php.exe"), yol(programKlasoru(), "php", "php.exe")}) {
    if (dosyaVar(aday)) return aday;
  }
  return "";
}
