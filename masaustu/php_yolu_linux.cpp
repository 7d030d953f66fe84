// Where the Linux edition finds PHP: the data folder, the program folder, then PATH.
#include "ortam.hpp"
#include "php_yolu.hpp"
#include "surec.hpp"

std::string phpYolu() {
  for (const std::string& aday :
       {yol(veriKlasoru(), "php", "php"), yol(programKlasoru(), "php", "php")}) {
    if (dosyaVar(aday)) return aday;
  }
  return programBul("php");
}
