// Provisioning on Windows: the PHP project's Windows builds and the Visual C++ runtime they
// need, whose installer runs only when Microsoft's valid signature is on it.
#include <windows.h>
// windows.h comes first: the headers below build on its types.
#include <shellapi.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <string>

#include "platform/metin_windows.hpp"
#include "cekirdek/ortam.hpp"
#include "cekirdek/php_kurulum.hpp"
#include "cekirdek/php_sunucu.hpp"
#include "platform/platform.hpp"
#include "platform/tutamac_windows.hpp"

namespace {

// Built-in sites; VORLEK_PHP_SITE and VORLEK_VC_ADRES replace them for mirrors and tests.
constexpr const char* kPhpSitesi = "https://windows.php.net";
constexpr const char* kVcBaglantiHizmeti = "https://aka.ms";

const char* kVcHatasi = "Visual C++ çalışma zamanı kurulamadı. Yönetici izni verip tekrar deneyin.";

std::string ayarliSite(const char* degisken, const char* varsayilan) {
  std::string site = ortamDegiskeni(degisken).value_or("");
  if (site.empty()) site = varsayilan;
  while (!site.empty() && site.back() == '/') site.pop_back();
  return site;
}

std::string geciciKlasor() {
  wchar_t tampon[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 1, tampon);
  if (n == 0 || n > MAX_PATH + 1) return ".";
  return dar(std::wstring(tampon, n));
}

// Returns true when the file carries a valid Authenticode signature whose signer is
// Microsoft Corporation.
bool microsoftImzali(const std::string& yol) {
  const std::wstring w = genis(yol);
  WINTRUST_FILE_INFO dosya{};
  dosya.cbStruct = sizeof dosya;
  dosya.pcwszFilePath = w.c_str();
  WINTRUST_DATA veri{};
  veri.cbStruct = sizeof veri;
  veri.dwUIChoice = WTD_UI_NONE;
  veri.fdwRevocationChecks = WTD_REVOKE_NONE;
  veri.dwUnionChoice = WTD_CHOICE_FILE;
  veri.pFile = &dosya;
  veri.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID eylem = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG sonuc = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &eylem, &veri);
  bool microsoft = false;
  if (sonuc == ERROR_SUCCESS) {
    CRYPT_PROVIDER_DATA* saglayici = WTHelperProvDataFromStateData(veri.hWVTStateData);
    CRYPT_PROVIDER_SGNR* imzaci =
        saglayici ? WTHelperGetProvSignerFromChain(saglayici, 0, FALSE, 0) : nullptr;
    if (imzaci && imzaci->csCertChain > 0 && imzaci->pasCertChain &&
        imzaci->pasCertChain[0].pCert) {
      wchar_t ad[256] = {};
      CertGetNameStringW(imzaci->pasCertChain[0].pCert, CERT_NAME_ATTR_TYPE, 0,
                         const_cast<char*>(szOID_ORGANIZATION_NAME), ad, 256);
      microsoft = std::wstring(ad) == L"Microsoft Corporation";
    }
  }
  veri.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &eylem, &veri);
  return microsoft;
}

// Runs the installer so that the system may ask for administrator permission, waits for it
// and returns its exit status, or -1 when it could not start.
long kurucuCalistir(const std::string& yol) {
  const std::wstring dosya = genis(yol);
  SHELLEXECUTEINFOW bilgi{};
  bilgi.cbSize = sizeof bilgi;
  bilgi.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  bilgi.lpVerb = L"open";
  bilgi.lpFile = dosya.c_str();
  bilgi.lpParameters = L"/install /quiet /norestart";
  bilgi.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&bilgi) || !bilgi.hProcess) return -1;
  const Tutamac surec(bilgi.hProcess);
  WaitForSingleObject(surec.al(), INFINITE);
  DWORD kod = 1;
  if (!GetExitCodeProcess(surec.al(), &kod)) kod = 1;
  return static_cast<long>(kod);
}

}  // namespace

std::string phpIndirmeSitesi() { return ayarliSite("VORLEK_PHP_SITE", kPhpSitesi); }

std::string phpKaynakYokMetni() { return "PHP indirme adresi ayarlı değil"; }

std::string phpCalistirilabilirAdi() { return "php.exe"; }

Hata vcRuntimeDenetle(Hazirlik& hz) {
  const std::string kok = ortamDegiskeni("SystemRoot").value_or("C:\\Windows");
  if (dosyaVar(yol(kok, "System32", "vcruntime140.dll"))) return {};

  hz.yaz("Visual C++ çalışma zamanı indiriliyor", 2);
  const std::string servis = ayarliSite("VORLEK_VC_ADRES", kVcBaglantiHizmeti);
  if (!indirmeAdresiUygun(servis))
    return Hata("Visual C++ indirme adresi güvenli değil: " + servis);
  const std::string kurucu = yol(geciciKlasor(), "vc_redist.x64.exe");
  if (Hata h = indir(servis + "/vs/17/release/vc_redist.x64.exe", kurucu, "",
                     "Visual C++ indiriliyor", 2, 15, hz)) {
    return h;
  }
  // No digest is published for the always-latest installer: its signature is the check.
  if (!microsoftImzali(kurucu)) {
    dosyaSil(kurucu);
    gunluk("visual c++ kurucusunun imzası geçersiz");
    return Hata(kVcHatasi);
  }
  hz.yaz("Visual C++ kuruluyor (yönetici izni istenebilir)", 16);
  const long kod = kurucuCalistir(kurucu);
  // 3010 is the installer's "done, restart needed": the runtime is in place.
  if (kod != 0 && kod != ERROR_SUCCESS_REBOOT_REQUIRED) return Hata(kVcHatasi);
  return {};
}

// PHP's built-in server has no workers on Windows: one process serves.
std::vector<std::string> sunucuEkOrtami() { return {}; }

// The runtime's own php.ini holds the settings (phpIniYaz).
std::vector<std::string> phpAyarArg(bool) { return {}; }
