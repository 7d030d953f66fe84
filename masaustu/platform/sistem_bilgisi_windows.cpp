// System information of the Windows edition: host name, the registry's MachineGuid with the
// firmware's product UUID, the system's caption through PowerShell, and the local time.
#include <windows.h>

#include <mutex>

#include "platform/metin.hpp"
#include "platform/metin_windows.hpp"
#include "platform/sistem_bilgisi.hpp"
#include "platform/surec.hpp"

YerelZaman yerelZaman() {
  SYSTEMTIME yerel, utc;
  GetLocalTime(&yerel);
  GetSystemTime(&utc);
  YerelZaman z;
  z.Yil = yerel.wYear;
  z.Ay = yerel.wMonth;
  z.Gun = yerel.wDay;
  z.Saat = yerel.wHour;
  z.Dakika = yerel.wMinute;
  z.Saniye = yerel.wSecond;
  FILETIME fy, fu;
  SystemTimeToFileTime(&yerel, &fy);
  SystemTimeToFileTime(&utc, &fu);
  auto sayi = [](const FILETIME& f) {
    return (static_cast<long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  };
  long long fark = (sayi(fy) - sayi(fu)) / 10000000LL;  // seconds
  z.OfsetDakika = static_cast<int>((fark + (fark >= 0 ? 30 : -30)) / 60);
  return z;
}

std::string bilgisayarAdi() {
  wchar_t ad[256];
  DWORD n = 256;
  if (!GetComputerNameExW(ComputerNamePhysicalDnsHostname, ad, &n)) return "";
  return dar(std::wstring(ad, n));
}

std::string donanimKimligi() {
  static std::once_flag bir;
  static std::string kimlik;
  std::call_once(bir, [] {
    const std::string guid = makineGuidAyikla(komutCikti(
        "reg", {"query", "HKLM\\SOFTWARE\\Microsoft\\Cryptography", "/v", "MachineGuid"}));
    const std::string uuid = komutCikti(
        "powershell",
        {"-NoProfile", "-Command", "(Get-CimInstance Win32_ComputerSystemProduct).UUID"});
    kimlik = kimlikHesapla("WIN-", guid, uuid, bilgisayarAdi());
  });
  return kimlik;
}

std::string isletimAdi() {
  std::string ad = komutCikti(
      "powershell", {"-NoProfile", "-Command", "(Get-CimInstance Win32_OperatingSystem).Caption"});
  if (ad.empty()) ad = "Windows";
  return utf8Kes(ad, 70) + " x64";
}
