// The common item dialog (IFileOpenDialog) for the Windows edition. It runs on a thread of
// its own with a single-threaded COM apartment, which the dialog needs and the caller's task
// may not have; its owner is the launcher's window that is shown, so it stays in front of it
// and the window waits for it.
#include <windows.h>
// after windows.h, which it needs
#include <shobjidl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pencere/dosya_secici.hpp"
#include "platform/metin_windows.hpp"
#include "pencere/pencere_windows.hpp"

namespace {

const char* const kAcikMesaji =
    "Dosya seçme penceresi zaten açık; önce onu kapatın ya da orada bir dosya seçin.";

std::mutex acikKilidi;
bool acik = false;
DWORD acikIplik = 0;                    // the chooser's thread while one is open
std::atomic<bool> kapatIstendi{false};  // dosyaSeciciKapat came before the dialog was shown

// Releases a COM interface on every way out.
template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  T** adres() { return &p; }
  T* operator->() const { return p; }
};

struct ComBaslangici {
  HRESULT hr;
  ComBaslangici()
      : hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComBaslangici() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

std::string hrMetni(HRESULT hr) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%08lX", static_cast<unsigned long>(hr));
  return s;
}

// The launcher's own window that is shown in this process, the foreground one first.
HWND sahipBul() {
  const HWND on = GetForegroundWindow();
  HWND bulunan = nullptr;
  for (HWND h : surecinPencereleri(GetCurrentProcessId())) {
    wchar_t sinif[64] = {};
    GetClassNameW(h, sinif, 64);
    if (std::wstring(sinif) != kPencereSinifi) continue;
    if (!bulunan || h == on) bulunan = h;
  }
  return bulunan;
}

// The dialog windows of the chooser's thread.
std::vector<HWND> diyalogPencereleri(DWORD iplik) {
  std::vector<HWND> liste;
  EnumThreadWindows(
      iplik,
      [](HWND h, LPARAM v) -> BOOL {
        wchar_t sinif[16] = {};
        GetClassNameW(h, sinif, 16);
        if (std::wstring(sinif) == L"#32770") reinterpret_cast<std::vector<HWND>*>(v)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&liste));
  return liste;
}

void secimCalistir(const DosyaSecimi& s, HWND sahip, DosyaSecimSonucu& r) {
  ComBaslangici com;
  if (FAILED(com.hr)) {
    r.hata = Hata("Dosya seçme penceresi açılamadı: COM başlatılamadı (" + hrMetni(com.hr) + ").");
    return;
  }
  ComPtr<IFileOpenDialog> d;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, reinterpret_cast<void**>(d.adres()));
  if (FAILED(hr) || !d.p) {
    r.hata =
        Hata("Dosya seçme penceresi açılamadı (" + hrMetni(hr) + "). Dosyanın yolunu alana yazın.");
    return;
  }
  FILEOPENDIALOGOPTIONS o = 0;
  d->GetOptions(&o);
  d->SetOptions(o | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
  const std::wstring baslik = genis(s.Baslik);
  d->SetTitle(baslik.c_str());
  d->SetOkButtonLabel(L"Aç");
  std::vector<std::wstring> adlar, desenler;
  for (const DosyaSuzgeci& f : s.Suzgecler) {
    std::wstring desen;
    for (const std::string& p : f.Desenler) {
      if (!desen.empty()) desen += L";";
      desen += genis(p == "*" ? "*.*" : p);
    }
    adlar.push_back(genis(f.Ad));
    desenler.push_back(desen);
  }
  std::vector<COMDLG_FILTERSPEC> turler;
  for (std::size_t i = 0; i < adlar.size(); ++i) {
    turler.push_back({adlar[i].c_str(), desenler[i].c_str()});
  }
  if (!turler.empty()) {
    d->SetFileTypes(static_cast<UINT>(turler.size()), turler.data());
    d->SetFileTypeIndex(1);
  }
  if (!s.Klasor.empty()) {
    ComPtr<IShellItem> k;
    const std::wstring klasor = genis(s.Klasor);
    if (SUCCEEDED(SHCreateItemFromParsingName(klasor.c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(k.adres())))) {
      d->SetFolder(k.p);
    }
  }
  if (kapatIstendi.exchange(false)) return;  // the screen went while this was being made
  hr = d->Show(sahip);
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return;
  if (FAILED(hr)) {
    r.hata =
        Hata("Dosya seçme penceresi açılamadı (" + hrMetni(hr) + "). Dosyanın yolunu alana yazın.");
    return;
  }
  ComPtr<IShellItem> secilen;
  if (FAILED(d->GetResult(secilen.adres())) || !secilen.p) return;
  PWSTR ad = nullptr;
  if (SUCCEEDED(secilen->GetDisplayName(SIGDN_FILESYSPATH, &ad)) && ad) {
    r.Secildi = true;
    r.Yol = dar(ad);
    CoTaskMemFree(ad);
  }
}

}  // namespace

DosyaSecimSonucu dosyaSec(const DosyaSecimi& secim) {
  {
    std::lock_guard<std::mutex> k(acikKilidi);
    if (acik) {
      for (HWND h : diyalogPencereleri(acikIplik)) {
        if (IsWindowVisible(h)) {
          ShowWindow(h, SW_RESTORE);
          SetForegroundWindow(h);
        }
      }
      return {Hata(kAcikMesaji), false, ""};
    }
    acik = true;
    acikIplik = 0;
    kapatIstendi = false;
  }
  const HWND sahip = sahipBul();
  DosyaSecimSonucu r;
  std::thread t([&] {
    {
      std::lock_guard<std::mutex> k(acikKilidi);
      acikIplik = GetCurrentThreadId();
    }
    secimCalistir(secim, sahip, r);
  });
  // The dialog runs its own modal loop on its thread; this task only waits for the answer.
  t.join();
  {
    std::lock_guard<std::mutex> k(acikKilidi);
    acik = false;
    acikIplik = 0;
  }
  return r;
}

void dosyaSeciciKapat() {
  DWORD iplik = 0;
  {
    std::lock_guard<std::mutex> k(acikKilidi);
    if (!acik) return;
    kapatIstendi = true;
    iplik = acikIplik;
  }
  // The dialog may still be on its way: looked for a little while, without holding the caller.
  std::thread([iplik] {
    DWORD t = iplik;
    for (int i = 0; i < 40; ++i) {
      if (t == 0) {
        std::lock_guard<std::mutex> k(acikKilidi);
        if (!acik) return;
        t = acikIplik;
      }
      if (t != 0) {
        const auto pencereler = diyalogPencereleri(t);
        for (HWND h : pencereler) PostMessageW(h, WM_CLOSE, 0, 0);
        if (!pencereler.empty()) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }).detach();
}
