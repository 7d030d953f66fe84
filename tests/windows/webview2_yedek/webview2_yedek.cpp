// A stand-in for Microsoft's "WebView2Loader.dll" and the runtime behind it, for the tests of
// the Windows window under Wine, where no WebView2 runtime exists. It serves in two shapes:
// copied beside the program as "WebView2Loader.dll" (its CreateCoreWebView2EnvironmentWithOptions),
// or as the installed runtime's "EBWebView\x64\EmbeddedBrowserWebView.dll" in a runtime folder
// that the test records in the registry (its CreateWebViewEnvironmentWithOptionsInternal).
// Either entry hands out environment, controller, web view,
// settings and event-argument objects whose method tables cover every position the window
// uses. It records every call (object, position, arguments), completes the creations
// asynchronously through messages posted to the calling UI thread, as the runtime does, and
// exports hooks through which a test makes any stage fail, withholds Settings2/3, never
// completes, and raises page events. The positions are counted here on their own, from the
// published interface order, so a wrong position in the launcher shows up as a wrong call.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using kelime = std::uintptr_t;

namespace {

// ---- Settings of a test ----

std::mutex kilit;  // guards everything below that tasks other than the UI thread touch
std::map<std::string, long long> ayarlar;
std::string kayit;  // records, each ended by '\x1e'; fields split by '\x1f'
std::wstring belge;  // the address of the document that the web view shows
int kayitSayisi = 0;

long long ayar(const char* ad) {
  std::lock_guard<std::mutex> k(kilit);
  auto it = ayarlar.find(ad);
  return it == ayarlar.end() ? 0 : it->second;
}

std::string utf8(const wchar_t* s) {
  if (!s) return "(null)";
  const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string r(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, r.data(), n, nullptr, nullptr);
  return r;
}

std::wstring genis(const char* s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring r(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, r.data(), n);
  return r;
}

void kaydet(const std::string& nesne, int konum, const std::string& arguman) {
  std::lock_guard<std::mutex> k(kilit);
  kayit += nesne + '\x1f' + std::to_string(konum) + '\x1f' + arguman + '\x1e';
  ++kayitSayisi;
}

wchar_t* comKopya(const std::wstring& s) {
  auto* p = static_cast<wchar_t*>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  std::memcpy(p, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
  return p;
}

// ---- Objects ----

enum class Tur {
  Ortam,
  Denetleyici,
  Gorunum,
  Ayarlar,
  EskiAyarlar,
  Ileti,
  YeniPencere,
  Tus,
  Bos,
  Gezinme,
  SurecHatasi
};

const char* turAdi(Tur t) {
  switch (t) {
    case Tur::Ortam:
      return "ortam";
    case Tur::Denetleyici:
      return "denetleyici";
    case Tur::Gorunum:
      return "gorunum";
    case Tur::Ayarlar:
      return "ayarlar";
    case Tur::EskiAyarlar:
      return "ayarlar";
    case Tur::Ileti:
      return "ileti";
    case Tur::YeniPencere:
      return "yenipencere";
    case Tur::Tus:
      return "tus";
    case Tur::Bos:
      return "bos";
    case Tur::Gezinme:
      return "gezinme";
    case Tur::SurecHatasi:
      return "surechatasi";
  }
  return "?";
}

// How many positions each kind really has; positions past them are traps that record a call
// beyond the end of the table (a runtime older than the call).
int uzunluk(Tur t) {
  switch (t) {
    case Tur::Ortam:
      return 7;
    case Tur::Denetleyici:
      return 26;
    case Tur::Gorunum:
      return 61;
    case Tur::Ayarlar:
      return 25;
    case Tur::EskiAyarlar:
      return 21;
    case Tur::Ileti:
      return 6;
    case Tur::YeniPencere:
      return 11;
    case Tur::Tus:
      return 9;
    case Tur::Bos:
      return 3;
    case Tur::Gezinme:
      return 6;
    case Tur::SurecHatasi:
      return 4;
  }
  return 3;
}

struct Nesne {
  void* const* vtbl;
  Tur tur;
  std::wstring metin1, metin2;  // event arguments: source and message, or the address
  std::uint32_t sayi1 = 0, sayi2 = 0;
  long sayac = 1;
  bool serbest = false;  // released to 0: a call on it is a call on freed memory
};

void* const* tablo();

Nesne* yeni(Tur t) { return new Nesne{tablo(), t, {}, {}, 0, 0, 1, false}; }

// The objects of the one environment, made when it is first created; every creation hands out
// an environment object of its own, which the runtime releases after its completion.
Nesne* denetleyici = nullptr;
Nesne* gorunum = nullptr;
Nesne* ayarNesnesi = nullptr;
HWND yedekPencere = nullptr;
DWORD uiIsParcacigi = 0;

// Handlers the launcher registered, by event.
kelime iletiIsleyici = 0, yeniIsleyici = 0, kapatIsleyici = 0, tusIsleyici = 0;
kelime gezinmeIsleyici = 0, surecIsleyici = 0;
std::atomic<long long> jetonSayaci{1};

kelime cagir(kelime nesne, unsigned konum, kelime a = 0, kelime b = 0) {
  using F = kelime(__stdcall*)(kelime, kelime, kelime);
  auto* vt = *reinterpret_cast<void* const**>(nesne);
  return reinterpret_cast<F>(vt[konum])(nesne, a, b);
}

constexpr kelime E_FAIL_ = 0x80004005u;
constexpr kelime E_NOINTERFACE_ = 0x80004002u;

bool guidEsit(const void* a, const char* metin) {
  GUID g{};
  std::wstring w = genis(metin);
  if (CLSIDFromString(w.c_str(), &g) != S_OK) return false;
  return std::memcmp(a, &g, sizeof g) == 0;
}

std::string sayiMetni(kelime v) { return std::to_string(static_cast<long long>(v)); }

// Runs a registered handler on an event argument object.
void olay(kelime isleyici, kelime gonderen, Nesne* arguman) {
  if (isleyici) cagir(isleyici, 3, gonderen, reinterpret_cast<kelime>(arguman));
}

// Completions come as messages to the UI thread: at once, or when a timer runs out. A timer
// that ran out while the UI thread was busy answers as soon as it pumps again, as a browser
// process that started meanwhile does.
struct Bekleyen {
  UINT mesaj;
  kelime isleyici;
  Nesne* nesne;
};
std::map<UINT_PTR, Bekleyen> bekleyenler;  // UI thread only
UINT_PTR zamanlayiciSayaci = 100;

void zamanla(UINT mesaj, kelime isleyici, long long ms, Nesne* nesne = nullptr) {
  if (ms <= 0) {
    PostMessageW(yedekPencere, mesaj, isleyici, reinterpret_cast<LPARAM>(nesne));
    return;
  }
  const UINT_PTR kimlik = ++zamanlayiciSayaci;
  bekleyenler[kimlik] = {mesaj, isleyici, nesne};
  SetTimer(yedekPencere, kimlik, static_cast<UINT>(ms), nullptr);
}

kelime yontem(Nesne* ben, unsigned konum, kelime a, kelime b) {
  const char* ad = turAdi(ben->tur);
  if (ben->serbest) {
    kaydet(ad, static_cast<int>(konum), "serbest");
    return E_FAIL_;
  }
  if (static_cast<int>(konum) >= uzunluk(ben->tur)) {
    kaydet(ad, static_cast<int>(konum), "tablo-disi");
    return E_FAIL_;
  }
  if (konum == 0) {  // QueryInterface
    auto* cikti = reinterpret_cast<kelime*>(b);
    const bool ayarArayuzu =
        guidEsit(reinterpret_cast<const void*>(a), "{ee9a0f68-f46c-4e32-ac23-ef8cac224d2a}") ||
        guidEsit(reinterpret_cast<const void*>(a), "{fdb5ab74-af33-4854-84f0-0a631deb5eba}");
    const std::string hangi =
        guidEsit(reinterpret_cast<const void*>(a), "{ee9a0f68-f46c-4e32-ac23-ef8cac224d2a}")
            ? "Settings2"
        : guidEsit(reinterpret_cast<const void*>(a), "{fdb5ab74-af33-4854-84f0-0a631deb5eba}")
            ? "Settings3"
            : "baska";
    kaydet(ad, 0, hangi);
    if (ben->tur == Tur::Ayarlar && ayarArayuzu) {
      if (cikti) *cikti = reinterpret_cast<kelime>(ben);
      ++ben->sayac;
      return S_OK;
    }
    if (cikti) *cikti = 0;
    return E_NOINTERFACE_;
  }
  if (konum == 1) return static_cast<kelime>(++ben->sayac);
  if (konum == 2) return static_cast<kelime>(--ben->sayac);

  switch (ben->tur) {
    case Tur::Ortam:
      if (konum == 3) {  // CreateCoreWebView2Controller(HWND, handler)
        kaydet(ad, 3, sayiMetni(a));
        if (ayar("asama_hata") == 4) return E_FAIL_;
        cagir(b, 1);  // the runtime holds the handler until it completes
        if (!ayar("tamamlama_yok")) {
          zamanla(WM_APP + 11, b, ayar("denetleyici_gecikme_ms"));
        }
        return S_OK;
      }
      break;
    case Tur::Denetleyici:
      if (konum == 6) {  // put_Bounds(RECT*)
        const RECT* r = reinterpret_cast<const RECT*>(a);
        kaydet(ad, 6,
               r ? std::to_string(r->left) + "," + std::to_string(r->top) + "," +
                       std::to_string(r->right) + "," + std::to_string(r->bottom)
                 : "(null)");
        return S_OK;
      }
      if (konum == 19) {  // add_AcceleratorKeyPressed(handler, token*)
        kaydet(ad, 19, "");
        tusIsleyici = a;
        cagir(a, 1);
        if (b) *reinterpret_cast<long long*>(b) = jetonSayaci++;
        return S_OK;
      }
      if (konum == 25) {  // get_CoreWebView2(ICoreWebView2**)
        kaydet(ad, 25, "");
        *reinterpret_cast<kelime*>(a) =
            ayar("asama_hata") == 7 ? 0 : reinterpret_cast<kelime>(gorunum);
        if (ayar("asama_hata") != 7) ++gorunum->sayac;
        return S_OK;
      }
      kaydet(ad, static_cast<int>(konum), sayiMetni(a));
      return S_OK;
    case Tur::Gorunum:
      if (konum == 3) {  // get_Settings
        kaydet(ad, 3, "");
        *reinterpret_cast<kelime*>(a) =
            ayar("ayarlar_bos") ? 0 : reinterpret_cast<kelime>(ayarNesnesi);
        return S_OK;
      }
      if (konum == 5 || konum == 6 || konum == 27 || konum == 29) {
        // Navigate, NavigateToString, AddScriptToExecuteOnDocumentCreated, ExecuteScript
        kaydet(ad, static_cast<int>(konum), utf8(reinterpret_cast<const wchar_t*>(a)));
        if (konum == 5 && a) {
          std::lock_guard<std::mutex> k(kilit);
          belge = reinterpret_cast<const wchar_t*>(a);
        }
        if (konum == 5 && ayar("gezinme_hata")) return E_INVALIDARG;
        return a ? S_OK : E_INVALIDARG;
      }
      if (konum == 4) {  // get_Source: the document shown now
        kaydet(ad, 4, "");
        std::lock_guard<std::mutex> k(kilit);
        *reinterpret_cast<kelime*>(a) = reinterpret_cast<kelime>(comKopya(belge));
        return S_OK;
      }
      if (konum == 15 || konum == 25 || konum == 34 || konum == 44 || konum == 59) {
        kaydet(ad, static_cast<int>(konum), "");  // add_ handlers
        (konum == 15   ? gezinmeIsleyici
         : konum == 25 ? surecIsleyici
         : konum == 34 ? iletiIsleyici
         : konum == 44 ? yeniIsleyici
                       : kapatIsleyici) = a;
        cagir(a, 1);
        if (b) *reinterpret_cast<long long*>(b) = jetonSayaci++;
        return S_OK;
      }
      kaydet(ad, static_cast<int>(konum), sayiMetni(a));
      return S_OK;
    case Tur::Ayarlar:
    case Tur::EskiAyarlar:
      if (konum == 21) {  // get_UserAgent(LPWSTR*)
        kaydet(ad, 21, "");
        if (ayar("ua_hata")) {
          *reinterpret_cast<kelime*>(a) = 0;
          return E_FAIL_;
        }
        *reinterpret_cast<kelime*>(a) = reinterpret_cast<kelime>(
            comKopya(L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) Edg/120.0.0.0"));
        return S_OK;
      }
      if (konum == 22) {  // put_UserAgent(LPCWSTR)
        kaydet(ad, 22, utf8(reinterpret_cast<const wchar_t*>(a)));
        return S_OK;
      }
      kaydet(ad, static_cast<int>(konum), sayiMetni(a));
      return S_OK;
    case Tur::Ileti:
      if (konum == 3 || konum == 4) {  // get_Source, get_WebMessageAsJson
        kaydet(ad, static_cast<int>(konum), "");
        *reinterpret_cast<kelime*>(a) =
            reinterpret_cast<kelime>(comKopya(konum == 3 ? ben->metin1 : ben->metin2));
        return S_OK;
      }
      break;
    case Tur::YeniPencere:
      if (konum == 3) {  // get_Uri
        kaydet(ad, 3, "");
        *reinterpret_cast<kelime*>(a) = reinterpret_cast<kelime>(comKopya(ben->metin1));
        return S_OK;
      }
      kaydet(ad, static_cast<int>(konum), sayiMetni(a));
      return S_OK;
    case Tur::Gezinme:
    case Tur::SurecHatasi:
      // get_IsSuccess, get_WebErrorStatus; get_ProcessFailedKind
      if (konum == 3 || (konum == 4 && ben->tur == Tur::Gezinme)) {
        kaydet(ad, static_cast<int>(konum), "");
        *reinterpret_cast<std::uint32_t*>(a) = konum == 3 ? ben->sayi1 : ben->sayi2;
        return S_OK;
      }
      kaydet(ad, static_cast<int>(konum), sayiMetni(a));
      return S_OK;
    case Tur::Tus:
      if (konum == 3 || konum == 4) {  // get_KeyEventKind, get_VirtualKey
        kaydet(ad, static_cast<int>(konum), "");
        *reinterpret_cast<std::uint32_t*>(a) = konum == 3 ? ben->sayi1 : ben->sayi2;
        return S_OK;
      }
      kaydet(ad, static_cast<int>(konum), sayiMetni(a));
      return S_OK;
    case Tur::Bos:
      break;
  }
  kaydet(ad, static_cast<int>(konum), sayiMetni(a));
  return S_OK;
}

template <unsigned I>
kelime __stdcall giris(Nesne* ben, kelime a, kelime b, kelime c) {
  static_cast<void>(c);
  return yontem(ben, I, a, b);
}

template <unsigned... I>
void* const* tabloYap(std::integer_sequence<unsigned, I...>) {
  static void* const t[] = {reinterpret_cast<void*>(&giris<I>)...};
  return t;
}

void* const* tablo() { return tabloYap(std::make_integer_sequence<unsigned, 128>{}); }

// ---- The UI thread's side: completions and events arrive as posted messages ----

enum : UINT {
  kOrtamTamam = WM_APP + 10,
  kDenetleyiciTamam = WM_APP + 11,
  kIleti = WM_APP + 12,
  kYeniPencere = WM_APP + 13,
  kKapatIstegi = WM_APP + 14,
  kTus = WM_APP + 15,
  kGezinme = WM_APP + 16,
  kSurecHatasi = WM_APP + 17,
};

LRESULT CALLBACK yedekWndProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case kOrtamTamam: {
      const long long asama = ayar("asama_hata");
      const kelime hr = asama == 2 ? E_FAIL_ : S_OK;
      Nesne* ortam = reinterpret_cast<Nesne*>(lp);
      const kelime nesne = asama == 2 || asama == 3 ? 0 : reinterpret_cast<kelime>(ortam);
      kaydet("tamamla", 0, "ortam");
      cagir(wp, 3, hr, nesne);
      cagir(wp, 2);
      // The runtime lets go of its own reference: what the handler did not take is freed.
      if (--ortam->sayac <= 0) ortam->serbest = true;
      return 0;
    }
    case kDenetleyiciTamam: {
      const long long asama = ayar("asama_hata");
      const kelime hr = asama == 5 ? E_FAIL_ : S_OK;
      const kelime nesne = asama == 5 || asama == 6 ? 0 : reinterpret_cast<kelime>(denetleyici);
      kaydet("tamamla", 0, "denetleyici");
      cagir(wp, 3, hr, nesne);
      cagir(wp, 2);
      return 0;
    }
    case kIleti:
    case kYeniPencere:
    case kKapatIstegi:
    case kTus:
    case kGezinme:
    case kSurecHatasi: {
      Nesne* a = reinterpret_cast<Nesne*>(lp);
      kaydet("olay", 0, turAdi(a->tur));
      const kelime gonderen =
          m == kTus ? reinterpret_cast<kelime>(denetleyici) : reinterpret_cast<kelime>(gorunum);
      olay(m == kIleti         ? iletiIsleyici
           : m == kYeniPencere ? yeniIsleyici
           : m == kKapatIstegi ? kapatIsleyici
           : m == kGezinme     ? gezinmeIsleyici
           : m == kSurecHatasi ? surecIsleyici
                               : tusIsleyici,
           gonderen, a);
      return 0;
    }
    case WM_TIMER: {
      KillTimer(h, wp);
      auto it = bekleyenler.find(wp);
      if (it != bekleyenler.end()) {
        PostMessageW(h, it->second.mesaj, it->second.isleyici,
                     reinterpret_cast<LPARAM>(it->second.nesne));
        bekleyenler.erase(it);
      }
      return 0;
    }
    default:
      return DefWindowProcW(h, m, wp, lp);
  }
}

void olayGonder(UINT m, Nesne* a) {
  if (yedekPencere) PostMessageW(yedekPencere, m, 0, reinterpret_cast<LPARAM>(a));
}

// Both entries: `giris` names the one called and `ilk` its arguments before the data folder.
HRESULT ortamIste(const char* giris, const std::string& ilk, const wchar_t* veriKlasoru,
                  void* secenekler, void* isleyici) {
  wchar_t ek[1024] = L"";
  const DWORD n = GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", ek, 1024);
  kaydet(giris, 0,
         ilk + "|" + utf8(veriKlasoru) + "|" + (secenekler ? "secenek" : "(null)") + "|" +
             (n ? utf8(ek) : "(yok)"));
  if (ayar("asama_hata") == 1) return static_cast<HRESULT>(0x80070002);  // no runtime installed
  if (!yedekPencere) {
    WNDCLASSW s{};
    s.lpfnWndProc = yedekWndProc;
    s.hInstance = GetModuleHandleW(nullptr);
    s.lpszClassName = L"VorlekWebView2Yedek";
    RegisterClassW(&s);
    yedekPencere = CreateWindowExW(0, L"VorlekWebView2Yedek", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                   nullptr, s.hInstance, nullptr);
    uiIsParcacigi = GetCurrentThreadId();
    denetleyici = yeni(Tur::Denetleyici);
    gorunum = yeni(Tur::Gorunum);
  }
  ayarNesnesi = yeni(ayar("eski_ayarlar") ? Tur::EskiAyarlar : Tur::Ayarlar);
  const kelime h = reinterpret_cast<kelime>(isleyici);
  cagir(h, 1);
  // The runtime starts its browser process meanwhile; its answer comes as a message, with an
  // environment that holds the runtime's one reference.
  if (!ayar("tamamlama_yok")) zamanla(kOrtamTamam, h, ayar("ortam_gecikme_ms"), yeni(Tur::Ortam));
  return S_OK;
}

}  // namespace

