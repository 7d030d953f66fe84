// Stands in for a running product in the setup program's tests: holds the product's
// single-instance mutex and a top-level window of the launcher's window class, like the
// launcher does, until its time is up (exit code 0) or the window is asked to close (exit
// code 7). Arguments: the product code, the lifetime in milliseconds (negative: a product that
// hangs, which ignores the request to close) and, optionally, a file it creates once the mutex
// and the window are there. With VORLEK_URUN_YERINE_VERI set (a data folder), it takes the
// setup program's requests there as the launcher does: "guncelleme.istek" is moved to
// "bildirim" beside it, and "cikis.istek" ends it (exit code 8) after it left "--kiosk" in
// "yeniden.arg".
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

bool kapatmaz = false;

LRESULT CALLBACK pencereIslemi(HWND h, UINT ileti, WPARAM w, LPARAM l) {
  if (ileti == WM_CLOSE) {
    if (kapatmaz) return 0;
    PostQuitMessage(7);
    return 0;
  }
  return DefWindowProcW(h, ileti, w, l);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE ornek, HINSTANCE, PWSTR, int) {
  int n = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!argv || n < 3) return 2;
  const std::wstring ad = L"Local\\Vorlek-" + std::wstring(argv[1]);
  const int istenen = _wtoi(argv[2]);
  kapatmaz = istenen < 0;
  const UINT sure = static_cast<UINT>(istenen < 0 ? -istenen : istenen);
  HANDLE kilit = CreateMutexW(nullptr, FALSE, ad.c_str());
  if (!kilit) return 3;

  WNDCLASSEXW sinif{};
  sinif.cbSize = sizeof sinif;
  sinif.lpfnWndProc = pencereIslemi;
  sinif.hInstance = ornek;
  sinif.lpszClassName = L"VorlekUygulama";
  RegisterClassExW(&sinif);
  HWND pencere = CreateWindowExW(0, L"VorlekUygulama", argv[1], WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                 nullptr, nullptr, ornek, nullptr);
  if (!pencere) return 4;
  SetTimer(pencere, 1, sure, nullptr);
  if (n > 3) {
    HANDLE hazir = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (hazir != INVALID_HANDLE_VALUE) CloseHandle(hazir);
  }

  wchar_t veri[1024];
  const bool istekler = GetEnvironmentVariableW(L"VORLEK_URUN_YERINE_VERI", veri, 1024) > 0;
  if (istekler) SetTimer(pencere, 2, 100, nullptr);
  const std::wstring klasor = istekler ? std::wstring(veri) + L"\\" : L"";

  MSG m;
  int sonuc = 0;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER && m.wParam == 2) {
      MoveFileExW((klasor + L"guncelleme.istek").c_str(), (klasor + L"bildirim").c_str(),
                  MOVEFILE_REPLACE_EXISTING);
      if (DeleteFileW((klasor + L"cikis.istek").c_str())) {
        HANDLE f = CreateFileW((klasor + L"yeniden.arg").c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, 0, nullptr);
        DWORD yazilan = 0;
        if (f != INVALID_HANDLE_VALUE) {
          WriteFile(f, "--kiosk\n", 8, &yazilan, nullptr);
          CloseHandle(f);
        }
        sonuc = 8;
        break;
      }
      continue;
    }
    if (m.message == WM_TIMER) break;
    DispatchMessageW(&m);
  }
  if (m.message == WM_QUIT) sonuc = static_cast<int>(m.wParam);
  DestroyWindow(pencere);
  CloseHandle(kilit);
  return sonuc;
}
