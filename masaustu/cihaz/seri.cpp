// Serial ports, the portable part: the checks of the line settings, the write time, and the
// USB numbers of a Windows hardware identifier.
#include "cihaz/seri.hpp"

#include <cctype>

Hata seriAyarDenetle(const SeriAyar& a) {
  if (a.Baud <= 0) return Hata("geçersiz hız: " + std::to_string(a.Baud) + " (0'dan büyük olmalı)");
  if (a.VeriBiti < 5 || a.VeriBiti > 8) {
    return Hata("geçersiz veri biti: " + std::to_string(a.VeriBiti) + " (5, 6, 7 ya da 8 olmalı)");
  }
  if (a.DurBiti != 1 && a.DurBiti != 2) {
    return Hata("geçersiz dur biti: " + std::to_string(a.DurBiti) + " (1 ya da 2 olmalı)");
  }
  if (a.Parite != "none" && a.Parite != "even" && a.Parite != "odd") {
    return Hata("geçersiz eşlik: \"" + a.Parite + "\" (none, even ya da odd olmalı)");
  }
  if (a.Akis != "none" && a.Akis != "hardware") {
    return Hata("geçersiz akış denetimi: \"" + a.Akis + "\" (none ya da hardware olmalı)");
  }
  return Hata();
}

std::chrono::milliseconds seriYazmaSuresi(std::size_t bayt, const SeriAyar& a) {
  // A character is a start bit, its data bits, the parity bit and its stop bits.
  const long long bit = 1 + (a.VeriBiti >= 5 && a.VeriBiti <= 8 ? a.VeriBiti : 8) +
                        (a.Parite == "odd" || a.Parite == "even" ? 1 : 0) +
                        (a.DurBiti == 2 ? 2 : 1);
  const long long baud = a.Baud > 0 ? a.Baud : 9600;
  // Rounded up, so that a short write at a high rate still gets its millisecond.
  const long long hat = (static_cast<long long>(bayt) * bit * 1000 * 2 + baud - 1) / baud;
  return std::chrono::milliseconds(1000 + hat);
}

namespace {

// Reads the four hex digits after `etiket` in `k` (upper case); false when they are not there.
bool dortHane(const std::string& k, const char* etiket, std::uint16_t& deger) {
  const std::size_t i = k.find(etiket);
  if (i == std::string::npos) return false;
  const std::size_t bas = i + std::char_traits<char>::length(etiket);
  if (bas + 4 > k.size()) return false;
  unsigned v = 0;
  for (std::size_t j = bas; j < bas + 4; ++j) {
    const char c = k[j];
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    v = v * 16 +
        static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10);
  }
  deger = static_cast<std::uint16_t>(v);
  return true;
}

}  // namespace

void usbKimligiCoz(const std::string& donanimKimligi, std::optional<std::uint16_t>& satici,
                   std::optional<std::uint16_t>& urun) {
  satici.reset();
  urun.reset();
  std::string k = donanimKimligi;
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::uint16_t s = 0, u = 0;
  if (dortHane(k, "VID_", s) && dortHane(k, "PID_", u)) {
    satici = s;
    urun = u;
  }
}