extern "C" {

// The loader's entry, as "WebView2Loader.dll".
__declspec(dllexport) HRESULT
    __stdcall CreateCoreWebView2EnvironmentWithOptions(const wchar_t* tarayiciKlasoru,
                                                       const wchar_t* veriKlasoru, void* secenekler,
                                                       void* isleyici) {
  return ortamIste("yukleyici", utf8(tarayiciKlasoru), veriKlasoru, secenekler, isleyici);
}

// The installed runtime's entry, as "EmbeddedBrowserWebView.dll": (look for a running browser,
// the runtime's kind, data folder, options, handler).
__declspec(dllexport) HRESULT
    __stdcall CreateWebViewEnvironmentWithOptionsInternal(bool calisaniAra, int tur,
                                                          const wchar_t* veriKlasoru,
                                                          void* secenekler, void* isleyici) {
  return ortamIste("calismazamani", std::to_string(calisaniAra ? 1 : 0) + "|" + std::to_string(tur),
                   veriKlasoru, secenekler, isleyici);
}

// Sets a test setting (0 clears it); "sifirla" clears them all and the record.
//   asama_hata: 1 the loader call, 2 its completion fails, 3 it gives no environment,
//               4 CreateCoreWebView2Controller fails, 5 its completion fails,
//               6 it gives no controller, 7 the controller gives no web view
//   eski_ayarlar: a settings object without Settings2 and Settings3
//   ayarlar_bos: get_Settings gives null;  ua_hata: get_UserAgent fails
//   tamamlama_yok: creations never complete
//   ortam_gecikme_ms, denetleyici_gecikme_ms: how long each creation takes
//   gezinme_hata: Navigate fails
__declspec(dllexport) void __cdecl yedekAyar(const char* ad, long long deger) {
  std::lock_guard<std::mutex> k(kilit);
  if (std::strcmp(ad, "sifirla") == 0) {
    ayarlar.clear();
    kayit.clear();
    kayitSayisi = 0;
    return;
  }
  ayarlar[ad] = deger;
}

// Copies the record into `tampon` (at most `boyut` bytes) and returns its whole length.
__declspec(dllexport) int __cdecl yedekKayit(char* tampon, int boyut) {
  std::lock_guard<std::mutex> k(kilit);
  if (tampon && boyut > 0) {
    const std::size_t n = std::min<std::size_t>(kayit.size(), static_cast<std::size_t>(boyut));
    std::memcpy(tampon, kayit.data(), n);
  }
  return static_cast<int>(kayit.size());
}

// Raise events on the UI thread, as the runtime does.
__declspec(dllexport) void __cdecl yedekWebMesaji(const char* kaynak, const char* json) {
  Nesne* a = yeni(Tur::Ileti);
  a->metin1 = genis(kaynak);
  a->metin2 = genis(json);
  olayGonder(kIleti, a);
}

// The page went to `adres` by itself (a link, a frame that set top.location).
__declspec(dllexport) void __cdecl yedekBelge(const char* adres) {
  std::lock_guard<std::mutex> k(kilit);
  belge = genis(adres);
}

__declspec(dllexport) void __cdecl yedekYeniPencere(const char* adres) {
  Nesne* a = yeni(Tur::YeniPencere);
  a->metin1 = genis(adres);
  olayGonder(kYeniPencere, a);
}

__declspec(dllexport) void __cdecl yedekKapatIstegi() { olayGonder(kKapatIstegi, yeni(Tur::Bos)); }

// A navigation ended: with success, or with the runtime's COREWEBVIEW2_WEB_ERROR_STATUS.
__declspec(dllexport) void __cdecl yedekGezinmeBitti(int basarili, unsigned durum) {
  Nesne* a = yeni(Tur::Gezinme);
  a->sayi1 = basarili ? 1 : 0;
  a->sayi2 = durum;
  olayGonder(kGezinme, a);
}

// A process of the web view failed (COREWEBVIEW2_PROCESS_FAILED_KIND).
__declspec(dllexport) void __cdecl yedekSurecHatasi(unsigned tur) {
  Nesne* a = yeni(Tur::SurecHatasi);
  a->sayi1 = tur;
  olayGonder(kSurecHatasi, a);
}

__declspec(dllexport) void __cdecl yedekTus(unsigned tur, unsigned sanalTus) {
  Nesne* a = yeni(Tur::Tus);
  a->sayi1 = tur;
  a->sayi2 = sanalTus;
  olayGonder(kTus, a);
}

}  // extern "C"
