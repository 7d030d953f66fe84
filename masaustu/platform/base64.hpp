// Base64 of the bytes that pages and devices exchange (standard alphabet, with padding).
#pragma once

#include <string>
#include <string_view>

#include "platform/hata.hpp"

// Returns the standard Base64 text of `veri`, with padding.
std::string base64Kodla(std::string_view veri);
// Appends the standard Base64 text of `veri`, with padding, to `hedef`.
void base64Ekle(std::string& hedef, std::string_view veri);
// Decodes `metin` into `cikti`; a text that is not valid padded Base64 gives an error.
Hata base64Coz(std::string_view metin, std::string& cikti);
