// Every platform service at once, for the files above them that use several: processes, files,
// the HTTP client, local ports, digests, system information, single instance, with the
// message box and where PHP is found. Files of the platform services themselves include only
// the headers they need.
#pragma once

#include "dosya.hpp"
#include "http_istemci.hpp"
#include "mesaj_kutusu.hpp"
#include "metin.hpp"
#include "ozet.hpp"
#include "php_yolu.hpp"
#include "sistem_bilgisi.hpp"
#include "surec.hpp"
#include "tek_ornek.hpp"
#include "yerel_port.hpp"
