// Every platform service at once, for the files above them that use several: processes, files,
// the HTTP client, local ports, digests, system information, single instance. Files of the
// platform services themselves include only the headers they need.
#pragma once

#include "dosya.hpp"
#include "http_istemci.hpp"
#include "metin.hpp"
#include "ozet.hpp"
#include "sistem_bilgisi.hpp"
#include "surec.hpp"
#include "tek_ornek.hpp"
#include "yerel_port.hpp"
