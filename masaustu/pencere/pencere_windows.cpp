// Windows edition of the window: the WebView2 host in a native Win32 window, its UI-thread
// queue and message pumps, full screen, kiosk and the system menu, the browser candidates and
// their start, and opening addresses with the shell. One file over the usual size on purpose:
// the window procedure and the web view's handlers all work on the one window record of the
// run, which no other file sees.
#include "pencere/pencere_windows.hpp"

#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "kopru/adres.hpp"
#include "platform/kalici.hpp"
#include "kopru/kopru.hpp"
#include "kopru/kopru_port.hpp"
#include "platform/metin_windows.hpp"
#include "cekirdek/ortam.hpp"
#include "pencere/pencere_tarayici.hpp"
#include "platform/platform.hpp"
#include "platform/surec_windows.hpp"
#include "kopru/tam_ekran.hpp"
#include "cekirdek/urun.hpp"
#include "pencere/webview2_windows.hpp"

namespace {

constexpr const char* kEkArgumanlar =
    "--kiosk-printing --autoplay-policy=no-user-gesture-required --lang=tr "
    "--disable-features=Translate,msSmartScreenProtection";
constexpr std::chrono::milliseconds kBeklemeSiniri{25000};

std::atomic<yerlesikPencere*> aktifPencere{nullptr};
std::atomic<long long> beklemeSiniriMs{0};

// Every record ever made, kept to the end of the process (see yerlesikPencere).
struct Kayitlar {
  std::mutex kilit;
  std::vector<std::unique_ptr<yerlesikPencere>> liste;
};

yerlesikPencere* yeniKayit(const PencereAyar& ayar) {
  static Kalici<Kayitlar> k;
  std::lock_guard<std::mutex> kilit(k->kilit);
  k->liste.push_back(std::make_unique<yerlesikPencere>());
  k->liste.back()->ayar = ayar;
  return k->liste.back().get();
}

// ---- System functions newer than the oldest supported Windows, loaded by name ----

// SetProcessDpiAwarenessContext: Windows 10 1703.
void dpiFarkindaligi() {
  using F = BOOL(WINAPI*)(HANDLE);
  static const F f = reinterpret_cast<F>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  if (f) f(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)));  // per monitor, version 2
}

// DwmSetWindowAttribute with DWMWA_USE_IMMERSIVE_DARK_MODE (20): Windows 10 20H1 and later.
void koyuBaslik(HWND h) {
  using F = HRESULT(WINAPI*)(HWND, DWORD, const void*, DWORD);
  static const F f = [] {
    HMODULE m = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return m ? reinterpret_cast<F>(
                   reinterpret_cast<void*>(GetProcAddress(m, "DwmSetWindowAttribute")))
             : nullptr;
  }();
  const BOOL koyu = TRUE;
  if (f) f(h, 20, &koyu, sizeof koyu);
}

LRESULT CALLBACK wndProc(HWND h, UINT mesaj, WPARAM wp, LPARAM lp);

// Brings the visible top-level window of the process `kimlik` to the front (the service panel
// opened from the menu before); this process is in the foreground, so the system lets it.
void surecPenceresiniOneGetir(DWORD kimlik) {
  for (HWND h : surecinPencereleri(kimlik)) {
    if (GetWindow(h, GW_OWNER)) continue;
    if (IsIconic(h)) ShowWindow(h, SW_RESTORE);
    SetForegroundWindow(h);
    return;
  }
}

void sinifKaydet(HINSTANCE ornek) {
  static bool kayitli = false;  // UI thread only
  if (kayitli) return;
  kayitli = true;
  WNDCLASSEXW s{};
  s.cbSize = sizeof s;
  s.style = CS_HREDRAW | CS_VREDRAW;
  s.lpfnWndProc = wndProc;
  s.hInstance = ornek;
  s.hIcon = LoadIconW(ornek, MAKEINTRESOURCEW(1));
  s.hIconSm = s.hIcon;
  s.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(0x7F00));
  s.lpszClassName = kPencereSinifi;
  RegisterClassExW(&s);
}

