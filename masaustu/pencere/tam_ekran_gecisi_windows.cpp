// Windows edition of the window: full screen and kiosk switching of the native window.
#include <windows.h>

#include "kopru/tam_ekran.hpp"
#include "pencere/pencere_windows.hpp"

// ---- Full screen and kiosk ----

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
