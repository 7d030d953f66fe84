// Windows edition of the window: the system menu of the application's window, the "Hakkında"
// box and the clipboard.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>

#include <cstring>
#include <string>

#include "cekirdek/ortam.hpp"
#include "pencere/pencere_windows.hpp"
#include "platform/metin_windows.hpp"
#include "platform/platform.hpp"

void yerlesikPencere::sistemMenusuKur() {
  if (ayar.Profil != "uygulama") return;
  HMENU m = GetSystemMenu(hwnd.load(), FALSE);
  if (!m) return;
  sistemMenu = m;
  AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(m, MF_STRING, kTamEkranKomutu, w("Tam ekran\tF11"));
  AppendMenuW(m, MF_STRING, kAyarlarKomutu, w("Uygulama ayarları…\tCtrl+,"));
  AppendMenuW(m, MF_STRING, kYenileKomutu, w("Yenile\tF5"));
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
