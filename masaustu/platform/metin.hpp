// Text helpers shared by every layer: ASCII case folding, trimming, hexadecimal digits and
// cutting UTF-8 text without splitting a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Returns `s` with A-Z turned into a-z; every other byte stays as it is.
std::string kucukHarf(std::string s);
// Returns true when `a` and `b` are equal once A-Z are folded to a-z.
bool buyukKucukEsit(std::string_view a, std::string_view b);
// Returns `s` without white space (space, tab, CR, LF, VT, FF) at both ends.
std::string bosluklariKirp(std::string_view s);
// Returns the bytes of `veri` as hexadecimal digits, two per byte, in lower case.
std::string onaltilik(const void* veri, std::size_t boyut);
inline std::string onaltilik(std::string_view veri) { return onaltilik(veri.data(), veri.size()); }
// Returns at most the first `enCok` bytes of `metin`, never cutting a UTF-8 sequence.
// Appends code point `c` to `s` in UTF-8; a surrogate or a value past U+10FFFF becomes U+FFFD.
void utf8Ekle(std::string& s, char32_t c);

std::string utf8Kes(const std::string& metin, std::size_t enCok);
// Returns the short name of a product (its name up to the first blank: "TULVIK" of
// "TULVIK Masaüstü") with the Turkish accusative suffix that its last vowel asks for, after an
// apostrophe: "ORBENO'yu", "TULVIK'i", "BRENZA'yı". A name that ends in a vowel takes the
// buffer "y".
std::string belirtmeHali(std::string_view ad);
