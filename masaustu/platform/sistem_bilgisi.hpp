// System information: the computer's name, the device identifier, the operating system's
// name and the local time.
#pragma once

#include <string>

// Returns the computer's host name, or "".
std::string bilgisayarAdi();
// Returns the device identifier ("WIN-"/"LNX-" + 60 hex digits), computed once per process.
std::string donanimKimligi();
// Returns the operating system's name cut to 70 bytes, followed by " x64".
std::string isletimAdi();
// Forms a device identifier: `onek` + the first 60 hex digits of the SHA-256 of the machine
// GUID and the product UUID joined with "|" (an empty GUID and a placeholder UUID, one that
// begins with FFFFFFFF or 00000000, are left out), or of the host name when both are left out.
std::string kimlikHesapla(const std::string& onek, const std::string& makineGuid,
                          const std::string& urunUuid, const std::string& makineAdi);
// Returns the MachineGuid value from the output of "reg query", or "".
std::string makineGuidAyikla(const std::string& regCiktisi);

struct YerelZaman {
  int Yil = 0, Ay = 0, Gun = 0, Saat = 0, Dakika = 0, Saniye = 0;
  int OfsetDakika = 0;  // offset from UTC, east positive
};
// Returns the current local time with its offset from UTC.
YerelZaman yerelZaman();