// "TaskbarCreated": the shell has (re)started and tray icons must be added again.
UINT gorevCubuguMesaji() {
  static const UINT m = RegisterWindowMessageW(L"TaskbarCreated");
  return m;
}

LRESULT CALLBACK wndProc(HWND h, UINT mesaj, WPARAM wp, LPARAM lp) {
  yerlesikPencere* p = aktifPencere.load();
  if (!p || p->hwnd.load() != h) return DefWindowProcW(h, mesaj, wp, lp);
  // No exception leaves the window procedure.
  try {
    switch (mesaj) {
      case WM_DESTROY:
        p->tepsiKaldir();
        if (p->ctrl) p->ctrl->cagir(wv2::Controller_Close);
        p->bitti = true;
        PostQuitMessage(0);
        return 0;
      case WM_MOVE:
        if (p->ctrl) p->ctrl->cagir(wv2::Controller_NotifyParentWindowPositionChanged);
        break;
      case WM_SIZE:
        p->boyutla();
        return 0;
      case WM_SETFOCUS:
        if (p->ctrl) p->ctrl->cagir(wv2::Controller_MoveFocus, wv2::MoveFocusProgrammatic);
        break;
      case WM_CLOSE:
        p->kapatmaIstegi();
        return 0;
      case WM_ENDSESSION:
        // Windows is really ending: that end is no crash of the window.
        if (wp) oturumSonuBildir();
        break;
      case WM_KEYDOWN:
        if (wp == VK_F11) {
          p->tamEkranDegistir();  // does nothing in kiosk mode; the key is swallowed anyway
          return 0;
        }
        break;
      case WM_SYSCOMMAND:
        if ((wp & 0xFFF0) == kTamEkranKomutu) {
          p->tamEkranDegistir();
          return 0;
        }
        if ((wp & 0xFFF0) == kAyarlarKomutu) {
          sayfayaGonder(nlohmann::json{{"olay", "ayarlar"}});
          return 0;
        }
        if ((wp & 0xFFF0) == kServisKomutu) {
          bool onceden = false;
          const long long kimlik = servisPaneliAc(&onceden);
          if (onceden) surecPenceresiniOneGetir(static_cast<DWORD>(kimlik));
          return 0;
        }
        if ((wp & 0xFFF0) == kHakkindaKomutu) {
          p->hakkindaGoster();
          return 0;
        }
        break;
      case wmKuyruk:
        p->kuyruguCalistir();
        return 0;
      case wmTepsi:
        p->tepsiOlayi(lp);
        return 0;
      default:
        if (mesaj == gorevCubuguMesaji() && mesaj != 0) {
          p->tepsiYenile();
          return 0;
        }
        break;
    }
  } catch (...) {
  }
  return DefWindowProcW(h, mesaj, wp, lp);
}

// The main message loop: to WM_QUIT or an error of GetMessageW.
void anaDongu(MSG& m) {
  for (;;) {
    const BOOL r = GetMessageW(&m, nullptr, 0, 0);
    if (r == 0 || r == -1) return;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

std::chrono::milliseconds beklemeSiniri() {
  const long long ms = beklemeSiniriMs.load();
  return ms > 0 ? std::chrono::milliseconds(ms) : kBeklemeSiniri;
}

}  // namespace

yerlesikPencere* aktifYerlesik() { return aktifPencere.load(); }

void yerlesikBeklemeSiniri(std::chrono::milliseconds sinir) { beklemeSiniriMs = sinir.count(); }

// ---- UI-thread queue and pumps ----

void yerlesikPencere::uiDa(std::function<void()> is) {
  {
    std::lock_guard<std::mutex> k(kuyrukKlt);
    kuyruk.push_back(std::move(is));
  }
  // Before the window exists the run posts for the items queued so far itself.
  if (HWND h = hwnd.load()) PostMessageW(h, wmKuyruk, 0, 0);
}

void yerlesikPencere::kuyruguCalistir() {
  std::vector<std::function<void()>> isler;
  {
    std::lock_guard<std::mutex> k(kuyrukKlt);
    isler.swap(kuyruk);
  }
  for (auto& is : isler) {
    try {
      is();
    } catch (...) {
    }
  }
}

void yerlesikPencere::bildir(Hata hata) {
  if (!hazir) hazir = std::move(hata);
}

void yerlesikPencere::birMesaj(MSG& m, std::chrono::milliseconds bekleme) {
  if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  } else {
    Sleep(static_cast<DWORD>(bekleme.count() / 5));
  }
}

