// Windows edition of the window: the native Win32 window of the run, its window procedure, the
// UI-thread queue and the message pumps, and the process's windows.
#include <windows.h>

#include <vector>

#include "kopru/kopru.hpp"
#include "pencere/pencere_windows.hpp"
#include "pencere/webview2_windows.hpp"
#include "platform/platform.hpp"

namespace {

std::atomic<yerlesikPencere*> aktifPencere{nullptr};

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
        if ((wp & 0xFFF0) == kYenileKomutu) {
          // A page that failed (a server's error page, say) is loaded again.
          if (p->wv) p->wv->cagir(wv2::WebView_Reload);
          return 0;
        }
        if ((wp & 0xFFF0) == kHakkindaKomutu) {
          p->hakkindaGoster();
          return 0;
        }
        break;
      case WM_DPICHANGED: {
        // The window moved to a monitor of another scale: take the size the system suggests
        // for it (full screen covers that monitor anew); the web view follows through WM_SIZE.
        // A maximized window keeps filling its monitor on its own.
        if (p->tamEkran) {
          p->tamEkranUygula(true);
        } else if (const auto* r = reinterpret_cast<const RECT*>(lp); r && !IsZoomed(h)) {
          SetWindowPos(h, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
      }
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

}  // namespace

yerlesikPencere* aktifYerlesik() { return aktifPencere.load(); }

void aktifYerlesikAyarla(yerlesikPencere* p) { aktifPencere = p; }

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

UINT gorevCubuguMesaji() {
  static const UINT m = RegisterWindowMessageW(L"TaskbarCreated");
  return m;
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
