// Where the Linux edition finds PHP: the data folder, the program folder, then PATH.
#include "cekirdek/ortam.hpp"
#include "cekirdek/php_yolu.hpp"
#include "platform/surec.hpp"

std::string phpYolu() {
  for (const std::string& aday :
       {yol(veriKlasoru(), "php", "php"), yol(programKlasoru(), "php", "php")}) {
    if (dosyaVar(aday)) return aday;
  }
  return programBul("php");
}