void yerlesikPencere::mesajlariBosalt() {
  MSG m{};
  for (int i = 0; i < 200; ++i) {
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) return;
    if (m.message == WM_QUIT) return;
    DispatchMessageW(&m);
  }
}

void yerlesikPencere::boyutla() {
  if (!ctrl) return;
  RECT r{};
  GetClientRect(hwnd.load(), &r);
  rect b{r.left, r.top, r.right, r.bottom};
  ctrl->cagir(wv2::Controller_put_Bounds, &b);
}

// ---- Full screen, kiosk and the system menu ----

rect yerlesikPencere::ekranAlani() {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;  // 40
  HMONITOR m = MonitorFromWindow(hwnd.load(), MONITOR_DEFAULTTONEAREST);
  GetMonitorInfoW(m, &mi);
  return rect{mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right, mi.rcMonitor.bottom};
}

void yerlesikPencere::tamEkranUygula(bool acik) {
  tamEkran = acik;
  const HWND h = hwnd.load();
  if (acik) {
    const rect a = ekranAlani();
    SetWindowLongPtrW(h, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
    SetWindowPos(h, HWND_TOP, a.Sol, a.Ust, a.Sag - a.Sol, a.Alt - a.Ust,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  } else {
    SetWindowLongPtrW(h, GWL_STYLE, static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ShowWindow(h, SW_MAXIMIZE);
  }
  boyutla();
  if (sistemMenu) {
    CheckMenuItem(sistemMenu, kTamEkranKomutu, MF_BYCOMMAND | (acik ? MF_CHECKED : MF_UNCHECKED));
  }
  if (tamEkranBildirilir(ayar)) tamEkranBildir(acik, ayar.Kiosk);
}

void yerlesikPencere::tamEkranDegistir() {
  if (auto yeni = tamEkranGecisi(ayar, tamEkran)) tamEkranUygula(*yeni);
}

void yerlesikPencere::sistemMenusuKur() {
  if (ayar.Profil != "uygulama") return;
  HMENU m = GetSystemMenu(hwnd.load(), FALSE);
  if (!m) return;
  sistemMenu = m;
  AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(m, MF_STRING, kTamEkranKomutu, w("Tam ekran\tF11"));
  AppendMenuW(m, MF_STRING, kAyarlarKomutu, w("Uygulama ayarları…\tCtrl+,"));
  AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(m, MF_STRING, kServisKomutu, w("Servis paneli…"));
  AppendMenuW(m, MF_STRING, kHakkindaKomutu, w("Hakkında"));
  if (ayar.Kiosk) EnableMenuItem(m, kTamEkranKomutu, MF_BYCOMMAND | MF_GRAYED);
}

// ---- "Hakkında" and the clipboard ----

bool panoyaKoy(HWND sahip, const std::string& metin) {
  std::wstring g;
  for (wchar_t c : genis(metin)) {
    if (c == L'\n') g += L'\r';
    g += c;
  }
  // Another program may hold the clipboard for a moment.
  bool acik = false;
  for (int i = 0; i < 10 && !(acik = OpenClipboard(sahip) != 0); ++i) Sleep(20);
  if (!acik) return false;
  bool tamam = false;
  EmptyClipboard();
  const SIZE_T boyut = (g.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL bellek = GlobalAlloc(GMEM_MOVEABLE, boyut)) {
    if (void* yer = GlobalLock(bellek)) {
      std::memcpy(yer, g.c_str(), boyut);
      GlobalUnlock(bellek);
      // On success the clipboard owns the memory.
      tamam = SetClipboardData(CF_UNICODETEXT, bellek) != nullptr;
    }
    if (!tamam) GlobalFree(bellek);
  }
  CloseClipboard();
  return tamam;
}

namespace {

// TaskDialogIndirect: Windows Vista, in version 6 of the common controls, which the program's
// manifest asks for; a process without that manifest gets version 5, which lacks it.
using GorevKutusu = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
GorevKutusu gorevKutusu() {
  static const GorevKutusu f = [] {
    HMODULE m = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return m ? reinterpret_cast<GorevKutusu>(
                   reinterpret_cast<void*>(GetProcAddress(m, "TaskDialogIndirect")))
             : nullptr;
  }();
  return f;
}

struct HakkindaVeri {
  std::string metin;
  HWND sahip;
};

HRESULT CALLBACK hakkindaOlayi(HWND kutu, UINT olay, WPARAM wp, LPARAM, LONG_PTR veri) {
  if (olay != TDN_BUTTON_CLICKED || static_cast<int>(wp) != kKopyalaDugmesi) return S_OK;
  const auto* v = reinterpret_cast<const HakkindaVeri*>(veri);
  if (!panoyaKoy(kutu ? kutu : v->sahip, v->metin)) gunluk("bilgiler panoya kopyalanamadı");
  return S_FALSE;  // "Kopyala" leaves the box open
}

}  // namespace

void yerlesikPencere::hakkindaGoster() {
  HakkindaVeri v{hakkindaMetni(), hwnd.load()};
  const std::wstring baslik = genis("Hakkında");
  const std::wstring ana = genis(hakkindaBasligi());
  const std::wstring icerik = genis(v.metin);
  const std::wstring kopyala = genis("Kopyala");
  const std::wstring kapat = genis("Kapat");
  const GorevKutusu f = gorevKutusu();
  if (!f) {
    // Without the newer common controls: the same lines in a plain box, without the button.
    MessageBoxW(v.sahip, genis(hakkindaBasligi() + "\n\n" + v.metin).c_str(), baslik.c_str(),
                MB_OK | MB_ICONINFORMATION);
    return;
  }
  const TASKDIALOG_BUTTON dugmeler[] = {{kKopyalaDugmesi, kopyala.c_str()},
                                        {IDCLOSE, kapat.c_str()}};
  TASKDIALOGCONFIG k{};
  k.cbSize = sizeof k;
  k.hwndParent = v.sahip;
  k.hInstance = GetModuleHandleW(nullptr);
  k.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  k.pszWindowTitle = baslik.c_str();
  k.pszMainIcon = TD_INFORMATION_ICON;
  k.pszMainInstruction = ana.c_str();
  k.pszContent = icerik.c_str();
  k.cButtons = 2;
  k.pButtons = dugmeler;
  k.nDefaultButton = IDCLOSE;
  k.cxWidth = 380;  // dialog units: the hardware identifier's 64 characters fit on one line
  k.pfCallback = hakkindaOlayi;
  k.lpCallbackData = reinterpret_cast<LONG_PTR>(&v);
  f(&k, nullptr, nullptr, nullptr);
}

// ---- The web view ----

void yerlesikPencere::kur() {
  kelime ayarlar = 0;
  wv->cagir(wv2::WebView_get_Settings, &ayarlar);
  if (comNesne* s = nesne(ayarlar)) {
    s->cagir(wv2::Settings_put_AreDevToolsEnabled, 0);
    s->cagir(wv2::Settings_put_IsStatusBarEnabled, 0);
    s->cagir(wv2::Settings_put_IsZoomControlEnabled, 1);
    // Settings2 and Settings3 came with runtime 1.0.864.35: an older runtime's settings
    // object has no such positions, so they are asked for and skipped when missing.
    kelime s3 = 0;
    if (!hrHata(
            s->cagir(wv2::QueryInterface, reinterpret_cast<kelime>(&wv2::IID_Settings3), &s3)) &&
        s3) {
      nesne(s3)->cagir(wv2::Settings3_put_AreBrowserAcceleratorKeysEnabled, 0);
      nesne(s3)->cagir(wv2::Release);
    }
    kelime s2 = 0;
    if (!hrHata(
            s->cagir(wv2::QueryInterface, reinterpret_cast<kelime>(&wv2::IID_Settings2), &s2)) &&
        s2) {
      kelime ua = 0;
      if (!hrHata(nesne(s2)->cagir(wv2::Settings2_get_UserAgent, &ua)) && ua) {
        const std::string kendi = comMetin(reinterpret_cast<wchar_t*>(ua));
        nesne(s2)->cagir(wv2::Settings2_put_UserAgent,
                         kendi + " VorlekMasaustu/" + SURUM + " (" + urun().Kod + ")");
      }
      nesne(s2)->cagir(wv2::Release);
    }
    s->cagir(wv2::Release);
  }

  wv->cagir(wv2::WebView_AddScriptToExecuteOnDocumentCreated, kopruBetigiUret(), 0);

  yerlesikPencere* p = this;
  static std::int64_t jeton = 0;  // the tokens are never used: no handler is ever removed

  isleyici* ileti = yeniIsleyici([p](kelime, kelime argumanlar) -> kelime {
    comNesne* a = nesne(argumanlar);
    if (!a) return 0;
    kelime kaynak = 0, metin = 0;
    a->cagir(wv2::WebMessageArgs_get_Source, &kaynak);
    a->cagir(wv2::WebMessageArgs_get_WebMessageAsJson, &metin);
    std::string gonderen = comMetin(reinterpret_cast<wchar_t*>(kaynak));
    std::string json = comMetin(reinterpret_cast<wchar_t*>(metin));
    std::string baslangic = p->ayar.Adres;
    // Every page message is handled on a task of its own.
    std::thread([p, json = std::move(json), gonderen = std::move(gonderen),
                 baslangic = std::move(baslangic)] {
      try {
        sayfaIletisi(json, gonderen, baslangic,
                     pencereSayfaIslevleri([p] { p->uiDa([p] { p->tamEkranDegistir(); }); }));
      } catch (...) {
      }
    }).detach();
    return 0;
  });

  isleyici* yeni = yeniIsleyici([p](kelime, kelime argumanlar) -> kelime {
    comNesne* a = nesne(argumanlar);
    if (!a) return 0;
    kelime uri = 0;
    a->cagir(wv2::NewWindowArgs_get_Uri, &uri);
    const std::string adres = comMetin(reinterpret_cast<wchar_t*>(uri));
    switch (yeniPencereKarari(p->ayar.Adres, adres)) {
      case YeniPencere::Acilir:
        break;  // left unhandled: the runtime opens its pop-up
      case YeniPencere::Dis:
        disAc(adres);
        a->cagir(wv2::NewWindowArgs_put_Handled, 1);
        break;
      case YeniPencere::Hicbiri:
        a->cagir(wv2::NewWindowArgs_put_Handled, 1);
        break;
    }
    return 0;
  });

  isleyici* kapat = yeniIsleyici([](kelime, kelime) -> kelime {
    pencereKapat();
    return 0;
  });

  isleyici* tus = yeniIsleyici([p](kelime, kelime argumanlar) -> kelime {
    comNesne* a = nesne(argumanlar);
    if (!a) return 0;
    std::uint32_t tur = 0xFFFFFFFFu, anahtar = 0;
    a->cagir(wv2::AcceleratorArgs_get_KeyEventKind, &tur);
    a->cagir(wv2::AcceleratorArgs_get_VirtualKey, &anahtar);
    if (tur == wv2::KeyEventKindKeyDown && anahtar == VK_F11) {
      a->cagir(wv2::AcceleratorArgs_put_Handled, 1);
      p->uiDa([p] { p->tamEkranDegistir(); });
    }
    return 0;
  });

  wv->cagir(wv2::WebView_add_WebMessageReceived, ileti, &jeton);
  wv->cagir(wv2::WebView_add_NewWindowRequested, yeni, &jeton);
  wv->cagir(wv2::WebView_add_WindowCloseRequested, kapat, &jeton);
  ctrl->cagir(wv2::Controller_add_AcceleratorKeyPressed, tus, &jeton);

  boyutla();
}

// ---- One run of the embedded window ----

namespace {

// Returns the loader's entry from "WebView2Loader.dll" in the program folder; null when the
// file is missing, cannot be loaded or lacks the entry.
wv2::OrtamOlustur yukleyiciBul() {
  const std::string yukleyici = yol(programKlasoru(), "WebView2Loader.dll");
  if (!dosyaVar(yukleyici)) return nullptr;
  // Loaded by its full path, so no other folder's copy can stand in for it.
  HMODULE kitaplik = LoadLibraryExW(w(yukleyici), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!kitaplik) return nullptr;
  return reinterpret_cast<wv2::OrtamOlustur>(
      reinterpret_cast<void*>(GetProcAddress(kitaplik, wv2::OrtamOlusturAdi)));
}

// Prepares the process for the runtime: DPI awareness, the UI thread's COM apartment and the
// browser's extra arguments.
void surecHazirla() {
  dpiFarkindaligi();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ortamAyarla("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", std::string(kEkArgumanlar));
}

// An environment asked for ahead of its window (pencereHazirla), so that the runtime starts
// its browser process while the local server starts. Kept to the end of the process, as its
// completion may come at any time.
struct OnOrtam {
  std::string profil;
  bool bitti = false;
  kelime hr = 0;
  kelime ortam = 0;
  isleyici* devam = nullptr;  // the run's environment handler, once a run waits for it
};
OnOrtam* onOrtam = nullptr;  // UI thread only

}  // namespace

bool pencereHazirlanir() { return true; }

void pencereHazirla(const std::string& profil, const std::function<std::string()>&) {
  if (onOrtam) return;
  const wv2::OrtamOlustur ortamOlustur = yukleyiciBul();
  if (!ortamOlustur) return;
  surecHazirla();
  const std::string veri = yol(veriKlasoru(), "WebView2-" + profil);
  if (Hata h = klasorOlustur(veri)) gunluk("%v", h.metin());
  static Kalici<std::vector<std::unique_ptr<OnOrtam>>> hepsi;
  hepsi->push_back(std::make_unique<OnOrtam>());
  OnOrtam* o = hepsi->back().get();
  o->profil = profil;
  isleyici* h = yeniIsleyici([o](kelime hr, kelime ortam) -> kelime {
    o->bitti = true;
    o->hr = hr;
    o->ortam = ortam;
    if (o->devam) return o->devam->fn(hr, ortam);
    return 0;
  });
  const kelime hr = static_cast<unsigned long>(ortamOlustur(nullptr, w(veri), nullptr, h));
  if (hrHata(hr)) {
    o->bitti = true;
    o->hr = hr;
  }
  onOrtam = o;
}

Hata yerlesikCalistir(const PencereAyar& ayar) {
  const wv2::OrtamOlustur ortamOlustur = yukleyiciBul();
  if (!ortamOlustur) return bilesenYok();
  surecHazirla();
  const HINSTANCE ornek = GetModuleHandleW(nullptr);
  sinifKaydet(ornek);
  gorevCubuguMesaji();

  yerlesikPencere* p = yeniKayit(ayar);
  aktifPencere = p;
  bool betikKuruldu = false;
  // Every way out from here: the script runner and the ports first, the record last.
  auto temizle = [&] {
    if (betikKuruldu) {
      betikCalistiriciAyarla({});
      seriHepsiniKapat();
    }
    aktifPencere = nullptr;
  };

  const Urun u = urun();
  const std::string baslik = ayar.Baslik.empty() ? u.Ad : ayar.Baslik;
  const int genislik = ayar.Genislik != 0 ? ayar.Genislik : 1366;
  const int yukseklik = ayar.Genislik != 0 ? ayar.Yukseklik : 820;
  const HWND h =
      CreateWindowExW(0, kPencereSinifi, w(baslik), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                      genislik, yukseklik, nullptr, nullptr, ornek, nullptr);
  if (!h) {
    temizle();
    return bilesenYok();
  }
  p->hwnd = h;
  koyuBaslik(h);
  // Work queued before the window existed, and a close asked for meanwhile.
  PostMessageW(h, wmKuyruk, 0, 0);
  if (p->cikis) PostMessageW(h, WM_CLOSE, 0, 0);

  const std::string veri = yol(veriKlasoru(), "WebView2-" + ayar.Profil);
  if (Hata h = klasorOlustur(veri)) gunluk("%v", h.metin());

  isleyici* denetleyiciIsleyici = yeniIsleyici([p](kelime hr, kelime denetleyici) -> kelime {
    if (hrHata(hr) || !denetleyici) {
      p->bildir(bilesenYok());
      return 0;
    }
    p->ctrl = nesne(denetleyici);
    p->ctrl->cagir(wv2::AddRef);
    kelime gorunum = 0;
    p->ctrl->cagir(wv2::Controller_get_CoreWebView2, &gorunum);
    if (!gorunum) {
      p->bildir(bilesenYok());
      return 0;
    }
    p->wv = nesne(gorunum);
    p->wv->cagir(wv2::AddRef);
    p->kur();
    p->bildir(Hata());
    return 0;
  });
  isleyici* ortamIsleyici =
      yeniIsleyici([p, h, denetleyiciIsleyici](kelime hr, kelime ortam) -> kelime {
        if (hrHata(hr) || !ortam) {
          p->bildir(bilesenYok());
          return 0;
        }
        nesne(ortam)->cagir(wv2::AddRef);
        if (hrHata(nesne(ortam)->cagir(wv2::Environment_CreateCoreWebView2Controller,
                                       reinterpret_cast<kelime>(h), denetleyiciIsleyici))) {
          p->bildir(bilesenYok());
        }
        return 0;
      });

  // Destroys the hidden window of a start that failed and takes its WM_QUIT out of the
  // thread's queue, so that a later window's loop on this thread runs normally.
  auto basarisiz = [&](Hata hata) {
    DestroyWindow(h);
    p->mesajlariBosalt();
    temizle();
    return hata;
  };

  // An environment asked for ahead of this window is taken over; one for another profile
  // has another data folder and is left.
  OnOrtam* on = onOrtam;
  onOrtam = nullptr;
  if (on && on->profil == ayar.Profil) {
    if (on->bitti) {
      ortamIsleyici->fn(on->hr, on->ortam);
    } else {
      on->devam = ortamIsleyici;
    }
  } else if (hrHata(static_cast<kelime>(static_cast<unsigned long>(
                 ortamOlustur(nullptr, w(veri), nullptr, ortamIsleyici))))) {
    return basarisiz(bilesenYok());
  }

  MSG m{};
  const auto son = std::chrono::steady_clock::now() + beklemeSiniri();
  for (;;) {
    if (p->bitti) {
      // Closed (pencereKapat) while the web view was still starting: the run ends as closed.
      p->mesajlariBosalt();
      temizle();
      return {};
    }
    if (p->hazir) {
      Hata sinyal = *p->hazir;
      if (sinyal) return basarisiz(sinyal);
      break;
    }
    if (std::chrono::steady_clock::now() >= son) return basarisiz(bilesenYok());
    p->birMesaj(m, std::chrono::milliseconds(50));
  }

  betikCalistiriciAyarla([p](const std::string& betik) {
    p->uiDa([p, betik] {
      if (p->wv) p->wv->cagir(wv2::WebView_ExecuteScript, betik, 0);
    });
  });
  betikKuruldu = true;

  p->sistemMenusuKur();
  p->tamEkranUygula(tamEkranTercihi(ayar));
  if (!p->tamEkran) ShowWindow(h, SW_MAXIMIZE);
  SetForegroundWindow(h);
  if (u.Tepside && ayar.Profil == "uygulama") p->tepsiEkle();
  p->ctrl->cagir(wv2::Controller_put_IsVisible, 1);
  p->wv->cagir(wv2::WebView_Navigate, ayar.Adres);
  gunluk("yerleşik pencere açıldı (WebView2)");

  anaDongu(m);
  temizle();
  return {};
}

void pencereKapat() {
  if (yerlesikPencere* p = aktifPencere.load()) {
    p->cikis = true;
    if (HWND h = p->hwnd.load()) PostMessageW(h, WM_CLOSE, 0, 0);
  }
  tarayiciKapat();
}

// ---- Opening addresses, browser candidates ----

namespace {
std::mutex disKilidi;
std::function<void(const std::string&)> disYerine;
}  // namespace

void disAcDegistir(std::function<void(const std::string& adres)> islev) {
  std::lock_guard<std::mutex> k(disKilidi);
  disYerine = std::move(islev);
}

void disAc(const std::string& adres) {
  std::function<void(const std::string&)> f;
  {
    std::lock_guard<std::mutex> k(disKilidi);
    f = disYerine;
  }
  if (f) return f(adres);
  const GenisMetin g = w(adres);
  if (!g.p()) return;
  ShellExecuteW(nullptr, L"open", g, nullptr, nullptr, SW_SHOWNORMAL);
}

std::string tarayiciBul() {
  static const std::pair<const char*, const char*> adaylar[] = {
      {"ProgramFiles(x86)", "Microsoft\\Edge\\Application\\msedge.exe"},
      {"ProgramFiles", "Microsoft\\Edge\\Application\\msedge.exe"},
      {"ProgramFiles", "Google\\Chrome\\Application\\chrome.exe"},
      {"ProgramFiles(x86)", "Google\\Chrome\\Application\\chrome.exe"},
      {"LOCALAPPDATA", "Google\\Chrome\\Application\\chrome.exe"},
  };
  for (const auto& [degisken, kalan] : adaylar) {
    const auto kok = ortamDegiskeni(degisken);
    if (!kok || kok->empty()) continue;
    std::string yolu = *kok;
    if (yolu.back() != '\\' && yolu.back() != '/') yolu += '\\';
    yolu += kalan;
    if (GetFileAttributesW(genis(yolu).c_str()) != INVALID_FILE_ATTRIBUTES) return yolu;
  }
  return "";
}

Hata tarayiciBaslat(const std::string& program, const std::vector<std::string>& argumanlar,
                    std::shared_ptr<Surec>& surec) {
  std::wstring satir = genis(windowsKomutSatiri(program, argumanlar));
  const std::wstring uygulama = genis(program);

  // The null device as standard input and outputs; the handle list keeps every other
  // inheritable handle of the launcher out of the browser.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE bos = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &sa, OPEN_EXISTING, 0, nullptr);
  if (bos == INVALID_HANDLE_VALUE) return sistemHatasi(GetLastError());

  SIZE_T boyut = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &boyut);
  std::vector<unsigned char> liste(boyut);
  auto* nitelik = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(liste.data());
  bool nitelikVar = InitializeProcThreadAttributeList(nitelik, 1, 0, &boyut) != 0;
  if (nitelikVar) {
    nitelikVar = UpdateProcThreadAttribute(nitelik, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &bos,
                                           sizeof bos, nullptr, nullptr) != 0;
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = nitelikVar ? sizeof si : sizeof si.StartupInfo;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = bos;
  si.StartupInfo.hStdOutput = bos;
  si.StartupInfo.hStdError = bos;
  if (nitelikVar) si.lpAttributeList = nitelik;
  PROCESS_INFORMATION pi{};
  const DWORD bayrak = CREATE_UNICODE_ENVIRONMENT | (nitelikVar ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const BOOL ok = CreateProcessW(uygulama.c_str(), satir.data(), nullptr, nullptr, TRUE, bayrak,
                                 nullptr, nullptr, &si.StartupInfo, &pi);
  const DWORD e = GetLastError();
  if (nitelikVar) DeleteProcThreadAttributeList(nitelik);
  CloseHandle(bos);
  if (!ok) return sistemHatasi(e);
  CloseHandle(pi.hThread);
  surec = windowsSureci(pi.hProcess, pi.dwProcessId);
  return {};
}

std::vector<HWND> surecinPencereleri(DWORD kimlik) {
  struct Arama {
    DWORD kimlik;
    std::vector<HWND> bulunan;
  } a{kimlik, {}};
  EnumWindows(
      [](HWND h, LPARAM veri) -> BOOL {
        auto* a = reinterpret_cast<Arama*>(veri);
        DWORD sahip = 0;
        GetWindowThreadProcessId(h, &sahip);
        if (sahip == a->kimlik && IsWindowVisible(h)) a->bulunan.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&a));
  return a.bulunan;
}
