// Windows edition of the window: where the WebView2 runtime's environment comes from. The
// loader "WebView2Loader.dll" beside the program when it is there; otherwise the installed
// runtime itself, found as the loader finds it: the folder and the version that EdgeUpdate
// records for the stable runtime, and the runtime's own entry in that folder.
#include <windows.h>

#include <optional>
#include <string>

#include "cekirdek/ortam.hpp"
#include "pencere/pencere.hpp"
#include "pencere/pencere_windows.hpp"
#include "pencere/webview2_windows.hpp"
#include "platform/metin_windows.hpp"
#include "platform/platform.hpp"

namespace {

// Reads the text value `ad` of `anahtar` under `kok`, in the 32-bit view where EdgeUpdate
// writes; nullopt when the key or the value is missing or not a text.
std::optional<std::string> kayitMetni(HKEY kok, const std::wstring& anahtar, const wchar_t* ad) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(kok, anahtar.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &h) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring deger(1024, L'\0');
  DWORD tur = 0, boyut = static_cast<DWORD>(deger.size() * sizeof(wchar_t));
  const LONG r =
      RegQueryValueExW(h, ad, nullptr, &tur, reinterpret_cast<BYTE*>(deger.data()), &boyut);
  RegCloseKey(h);
  if (r != ERROR_SUCCESS || (tur != REG_SZ && tur != REG_EXPAND_SZ)) return std::nullopt;
  deger.resize(boyut / sizeof(wchar_t));
  while (!deger.empty() && deger.back() == L'\0') deger.pop_back();
  return dar(deger);
}

std::wstring anahtarYolu(const wchar_t* dal) {
  return std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\") + dal + L"\\" +
         wv2::KararliCalismaZamani;
}

// The runtime as one registry scope records it.
struct KayitliCalismaZamani {
  std::string surum;   // "pv" of the Clients key
  std::string klasor;  // "EBWebView" of the ClientState key
};

// Returns the runtime that `kok` records, or the failed step in `neden`.
std::optional<KayitliCalismaZamani> kayittanOku(HKEY kok, std::string& neden) {
  const auto surum = kayitMetni(kok, anahtarYolu(L"Clients"), L"pv");
  if (!surum) {
    neden = "sürüm kaydı yok";
    return std::nullopt;
  }
  if (surum->empty() || *surum == "0.0.0.0") {
    neden = "sürüm kaydı boş (" + *surum + ")";
    return std::nullopt;
  }
  const auto klasor = kayitMetni(kok, anahtarYolu(L"ClientState"), L"EBWebView");
  if (!klasor || klasor->empty()) {
    neden = "klasör kaydı yok";
    return std::nullopt;
  }
  return KayitliCalismaZamani{*surum, *klasor};
}

// Returns the runtime's entry from the folder `klasor`, or null with the failed step in `neden`.
wv2::OrtamOlusturIc girisiBul(const std::string& klasor, std::string& neden) {
  const DWORD nitelik = GetFileAttributesW(genis(klasor).c_str());
  if (nitelik == INVALID_FILE_ATTRIBUTES || !(nitelik & FILE_ATTRIBUTE_DIRECTORY)) {
    neden = "klasör yok: " + klasor;
    return nullptr;
  }
  const std::string dll = yol(yol(yol(klasor, "EBWebView"), "x64"), "EmbeddedBrowserWebView.dll");
  if (!dosyaVar(dll)) {
    neden = "kitaplık yok: " + dll;
    return nullptr;
  }
  // By its full path, with its own folder first for what it loads in turn.
  HMODULE kitaplik = LoadLibraryExW(w(dll), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!kitaplik) {
    neden = "kitaplık yüklenemedi: " + dll + ": " + sonHata().metin();
    return nullptr;
  }
  auto giris = reinterpret_cast<wv2::OrtamOlusturIc>(
      reinterpret_cast<void*>(GetProcAddress(kitaplik, wv2::OrtamOlusturIcAdi)));
  if (!giris) neden = std::string("giriş noktası yok: ") + wv2::OrtamOlusturIcAdi;
  return giris;
}

struct Kapsam {
  HKEY kok;
  const char* ad;
};
const Kapsam kKapsamlar[] = {{HKEY_LOCAL_MACHINE, "makine"}, {HKEY_CURRENT_USER, "kullanıcı"}};

}  // namespace

kelime OrtamKaynagi::olustur(const std::string& veriKlasoru, isleyici* isleyen) const {
  if (yukleyici) {
    return static_cast<unsigned long>(yukleyici(nullptr, w(veriKlasoru), nullptr, isleyen));
  }
  if (calismaZamani) {
    return static_cast<unsigned long>(calismaZamani(true, 0, w(veriKlasoru), nullptr, isleyen));
  }
  return static_cast<unsigned long>(E_FAIL);
}

OrtamKaynagi ortamKaynagiBul(bool gunlukle) {
  OrtamKaynagi k;
  const std::string yukleyici = yol(programKlasoru(), "WebView2Loader.dll");
  if (dosyaVar(yukleyici)) {
    // Loaded by its full path, so no other folder's copy can stand in for it.
    HMODULE kitaplik = LoadLibraryExW(w(yukleyici), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (kitaplik) {
      k.yukleyici = reinterpret_cast<wv2::OrtamOlustur>(
          reinterpret_cast<void*>(GetProcAddress(kitaplik, wv2::OrtamOlusturAdi)));
    }
    if (k.yukleyici) return k;
    // A broken loader file leaves the installed runtime to be found as without it.
    if (gunlukle) gunluk("WebView2Loader.dll kullanılamıyor, kurulu çalışma zamanı aranıyor");
  }
  std::string nedenler;
  for (const Kapsam& kapsam : kKapsamlar) {
    std::string neden;
    if (auto c = kayittanOku(kapsam.kok, neden)) {
      if ((k.calismaZamani = girisiBul(c->klasor, neden))) {
        k.surum = c->surum;
        return k;
      }
    }
    nedenler += std::string(nedenler.empty() ? "" : "; ") + kapsam.ad + ": " + neden;
  }
  if (gunlukle) gunluk("WebView2 çalışma zamanı bulunamadı (%v)", nedenler);
  return k;
}

PencereBileseni pencereBileseni() {
  PencereBileseni b{"Microsoft Edge WebView2", ""};
  for (const Kapsam& kapsam : kKapsamlar) {
    std::string neden;
    if (auto c = kayittanOku(kapsam.kok, neden)) {
      b.Surum = c->surum;
      break;
    }
  }
  return b;
}
