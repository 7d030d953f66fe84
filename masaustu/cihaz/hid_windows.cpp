// USB HID scales of the Windows edition: found with SetupDi, HidD and HidP, read with
// ReadFile on the device interface path.
#include <windows.h>
// clang-format off
#include <setupapi.h>
extern "C" {  // MinGW's HID headers declare no C linkage of their own
#include <hidsdi.h>
#include <hidpi.h>
}
// clang-format on

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "cihaz/hid.hpp"
#include "platform/metin_windows.hpp"

namespace {

constexpr USHORT kTeraziSayfasi = 0x8D;  // the scale page of the HID usage tables

// Owns a file handle.
struct tutamac {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~tutamac() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// An open scale. `Kapat` marks it closed, cancels the report read in progress and closes
// the handle only once the read has left the system, so it never meets a handle value that
// the system has handed out again.
class winHid : public hidOkuyucu {
 public:
  winHid(HANDLE h, int uzunluk) : h_(h), uzunluk_(uzunluk) {}
  ~winHid() override {
    if (h_) CloseHandle(h_);
  }

  Hata Kapat() override {
    std::unique_lock<std::mutex> k(kilit_);
    if (kapali_) return Hata();
    kapali_ = true;
    for (int i = 0; i < 4 && okuyor_; ++i) {
      CancelIoEx(h_, nullptr);
      bos_.wait_for(k, std::chrono::milliseconds(5), [this] { return !okuyor_; });
    }
    if (okuyor_) {
      sonOkuyanKapatir_ = true;  // the read closes the handle when the system lets it go
      return Hata();
    }
    const BOOL ok = CloseHandle(h_);
    const DWORD e = ok ? 0 : GetLastError();
    h_ = nullptr;
    return ok ? Hata() : sistemHatasi(e);
  }

  Hata RaporOku(std::vector<std::uint8_t>& rapor) override {
    HANDLE h;
    {
      std::lock_guard<std::mutex> k(kilit_);
      if (kapali_ || !h_) return Hata("kapalı");
      okuyor_ = true;
      h = h_;
    }
    rapor.assign(static_cast<std::size_t>(uzunluk_), 0);
    DWORD n = 0;
    const BOOL ok = ReadFile(h, rapor.data(), static_cast<DWORD>(rapor.size()), &n, nullptr);
    const DWORD e = ok ? 0 : GetLastError();
    std::lock_guard<std::mutex> k(kilit_);
    okuyor_ = false;
    if (sonOkuyanKapatir_ && h_) {
      CloseHandle(h_);
      h_ = nullptr;
    }
    bos_.notify_all();
    if (kapali_) return Hata("kapalı");
    if (!ok) return sistemHatasi(e);
    rapor.resize(n);
    return Hata();
  }

 private:
  std::mutex kilit_;
  std::condition_variable bos_;
  HANDLE h_;
  const int uzunluk_;
  bool kapali_ = false;
  bool okuyor_ = false;
  bool sonOkuyanKapatir_ = false;
};

}  // namespace

std::vector<hidAygit> hidAygitlariTara() {
  std::vector<hidAygit> liste;
  GUID sinif;
  HidD_GetHidGuid(&sinif);
  HDEVINFO kume =
      SetupDiGetClassDevsW(&sinif, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (!kume || kume == INVALID_HANDLE_VALUE) return liste;
  for (DWORD i = 0; i < 256; ++i) {
    SP_DEVICE_INTERFACE_DATA arayuz{};
    arayuz.cbSize = sizeof arayuz;  // 32
    if (!SetupDiEnumDeviceInterfaces(kume, nullptr, &sinif, i, &arayuz)) break;
    DWORD boy = 0;
    SetupDiGetDeviceInterfaceDetailW(kume, &arayuz, nullptr, 0, &boy, nullptr);
    if (boy < 8 || boy > 4096) continue;
    // 8-byte aligned storage for the detail record, whose size field is 8 on 64-bit Windows.
    std::vector<std::uint64_t> depo((boy + 7) / 8 + 1, 0);
    auto* ayrinti = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(depo.data());
    ayrinti->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(kume, &arayuz, ayrinti, boy, nullptr, nullptr)) continue;
    const std::size_t birim = (boy - 4) / sizeof(wchar_t);
    std::wstring yol(ayrinti->DevicePath, wcsnlen(ayrinti->DevicePath, birim));

    tutamac sorgu;
    sorgu.h = CreateFileW(yol.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    if (sorgu.h == INVALID_HANDLE_VALUE) continue;
    PHIDP_PREPARSED_DATA on = nullptr;
    HIDP_CAPS yetenek{};
    NTSTATUS durum = 0;
    if (HidD_GetPreparsedData(sorgu.h, &on)) {
      durum = HidP_GetCaps(on, &yetenek);
      HidD_FreePreparsedData(on);
    }
    if (durum != HIDP_STATUS_SUCCESS || yetenek.UsagePage != kTeraziSayfasi) continue;
    hidAygit a;
    a.yol = dar(yol);
    a.ad = "USB terazi";
    wchar_t urun[128] = {};
    if (HidD_GetProductString(sorgu.h, urun, sizeof urun)) {
      std::wstring u(urun, wcsnlen(urun, 128));
      if (!u.empty()) a.ad = "USB terazi — " + dar(u);
    }
    a.girdiU = yetenek.InputReportByteLength;
    HIDD_ATTRIBUTES nitelik{};
    nitelik.Size = sizeof nitelik;
    if (HidD_GetAttributes(sorgu.h, &nitelik)) {
      a.satici = nitelik.VendorID;
      a.urun = nitelik.ProductID;
    }
    liste.push_back(a);
  }
  SetupDiDestroyDeviceInfoList(kume);
  return liste;
}

Hata hidAygitAc(const hidAygit& aygit, std::shared_ptr<hidOkuyucu>& okuyucu) {
  HANDLE h = CreateFileW(genis(aygit.yol).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return sistemHatasi(GetLastError());
  okuyucu = std::make_shared<winHid>(h, aygit.girdiU >= 6 ? aygit.girdiU : 64);
  return Hata();
}
