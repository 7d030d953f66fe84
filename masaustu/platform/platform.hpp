// Every platform service at once, for the files above them that use several: processes, files,
// the HTTP client, local ports, digests, system information, single instance. Files of the
// platform services themselves include only the headers they need.
#pragma once

#include "platform/dosya.hpp"
#include "platform/http_istemci.hpp"
#include "platform/metin.hpp"
#include "platform/ozet.hpp"
#include "platform/sistem_bilgisi.hpp"
#include "platform/surec.hpp"
#include "platform/tek_ornek.hpp"
#include "platform/yerel_port.hpp"
