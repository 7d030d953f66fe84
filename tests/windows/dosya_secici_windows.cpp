// The common item dialog of the Windows edition under Wine (its comdlg32's IFileOpenDialog):
// the test finds the dialog window as a user sees it and answers it through its own controls,
// the file name box and the Open and Cancel buttons.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "pencere/dosya_secici.hpp"
#include "platform/metin_windows.hpp"

namespace {

const char* const kBaslik = "Aktarılacak eski veritabanını seçin";

DosyaSecimi secim(const std::string& klasor = "") {
  DosyaSecimi s;
  s.Baslik = kBaslik;
  s.Suzgecler = {
      {"SQLite veritabanı (*.sqlite, *.sqlite3, *.db)", {"*.sqlite", "*.sqlite3", "*.db"}},
      {"Tüm dosyalar", {"*"}}};
  s.Klasor = klasor;
  return s;
}

// The shown dialog of this process with the chooser's title, waited for at most 20 seconds.
HWND diyalogBekle() {
  const std::wstring baslik = genis(kBaslik);
  for (int i = 0; i < 200; ++i) {
    struct Arama {
      std::wstring baslik;
      HWND bulunan = nullptr;
    } a{baslik};
    EnumWindows(
        [](HWND h, LPARAM v) -> BOOL {
          auto* a = reinterpret_cast<Arama*>(v);
          DWORD pid = 0;
          GetWindowThreadProcessId(h, &pid);
          if (pid != GetCurrentProcessId() || !IsWindowVisible(h)) return TRUE;
          wchar_t metin[256] = {};
          GetWindowTextW(h, metin, 256);
          if (a->baslik == metin) {
            a->bulunan = h;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&a));
    if (a.bulunan) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let it finish drawing
      return a.bulunan;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return nullptr;
}

// The dialog's file name box: its first visible edit control.
HWND adKutusu(HWND diyalog) {
  HWND bulunan = nullptr;
  EnumChildWindows(
      diyalog,
      [](HWND h, LPARAM v) -> BOOL {
        wchar_t sinif[32] = {};
        GetClassNameW(h, sinif, 32);
        if (_wcsicmp(sinif, L"Edit") == 0 && IsWindowVisible(h)) {
          *reinterpret_cast<HWND*>(v) = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&bulunan));
  return bulunan;
}

// Waits at most 20 seconds for the chooser's answer.
DosyaSecimSonucu cevapBekle(std::future<DosyaSecimSonucu>& f) {
  if (f.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the chooser's call did not come back";
    dosyaSeciciKapat();
    f.wait_for(std::chrono::seconds(10));
    return {Hata("zaman aşımı"), false, ""};
  }
  return f.get();
}

class DosyaSeciciWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    klasor_ = std::filesystem::temp_directory_path() /
              ("vorlek-secici-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(klasor_);
    dosya_ = klasor_ / "eski.sqlite";
    std::ofstream(dosya_, std::ios::binary) << std::string("SQLite format 3\0", 16) << "xxxxxxxx";
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(klasor_, ec);
  }
  std::string klasor() const { return dar(klasor_.wstring()); }
  std::string dosya() const { return dar(dosya_.wstring()); }

  std::filesystem::path klasor_, dosya_;
};

TEST_F(DosyaSeciciWindows, CancellingAnswersNothingChosen) {
  // Cancel and the dialog's close box alike.
  for (const auto& [ad, mesaj, wp] : std::vector<std::tuple<const char*, UINT, WPARAM>>{
           {"Cancel", WM_COMMAND, IDCANCEL}, {"close", WM_CLOSE, 0}}) {
    SCOPED_TRACE(ad);
    auto f = std::async(std::launch::async, [] { return dosyaSec(secim()); });
    HWND d = diyalogBekle();
    ASSERT_NE(d, nullptr) << "no dialog appeared";
    PostMessageW(d, mesaj, wp, 0);
    const DosyaSecimSonucu r = cevapBekle(f);
    EXPECT_FALSE(r.hata) << r.hata.metin();
    EXPECT_FALSE(r.Secildi);
    EXPECT_EQ(r.Yol, "");
  }
}

TEST_F(DosyaSeciciWindows, TheNameTypedInTheBoxComesBackAsAFullPath) {
  // Opened in the folder asked for, the file's own name is enough; the full path always is.
  for (const auto& [baslangic, yazilan] :
       std::vector<std::pair<std::string, std::string>>{{klasor(), "eski.sqlite"}, {"", dosya()}}) {
    SCOPED_TRACE(yazilan);
    auto f = std::async(std::launch::async, [b = baslangic] { return dosyaSec(secim(b)); });
    HWND d = diyalogBekle();
    ASSERT_NE(d, nullptr) << "no dialog appeared";
    HWND kutu = adKutusu(d);
    ASSERT_NE(kutu, nullptr) << "the dialog has no file name box";
    SendMessageW(kutu, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(genis(yazilan).c_str()));
    PostMessageW(d, WM_COMMAND, IDOK, 0);
    const DosyaSecimSonucu r = cevapBekle(f);
    EXPECT_FALSE(r.hata) << r.hata.metin();
    EXPECT_TRUE(r.Secildi);
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::equivalent(genis(r.Yol), dosya_, ec)) << r.Yol;
  }
}

TEST_F(DosyaSeciciWindows, OneAtATimeAndClosedWithTheScreen) {
  auto f = std::async(std::launch::async, [] { return dosyaSec(secim()); });
  HWND d = diyalogBekle();
  ASSERT_NE(d, nullptr) << "no dialog appeared";
  auto ikinci = std::async(std::launch::async, [] { return dosyaSec(secim()); });
  ASSERT_EQ(ikinci.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const DosyaSecimSonucu r2 = ikinci.get();
  ASSERT_TRUE(r2.hata);
  EXPECT_EQ(r2.hata.metin(),
            "Dosya seçme penceresi zaten açık; önce onu kapatın ya da orada bir dosya seçin.");
  EXPECT_TRUE(IsWindow(d));
  // The screen going closes the open chooser as a cancel.
  dosyaSeciciKapat();
  const DosyaSecimSonucu r = cevapBekle(f);
  EXPECT_FALSE(r.hata) << r.hata.metin();
  EXPECT_FALSE(r.Secildi);
  // And the next one opens again.
  auto ucuncu = std::async(std::launch::async, [] { return dosyaSec(secim()); });
  HWND d3 = diyalogBekle();
  ASSERT_NE(d3, nullptr);
  PostMessageW(d3, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(cevapBekle(ucuncu).Secildi);
}

// A window of the launcher's class, shown on a thread of its own with its message loop, as the
// setup screen's window is.
class SahteUygulamaPenceresi {
 public:
  SahteUygulamaPenceresi() {
    std::promise<HWND> hazir;
    auto f = hazir.get_future();
    iplik_ = std::thread([this, &hazir] {
      WNDCLASSEXW s = {};
      s.cbSize = sizeof s;
      s.lpfnWndProc = DefWindowProcW;
      s.hInstance = GetModuleHandleW(nullptr);
      s.lpszClassName = L"VorlekUygulama";
      RegisterClassExW(&s);
      HWND h = CreateWindowExW(0, L"VorlekUygulama", L"ORBENO", WS_OVERLAPPEDWINDOW, 40, 40, 900,
                               700, nullptr, nullptr, s.hInstance, nullptr);
      ShowWindow(h, SW_SHOW);
      iplikNo_ = GetCurrentThreadId();
      hazir.set_value(h);
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      DestroyWindow(h);
    });
    pencere_ = f.get();
  }
  ~SahteUygulamaPenceresi() {
    PostThreadMessageW(iplikNo_, WM_QUIT, 0, 0);
    iplik_.join();
  }
  HWND pencere() const { return pencere_; }

 private:
  std::thread iplik_;
  DWORD iplikNo_ = 0;
  HWND pencere_ = nullptr;
};

TEST_F(DosyaSeciciWindows, TheShownLauncherWindowOwnsTheChooserAndWaitsForIt) {
  SahteUygulamaPenceresi uygulama;
  ASSERT_NE(uygulama.pencere(), nullptr);
  auto f = std::async(std::launch::async, [] { return dosyaSec(secim()); });
  HWND d = diyalogBekle();
  ASSERT_NE(d, nullptr) << "no dialog appeared";
  EXPECT_EQ(GetWindow(d, GW_OWNER), uygulama.pencere());
  // Modal: the window takes no input while the chooser is open, and again after it.
  EXPECT_FALSE(IsWindowEnabled(uygulama.pencere()));
  PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(cevapBekle(f).Secildi);
  EXPECT_TRUE(IsWindowEnabled(uygulama.pencere()));
}

}  // namespace
