// The Windows embedded window under Wine and Xvfb, with the WebView2 stand-in of
// tests/windows/webview2_yedek as its loader and runtime: beside the program as
// "WebView2Loader.dll", or with VORLEK_TEST_YEDEK_BICIM=kayit as the installed runtime that the
// registry records, found without a loader. The window runs on the test's main
// thread (its UI thread) while a driver task watches it, raises the stand-in's events and
// finally closes it. Built twice: for ORBENO (no tray) and for QUENDA (lives in the tray).
#include <windows.h>
// after windows.h, which it needs
#include <objbase.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "pencere/com_windows.hpp"
#include "kopru/kopru.hpp"
#include "platform/metin_windows.hpp"
#include "cekirdek/ortam.hpp"
#include "pencere/pencere.hpp"
#include "pencere/pencere_windows.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"
#include "cekirdek/urun.hpp"
#include "pencere/webview2_windows.hpp"

namespace {

using namespace std::chrono_literals;

// Started with "--app=..." this program stands in for the browser of the fallback: it
// records its command line where VORLEK_TEST_KAYIT says and ends.
const bool tarayiciKipi = [] {
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &n);
  const bool tarayici = argv && n > 1 && wcsncmp(argv[1], L"--app=", 6) == 0;
  if (argv) LocalFree(argv);
  if (!tarayici) return false;
  if (auto kayit = ortamDegiskeni("VORLEK_TEST_KAYIT")) {
    EXPECT_FALSE(dosyaYaz(*kayit + ".tmp", dar(GetCommandLineW())));
    EXPECT_FALSE(yenidenAdlandir(*kayit + ".tmp", *kayit));
  }
  ExitProcess(0);
  return true;
}();

// Started with "--servis" (the window menu's service panel) this program stands in for the
// panel: it shows a window titled "servis-yerine", leaves a file named after its process id with
// its command line in the folder VORLEK_TEST_SERVIS names, and stays until a file "bitir"
// appears there (at most 20 s).
const bool servisKipi = [] {
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &n);
  const bool servis = argv && n > 1 && wcscmp(argv[1], L"--servis") == 0;
  if (argv) LocalFree(argv);
  if (!servis) return false;
  if (auto klasor = ortamDegiskeni("VORLEK_TEST_SERVIS")) {
    const HWND pencere =
        CreateWindowExW(0, L"STATIC", L"servis-yerine", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                        400, 300, nullptr, nullptr, nullptr, nullptr);
    const std::string kayit = yol(*klasor, std::to_string(GetCurrentProcessId()));
    if (!dosyaYaz(kayit + ".tmp", dar(GetCommandLineW()))) {
      (void)yenidenAdlandir(kayit + ".tmp", kayit);
    }
    MSG m;
    for (int i = 0; i < 400 && !dosyaVar(yol(*klasor, "bitir")); ++i) {
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      Sleep(50);
    }
    if (pencere) DestroyWindow(pencere);
  }
  ExitProcess(0);
  return true;
}();

std::vector<std::string> ayir(const std::string& satir) {
  std::vector<std::string> v;
  const std::wstring w = genis(satir);
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(w.c_str(), &n);
  for (int i = 0; argv && i < n; ++i) v.push_back(dar(argv[i]));
  if (argv) LocalFree(argv);
  return v;
}

// ---- The stand-in ----

struct Cagri {
  std::string nesne;
  int konum = 0;
  std::string arg;
};

// Whether this run finds the stand-in through the registry, as the installed runtime.
bool kayitBicimi() {
  const auto b = ortamDegiskeni("VORLEK_TEST_YEDEK_BICIM");
  return b && *b == "kayit";
}

constexpr const char* kCalismaZamaniSurumu = "120.0.2210.91";

// The EdgeUpdate keys of the stable runtime, in the 32-bit view as the launcher reads them.
std::wstring edgeAnahtari(const wchar_t* dal) {
  return std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\") + dal +
         L"\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
}
void kayitSil(HKEY kok) {
  for (const wchar_t* dal : {L"Clients", L"ClientState"}) {
    RegDeleteKeyExW(kok, edgeAnahtari(dal).c_str(), KEY_WOW64_32KEY, 0);
  }
}
void kayitYaz(HKEY kok, const wchar_t* dal, const wchar_t* ad, const std::string& deger) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(kok, edgeAnahtari(dal).c_str(), 0, nullptr, 0,
                            KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  const std::wstring g = genis(deger);
  RegSetValueExW(h, ad, 0, REG_SZ, reinterpret_cast<const BYTE*>(g.c_str()),
                 static_cast<DWORD>((g.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(h);
}
// Records `klasor` as the installed runtime of version `surum` in the scope `kok`.
void calismaZamaniKaydet(HKEY kok, const std::string& surum, const std::string& klasor) {
  kayitYaz(kok, L"Clients", L"pv", surum);
  kayitYaz(kok, L"ClientState", L"EBWebView", klasor);
}

// The stand-in, copied once into a program folder of this test process, or into the runtime
// folder of the registry shape.
struct Yedek {
  std::string klasor;
  std::string calismaZamani;  // the runtime folder of the registry shape
  HMODULE dll = nullptr;
  void(__cdecl* ayar)(const char*, long long) = nullptr;
  int(__cdecl* kayit)(char*, int) = nullptr;
  void(__cdecl* webMesaji)(const char*, const char*) = nullptr;
  void(__cdecl* yeniPencere)(const char*) = nullptr;
  void(__cdecl* kapatIstegi)() = nullptr;
  void(__cdecl* tus)(unsigned, unsigned) = nullptr;
  void(__cdecl* belge)(const char*) = nullptr;
  void(__cdecl* gezinmeBitti)(int, unsigned) = nullptr;
  void(__cdecl* surecHatasi)(unsigned) = nullptr;

  std::vector<Cagri> cagrilar() const {
    const int n = kayit(nullptr, 0);
    std::string s(static_cast<std::size_t>(n), '\0');
    kayit(s.data(), n);
    std::vector<Cagri> v;
    std::size_t bas = 0;
    while (bas < s.size()) {
      const std::size_t son = s.find('\x1e', bas);
      const std::string r = s.substr(bas, son - bas);
      bas = son + 1;
      const std::size_t a = r.find('\x1f'), b = r.find('\x1f', a + 1);
      v.push_back({r.substr(0, a), std::stoi(r.substr(a + 1, b - a - 1)), r.substr(b + 1)});
    }
    return v;
  }
  bool var(const std::string& nesne, int konum, const std::string& arg = "\x01") const {
    for (const Cagri& c : cagrilar()) {
      if (c.nesne == nesne && c.konum == konum && (arg == "\x01" || c.arg == arg)) return true;
    }
    return false;
  }
  // The scripts that the window ran in the page.
  std::vector<std::string> betikler() const {
    std::vector<std::string> v;
    for (const Cagri& c : cagrilar()) {
      if (c.nesne == "gorunum" && c.konum == 29) v.push_back(c.arg);
    }
    return v;
  }
};

template <typename F>
F islev(HMODULE m, const char* ad) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, ad)));
}

Yedek& yedek() {
  static Yedek y = [] {
    Yedek s;
    wchar_t gecici[MAX_PATH];
    GetTempPathW(MAX_PATH, gecici);
    // Wine reuses process ids: a folder of an earlier run may be there, of either shape.
    s.klasor = dar(gecici) + (kayitBicimi() ? "vorlek-yedek-kayit-" : "vorlek-yedek-") +
               std::to_string(GetCurrentProcessId());
    EXPECT_FALSE(klasorOlustur(s.klasor));
    if (kayitBicimi()) dosyaSil(yol(s.klasor, "WebView2Loader.dll"));
    s.calismaZamani = yol(yol(s.klasor, "calisma"), kCalismaZamaniSurumu);
    const std::string x64 = yol(yol(s.calismaZamani, "EBWebView"), "x64");
    EXPECT_FALSE(klasorOlustur(x64));
    const std::string hedef = kayitBicimi() ? yol(x64, "EmbeddedBrowserWebView.dll")
                                            : yol(s.klasor, "WebView2Loader.dll");
    std::filesystem::copy_file(std::filesystem::u8path(yerelYol(VORLEK_WEBVIEW2_YEDEK)),
                               std::filesystem::u8path(hedef),
                               std::filesystem::copy_options::overwrite_existing);
    s.dll = LoadLibraryW(genis(hedef).c_str());
    s.ayar = islev<decltype(s.ayar)>(s.dll, "yedekAyar");
    s.kayit = islev<decltype(s.kayit)>(s.dll, "yedekKayit");
    s.webMesaji = islev<decltype(s.webMesaji)>(s.dll, "yedekWebMesaji");
    s.belge = islev<decltype(s.belge)>(s.dll, "yedekBelge");
    s.yeniPencere = islev<decltype(s.yeniPencere)>(s.dll, "yedekYeniPencere");
    s.kapatIstegi = islev<decltype(s.kapatIstegi)>(s.dll, "yedekKapatIstegi");
    s.tus = islev<decltype(s.tus)>(s.dll, "yedekTus");
    s.gezinmeBitti = islev<decltype(s.gezinmeBitti)>(s.dll, "yedekGezinmeBitti");
    s.surecHatasi = islev<decltype(s.surecHatasi)>(s.dll, "yedekSurecHatasi");
    return s;
  }();
  return y;
}

// ---- What the shell was asked ----

struct TepsiCagrisi {
  DWORD islem;
  UINT bayrak;
  std::wstring ipucu, bilgi, baslik;
  UINT surum;
  DWORD bilgiBayrak;
};

std::mutex tepsiKilidi;
std::vector<TepsiCagrisi> tepsiCagrilari;

std::vector<TepsiCagrisi> tepsi() {
  std::lock_guard<std::mutex> k(tepsiKilidi);
  return tepsiCagrilari;
}

std::mutex disKilidi;
std::vector<std::string> disAcilanlar;

std::vector<std::string> disAcilan() {
  std::lock_guard<std::mutex> k(disKilidi);
  return disAcilanlar;
}

// Saves what the screen shows as a 24-bit BMP file.
void ekranGoruntusu(const std::string& dosya) {
  const int g = GetSystemMetrics(SM_CXSCREEN), y = GetSystemMetrics(SM_CYSCREEN);
  HDC ekran = GetDC(nullptr);
  HDC bellek = CreateCompatibleDC(ekran);
  HBITMAP resim = CreateCompatibleBitmap(ekran, g, y);
  HGDIOBJ eski = SelectObject(bellek, resim);
  BitBlt(bellek, 0, 0, g, y, ekran, 0, 0, SRCCOPY);
  SelectObject(bellek, eski);
  BITMAPINFOHEADER bi{};
  bi.biSize = sizeof bi;
  bi.biWidth = g;
  bi.biHeight = y;
  bi.biPlanes = 1;
  bi.biBitCount = 24;
  const int satir = ((g * 3 + 3) / 4) * 4;
  std::string piksel(static_cast<std::size_t>(satir) * y, '\0');
  GetDIBits(bellek, resim, 0, y, piksel.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
  DeleteObject(resim);
  DeleteDC(bellek);
  ReleaseDC(nullptr, ekran);
  BITMAPFILEHEADER bf{};
  bf.bfType = 0x4D42;
  bf.bfOffBits = sizeof bf + sizeof bi;
  bf.bfSize = bf.bfOffBits + static_cast<DWORD>(piksel.size());
  std::string veri(reinterpret_cast<const char*>(&bf), sizeof bf);
  veri.append(reinterpret_cast<const char*>(&bi), sizeof bi);
  veri += piksel;
  EXPECT_FALSE(dosyaYaz(dosya, veri, 0644));
}

// ---- The fixture ----

class YerlesikPencere : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    VeriKlasoruTesti::SetUp();
    const auto ekran = ortamDegiskeni("DISPLAY");
    if (!ekran || ekran->empty()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(yedek().dll) << "stand-in loader";
    yedek().ayar("sifirla", 0);
    // No runtime recorded but the stand-in of the registry shape; none in the loader shape.
    kayitSil(HKEY_LOCAL_MACHINE);
    kayitSil(HKEY_CURRENT_USER);
    if (kayitBicimi())
      calismaZamaniKaydet(HKEY_CURRENT_USER, kCalismaZamaniSurumu, yedek().calismaZamani);
    klasorleriAyarla(yedek().klasor, veri_.yol());
    EXPECT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
    yerlesikBeklemeSiniri(0ms);
    {
      std::lock_guard<std::mutex> k(tepsiKilidi);
      tepsiCagrilari.clear();
    }
    tepsiKabuguDegistir([](DWORD islem, const notifyIconData& v) {
      std::lock_guard<std::mutex> k(tepsiKilidi);
      tepsiCagrilari.push_back(
          {islem, v.Bayrak, v.Ipucu, v.Bilgi, v.BilgiBaslik, v.SurumVeyaSure, v.BilgiBayrak});
      return TRUE;
    });
    {
      std::lock_guard<std::mutex> k(disKilidi);
      disAcilanlar.clear();
    }
    disAcDegistir([](const std::string& adres) {
      std::lock_guard<std::mutex> k(disKilidi);
      disAcilanlar.push_back(adres);
    });
  }
  void TearDown() override {
    kayitSil(HKEY_LOCAL_MACHINE);
    kayitSil(HKEY_CURRENT_USER);
    tepsiKabuguDegistir({});
    disAcDegistir({});
    yerlesikBeklemeSiniri(0ms);
  }

  static PencereAyar ayar(const std::string& profil = "uygulama") {
    PencereAyar a;
    a.Adres = "http://127.0.0.1:47999/";
    a.Profil = profil;
    return a;
  }

  // Runs the window on this (the UI) thread while `surucu` drives it from a task of its own;
  // the window is closed afterwards in any case. Returns the run's result.
  Hata calistir(const PencereAyar& a, std::function<void()> surucu) {
    std::atomic<bool> bitti{false};
    std::thread t([&] {
      try {
        surucu();
      } catch (...) {
        ADD_FAILURE() << "driver threw";
      }
      // Close whatever opened, and again, until the run has ended (bounded).
      for (int i = 0; i < 200 && !bitti; ++i) {
        pencereKapat();
        std::this_thread::sleep_for(50ms);
      }
    });
    Hata h = yerlesikCalistir(a);
    bitti = true;
    t.join();
    return h;
  }

  // The stand-in's record of the entry the window called, and what comes before the data
  // folder in it.
  static const char* giris() { return kayitBicimi() ? "calismazamani" : "yukleyici"; }
  static std::string girisOneki() { return kayitBicimi() ? "1|0|" : "(null)|"; }
  static std::string gunlukMetni() {
    std::string icerik;
    dosyaOku(gunlukDosyasi(), icerik);
    return icerik;
  }

  static bool acildi() {
    std::string icerik;
    dosyaOku(gunlukDosyasi(), icerik);
    return icerik.find("yerleşik pencere açıldı (WebView2)") != std::string::npos;
  }
  static HWND pencere() {
    yerlesikPencere* p = aktifYerlesik();
    return p ? p->hwnd.load() : nullptr;
  }
  // Waits for the window to have opened and navigated.
  static bool acilmasiniBekle() {
    if (bekle([] { return acildi(); }, 15s)) return true;
    // What the stand-in saw, to tell where the start stopped.
    std::string s;
    for (const Cagri& c : yedek().cagrilar()) {
      s += c.nesne + " " + std::to_string(c.konum) + " " + c.arg.substr(0, 60) + "\n";
    }
    ADD_FAILURE() << "the window did not open; the stand-in saw:\n" << s;
    return false;
  }
  static LONG_PTR stil() { return GetWindowLongPtrW(pencere(), GWL_STYLE); }
  // Runs `is` on the UI thread and waits for it.
  static void uiDaBekle(std::function<void()> is) {
    std::atomic<bool> oldu{false};
    aktifYerlesik()->uiDa([&] {
      is();
      oldu = true;
    });
    ASSERT_TRUE(bekle([&] { return oldu.load(); }, 30s));
  }
  // A page message from `kaynak`.
  static void mesaj(const std::string& kaynak, const std::string& json) {
    yedek().webMesaji(kaynak.c_str(), json.c_str());
  }
  static bool betikVar(const std::string& parca) {
    for (const std::string& b : yedek().betikler()) {
      if (b.find(parca) != std::string::npos) return true;
    }
    return false;
  }
};

// ---- The COM call layer ----

// A COM object of the test's own whose every position records the words it was called with.
struct KayitNesnesi {
  void* const* vtbl;
  std::vector<kelime> son;
  unsigned konum = 0;
};

template <unsigned I>
kelime __stdcall kayitYontemi(KayitNesnesi* ben, kelime a, kelime b, kelime c) {
  ben->konum = I;
  ben->son = {a, b, c};
  return 0x80070057u | 0xABCD000000000000ull;  // E_INVALIDARG with garbage above
}

template <unsigned... I>
void* const* kayitTablosu(std::integer_sequence<unsigned, I...>) {
  static void* const t[] = {reinterpret_cast<void*>(&kayitYontemi<I>)...};
  return t;
}

TEST(ComKatmani, WordsAndResultsPassUnchanged) {
  KayitNesnesi n{kayitTablosu(std::make_integer_sequence<unsigned, 128>{}), {}, 0};
  comNesne* o = reinterpret_cast<comNesne*>(&n);
  rect r{1, 2, 3, 4};
  std::uint32_t u = 0;
  std::int64_t j = 0;
  const kelime sonuc = o->cagir(127, -1, &r, &u);
  EXPECT_EQ(n.konum, 127u);
  EXPECT_EQ(n.son[0], ~kelime{0});  // a signed -1 fills the word
  EXPECT_EQ(n.son[1], reinterpret_cast<kelime>(&r));
  EXPECT_EQ(n.son[2], reinterpret_cast<kelime>(&u));
  EXPECT_TRUE(hrHata(sonuc));
  EXPECT_EQ(sonuc & 0xFFFFFFFFu, 0x80070057u);

  o->cagir(5, std::string("aç"), &j);
  EXPECT_NE(n.son[0], 0u);
  EXPECT_EQ(n.son[1], reinterpret_cast<kelime>(&j));
  o->cagir(6, std::string("a\0b", 3));
  EXPECT_EQ(n.son[0], 0u) << "a text with a NUL goes as a null pointer";
  o->cagir(7, kelime{1}, 0);
  EXPECT_EQ(n.son[0], 1u);
  EXPECT_EQ(n.son[1], 0u);

  struct {
    kelime deger;
    bool hata;
  } const hrler[] = {{0x80070057u, true},  {0, false},
                     {1, false},           {0xFFFFFFFF00000000ull, false},
                     {0x7FFFFFFFu, false}, {0x80004005u, true}};
  for (const auto& h : hrler) EXPECT_EQ(hrHata(h.deger), h.hata) << std::hex << h.deger;
}

TEST(ComKatmani, TextCopiesSeeTheirTextDuringTheCall) {
  struct Metin {
    void* const* vtbl;
    std::wstring goruldu;
  };
  static void* const tablo[128] = {};
  struct Y {
    static kelime __stdcall oku(Metin* ben, kelime a) {
      ben->goruldu = reinterpret_cast<const wchar_t*>(a);
      return 0;
    }
  };
  void* t[128];
  std::copy(std::begin(tablo), std::end(tablo), t);
  t[3] = reinterpret_cast<void*>(&Y::oku);
  Metin m{t, {}};
  reinterpret_cast<comNesne*>(&m)->cagir(3, std::string("Çıkış ğ 😀"));
  EXPECT_EQ(m.goruldu, L"Çıkış ğ \U0001F600");
}

TEST(ComKatmani, CallbackObjectsShareOneTableAndLiveOn) {
  int cagri = 0;
  isleyici* a = yeniIsleyici([&](kelime x, kelime y) -> kelime {
    ++cagri;
    return x + y;
  });
  isleyici* b = yeniIsleyici([](kelime, kelime) -> kelime { return 0; });
  EXPECT_EQ(a->vtbl, b->vtbl);
  comNesne* o = reinterpret_cast<comNesne*>(a);
  kelime cikti = 0;
  const GUID herhangi = wv2::IID_Settings2;
  EXPECT_EQ(o->cagir(wv2::QueryInterface, reinterpret_cast<kelime>(&herhangi), &cikti), 0u);
  EXPECT_EQ(cikti, reinterpret_cast<kelime>(a));
  EXPECT_EQ(
      o->cagir(wv2::QueryInterface, reinterpret_cast<kelime>(&herhangi), kelime{0}) & 0xFFFFFFFFu,
      0u);
  for (int i = 0; i < 3; ++i) o->cagir(wv2::AddRef);
  for (int i = 0; i < 4; ++i) o->cagir(wv2::Release);
  EXPECT_EQ(o->cagir(3, kelime{40}, kelime{2}), 42u) << "released objects still run";
  EXPECT_EQ(cagri, 1);
}

TEST(ComKatmani, RuntimeStringsBecomeUtf8AndAreFreed) {
  EXPECT_EQ(comMetin(nullptr), "");
  const wchar_t kaynak[] = {L'k', 0x00FC, 0xD83D, 0xDE00, 0xD800, L'x', 0, L'y', 0};
  auto* p = static_cast<wchar_t*>(CoTaskMemAlloc(sizeof kaynak));
  std::memcpy(p, kaynak, sizeof kaynak);
  EXPECT_EQ(comMetin(p), "k\xc3\xbc\xf0\x9f\x98\x80\xef\xbf\xbdx");
  EXPECT_EQ(w(std::string("a\0b", 3)).p(), nullptr);
  EXPECT_STREQ(w("").p(), L"");
}

TEST(ComKatmani, FixedFieldsAreCutOnWholeCharacters) {
  struct {
    std::string metin;
    std::size_t birim;
    std::wstring beklenen;
  } const durumlar[] = {
      {std::string(70, 'b'), 64, std::wstring(63, L'b')},
      {std::string(200, 't'), 128, std::wstring(127, L't')},
      {"kısa", 64, L"kısa"},
      // A pair that would be cut in half is left out whole.
      {std::string(62, 'a') + "\xf0\x9f\x98\x80", 64, std::wstring(62, L'a')},
  };
  for (const auto& d : durumlar) {
    wchar_t alan[256];
    std::fill(std::begin(alan), std::end(alan), L'#');
    utf16Kopyala(alan, d.birim, d.metin);
    EXPECT_EQ(std::wstring(alan), d.beklenen) << d.metin;
  }
  wchar_t alan[8] = L"eski";
  utf16Kopyala(alan, std::string("ye\0ni", 5));
  EXPECT_EQ(std::wstring(alan), L"eski") << "a text with a NUL writes nothing";
}

// ---- Starting the window ----

TEST_F(YerlesikPencere, StartsConfiguresShowsAndNavigatesInOrder) {
  const PencereAyar a = ayar();
  HWND h = nullptr;
  bool gorunur = false, buyuk = false;
  std::wstring baslik(64, L'\0');
  Hata sonuc = calistir(a, [&] {
    ASSERT_TRUE(acilmasiniBekle());
    h = pencere();
    gorunur = IsWindowVisible(h);
    buyuk = IsZoomed(h);
    baslik.resize(GetWindowTextW(h, baslik.data(), 64));
  });
  EXPECT_FALSE(sonuc) << sonuc.metin();
  EXPECT_TRUE(gorunur);
  EXPECT_TRUE(buyuk) << "a window that is not full screen shows maximized";
  EXPECT_EQ(dar(baslik), urun().Ad);
  EXPECT_FALSE(IsWindow(h)) << "closed at the end";
  EXPECT_EQ(aktifYerlesik(), nullptr);
  EXPECT_FALSE(betikCalistir("1")) << "the script runner goes with the window";

  const std::vector<Cagri> c = yedek().cagrilar();
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c[0].nesne, giris());
  EXPECT_EQ(c[0].arg, girisOneki() + yol(veriKlasoru(), "WebView2-uygulama") +
                          "|(null)|--kiosk-printing --autoplay-policy=no-user-gesture-required "
                          "--lang=tr --disable-features=Translate,msSmartScreenProtection");
  const std::string ua = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Edg/120.0.0.0 VorlekMasaustu/" +
                         std::string(SURUM) + " (" + urun().Kod + ")";
  // The calls that matter, in the order they must come.
  const std::vector<std::tuple<std::string, int, std::string>> sira = {
      {"ortam", 3, std::to_string(reinterpret_cast<kelime>(h))},
      {"denetleyici", 25, ""},
      {"gorunum", 3, ""},
      {"ayarlar", 12, "0"},
      {"ayarlar", 10, "0"},
      {"ayarlar", 18, "1"},
      {"ayarlar", 24, "0"},
      {"ayarlar", 21, ""},
      {"ayarlar", 22, ua},
      {"gorunum", 27, kopruBetigiUret(a.Adres)},
      {"gorunum", 34, ""},
      {"gorunum", 44, ""},
      {"gorunum", 59, ""},
      {"denetleyici", 19, ""},
      {"denetleyici", 4, "1"},
      {"gorunum", 5, a.Adres},
  };
  std::size_t i = 0;
  for (const Cagri& k : c) {
    if (i < sira.size() && k.nesne == std::get<0>(sira[i]) && k.konum == std::get<1>(sira[i]) &&
        k.arg == std::get<2>(sira[i])) {
      ++i;
    }
  }
  EXPECT_EQ(i, sira.size()) << "missing or out of order from: " << std::get<0>(sira[i]) << " "
                            << std::get<1>(sira[i]);
  for (const Cagri& k : c) EXPECT_NE(k.arg, "tablo-disi") << k.nesne << " " << k.konum;
  EXPECT_TRUE(yedek().var("denetleyici", 24)) << "the controller is closed with the window";
}

TEST_F(YerlesikPencere, OlderRuntimesAndMissingSettingsAreSkipped) {
  struct {
    const char* ayar;
    bool ayarCagrisi, ua, hizlandirici;
  } const durumlar[] = {
      {"eski_ayarlar", true, false, false},
      {"ua_hata", true, false, true},
      {"ayarlar_bos", false, false, false},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ayar);
    yedek().ayar("sifirla", 0);
    yedek().ayar(d.ayar, 1);
    Hata sonuc = calistir(ayar(), [] { ASSERT_TRUE(acilmasiniBekle()); });
    EXPECT_FALSE(sonuc);
    EXPECT_EQ(yedek().var("ayarlar", 12, "0"), d.ayarCagrisi);
    EXPECT_EQ(yedek().var("ayarlar", 22), d.ua);
    EXPECT_EQ(yedek().var("ayarlar", 24, "0"), d.hizlandirici);
    EXPECT_FALSE(yedek().var("ayarlar", 21, "tablo-disi"));
    EXPECT_FALSE(yedek().var("ayarlar", 24, "tablo-disi"));
    EXPECT_TRUE(yedek().var("gorunum", 27)) << "the rest of the set-up runs";
    EXPECT_TRUE(yedek().var("gorunum", 5, ayar().Adres));
    dosyaSil(gunlukDosyasi());
  }
}

TEST_F(YerlesikPencere, EveryFailedStartFallsBackCleanly) {
  int tarayici = 0;
  pencereIslevleriniDegistir({}, [&](const PencereAyar&) {
    ++tarayici;
    return Hata();
  });
  struct {
    const char* ad;
    long long asama;
    bool tamamlamaYok;
    const char* gunluk;  // the step the log names
  } const durumlar[] = {
      {"the loader call fails", 1, false, "ortam istenemedi (0x80070002)"},
      {"the environment completes with a failure", 2, false, "ortam tamamlanamadı (0x80004005)"},
      {"no environment", 3, false, "ortam verilmedi (0x00000000)"},
      {"the controller call fails", 4, false, "denetleyici istenemedi (0x80004005)"},
      {"the controller completes with a failure", 5, false,
       "denetleyici tamamlanamadı (0x80004005)"},
      {"no controller", 6, false, "denetleyici verilmedi"},
      {"no web view", 7, false, "web görünümü verilmedi"},
      {"the runtime never completes", 0, true, "çalışma zamanı yanıt vermedi (400 ms)"},
  };
  yerlesikBeklemeSiniri(400ms);
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    yedek().ayar("sifirla", 0);
    yedek().ayar("asama_hata", d.asama);
    yedek().ayar("tamamlama_yok", d.tamamlamaYok ? 1 : 0);
    tarayici = 0;
    const auto bas = std::chrono::steady_clock::now();
    Hata sonuc = uygulamaPenceresi(ayar());
    const auto sure = std::chrono::steady_clock::now() - bas;
    EXPECT_FALSE(sonuc);
    EXPECT_EQ(tarayici, 1) << "the browser window opens";
    EXPECT_EQ(aktifYerlesik(), nullptr);
    EXPECT_EQ(FindWindowW(L"VorlekUygulama", nullptr), nullptr) << "the window is destroyed";
    EXPECT_FALSE(dosyaVar(yol(veriKlasoru(), "yerlesik.calisiyor")));
    EXPECT_FALSE(dosyaVar(yol(veriKlasoru(), "yerlesik.cokme")));
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "no quit left";
    if (d.tamamlamaYok) EXPECT_GE(sure, 400ms);
    EXPECT_LT(sure, 10s);
    EXPECT_FALSE(yedek().var("gorunum", 5)) << "nothing was navigated";
    const std::string g = gunlukMetni();
    EXPECT_NE(g.find(std::string("yerleşik pencere başlatılamadı: ") + d.gunluk), std::string::npos)
        << g;
    EXPECT_EQ(g.find("yerleşik pencere açıldı"), std::string::npos) << g;
    if (d.asama != 0) dosyaSil(gunlukDosyasi());
  }
  std::string gunlukMetni;
  dosyaOku(gunlukDosyasi(), gunlukMetni);
  EXPECT_NE(gunlukMetni.find("yerleşik pencere açılamadı, Edge uygulama kipine geçiliyor"),
            std::string::npos);
  pencereIslevleriniDegistir({}, {});

  // The next window on this thread runs normally.
  yedek().ayar("sifirla", 0);
  EXPECT_FALSE(calistir(ayar(), [] { ASSERT_TRUE(acilmasiniBekle()); }));
}

TEST_F(YerlesikPencere, AnEnvironmentAskedForAheadIsTakenOver) {
  auto yukleyiciCagrilari = [] {
    std::vector<std::string> v;
    for (const Cagri& c : yedek().cagrilar()) {
      if (c.nesne == giris()) v.push_back(c.arg.substr(0, c.arg.find("|(null)|")));
    }
    return v;
  };
  const std::string uygulama = girisOneki() + yol(veriKlasoru(), "WebView2-uygulama");
  const std::string sihirbaz = girisOneki() + yol(veriKlasoru(), "WebView2-sihirbaz");
  struct {
    const char* ad;
    const char* profil;
    long long gecikme, bekleme;  // the runtime's time to the environment; the caller's wait
    long long asama;
    bool acilir;
    std::vector<std::string> yukleyici;
  } const durumlar[] = {
      {"ready before the window", "uygulama", 200, 400, 0, true, {uygulama}},
      {"still starting when the window opens", "uygulama", 600, 0, 0, true, {uygulama}},
      {"made for the other profile", "sihirbaz", 0, 200, 0, true, {sihirbaz, uygulama}},
      {"its completion failed", "uygulama", 0, 200, 2, false, {uygulama}},
      {"the loader refused it", "uygulama", 0, 0, 1, false, {uygulama}},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    yedek().ayar("sifirla", 0);
    yedek().ayar("ortam_gecikme_ms", d.gecikme);
    yedek().ayar("asama_hata", d.asama);
    pencereHazirla(d.profil);
    Sleep(static_cast<DWORD>(d.bekleme));  // the local server starts; nothing pumps meanwhile
    Hata sonuc = calistir(ayar(), [&] {
      if (d.acilir) EXPECT_TRUE(acilmasiniBekle());
    });
    EXPECT_EQ((sonuc && sonuc.kod() == kHataBilesenYok), !d.acilir);
    EXPECT_EQ(yedek().var("gorunum", 5, ayar().Adres), d.acilir);
    EXPECT_EQ(yukleyiciCagrilari(), d.yukleyici);
    EXPECT_FALSE(yedek().var("ortam", 3, "serbest"))
        << "the environment was used after the runtime released it";
    EXPECT_FALSE(yedek().var("ortam", 1, "serbest"));
    EXPECT_EQ(FindWindowW(L"VorlekUygulama", nullptr), nullptr);
    dosyaSil(gunlukDosyasi());
  }
}

TEST_F(YerlesikPencere, WithoutTheLoaderNothingStarts) {
  kayitSil(HKEY_CURRENT_USER);  // and no runtime installed
  GeciciOrtam ek("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", std::nullopt);
  klasorleriAyarla(program_.yol(), veri_.yol());
  const auto bas = std::chrono::steady_clock::now();
  Hata sonuc = yerlesikCalistir(ayar());
  EXPECT_TRUE((sonuc && sonuc.kod() == kHataBilesenYok));
  // At once, not after the runtime's 25 s wait, however slow the machine.
  EXPECT_LT(std::chrono::steady_clock::now() - bas, 10s);
  EXPECT_EQ(FindWindowW(L"VorlekUygulama", nullptr), nullptr);
  EXPECT_FALSE(ortamDegiskeni("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"));
  EXPECT_EQ(aktifYerlesik(), nullptr);
  EXPECT_NE(gunlukMetni().find("WebView2 çalışma zamanı bulunamadı (makine: sürüm kaydı yok; "
                               "kullanıcı: sürüm kaydı yok)"),
            std::string::npos)
      << gunlukMetni();
}

// Installs of the runtime as shops have them, found without a loader: each broken one ends in
// the browser window with the step that failed in the log, a good one in either scope opens.
TEST_F(YerlesikPencere, TheInstalledRuntimeIsFoundThroughTheRegistry) {
  if (!kayitBicimi()) GTEST_SKIP() << "the stand-in is the loader in this run";
  int tarayici = 0;
  pencereIslevleriniDegistir({}, [&](const PencereAyar&) {
    ++tarayici;
    return Hata();
  });
  const std::string iyi = yedek().calismaZamani;
  const std::string kok = yol(yedek().klasor, "bozuk");
  const std::string eksik = yol(kok, "eksik");        // never made
  const std::string bos = yol(kok, "bos");            // a folder without the library
  const std::string metin = yol(kok, "metin");        // a library that is not one
  const std::string girissiz = yol(kok, "girissiz");  // a library of another program
  ASSERT_FALSE(klasorOlustur(bos));
  for (const std::string& k : {metin, girissiz}) {
    ASSERT_FALSE(klasorOlustur(yol(yol(k, "EBWebView"), "x64")));
  }
  const std::string metinDll =
      yol(yol(yol(metin, "EBWebView"), "x64"), "EmbeddedBrowserWebView.dll");
  ASSERT_FALSE(dosyaYaz(metinDll, "bu bir kitaplık değil"));
  std::filesystem::copy_file(std::filesystem::u8path(yerelYol(VORLEK_BOS_KITAPLIK)),
                             std::filesystem::u8path(yol(yol(yol(girissiz, "EBWebView"), "x64"),
                                                         "EmbeddedBrowserWebView.dll")),
                             std::filesystem::copy_options::overwrite_existing);

  struct Kayit {
    HKEY kok;
    const char* surum;   // null: no Clients key
    const char* klasor;  // null: no EBWebView value
  };
  struct {
    const char* ad;
    std::vector<Kayit> kayitlar;
    long long asama;
    bool acilir;
    std::string gunluk;
  } const durumlar[] = {
      {"no runtime recorded",
       {},
       0,
       false,
       "WebView2 çalışma zamanı bulunamadı (makine: sürüm kaydı yok; kullanıcı: sürüm kaydı yok)"},
      {"version 0.0.0.0",
       {{HKEY_CURRENT_USER, "0.0.0.0", "iyi"}},
       0,
       false,
       "kullanıcı: sürüm kaydı boş (0.0.0.0))"},
      {"an empty version",
       {{HKEY_CURRENT_USER, "", "iyi"}},
       0,
       false,
       "kullanıcı: sürüm kaydı boş ())"},
      {"no folder recorded",
       {{HKEY_CURRENT_USER, kCalismaZamaniSurumu, nullptr}},
       0,
       false,
       "kullanıcı: klasör kaydı yok)"},
      {"the folder is gone",
       {{HKEY_CURRENT_USER, kCalismaZamaniSurumu, "eksik"}},
       0,
       false,
       "kullanıcı: klasör yok: " + eksik + ")"},
      {"no library in it",
       {{HKEY_CURRENT_USER, kCalismaZamaniSurumu, "bos"}},
       0,
       false,
       "kullanıcı: kitaplık yok: " +
           yol(yol(yol(bos, "EBWebView"), "x64"), "EmbeddedBrowserWebView.dll")},
      {"a library that does not load",
       {{HKEY_CURRENT_USER, kCalismaZamaniSurumu, "metin"}},
       0,
       false,
       "kullanıcı: kitaplık yüklenemedi: " + metinDll},
      {"a library without the entry",
       {{HKEY_CURRENT_USER, kCalismaZamaniSurumu, "girissiz"}},
       0,
       false,
       "kullanıcı: giriş noktası yok: CreateWebViewEnvironmentWithOptionsInternal)"},
      {"the runtime refuses the call",
       {{HKEY_CURRENT_USER, kCalismaZamaniSurumu, "iyi"}},
       1,
       false,
       "yerleşik pencere başlatılamadı: ortam istenemedi (0x80070002)"},
      {"the creation fails in its completion",
       {{HKEY_CURRENT_USER, kCalismaZamaniSurumu, "iyi"}},
       2,
       false,
       "yerleşik pencere başlatılamadı: ortam tamamlanamadı (0x80004005)"},
      {"per machine",
       {{HKEY_LOCAL_MACHINE, kCalismaZamaniSurumu, "iyi"}},
       0,
       true,
       "yerleşik pencere açıldı (WebView2)"},
      {"a broken per-machine record, a good per-user one",
       {{HKEY_LOCAL_MACHINE, kCalismaZamaniSurumu, "eksik"},
        {HKEY_CURRENT_USER, kCalismaZamaniSurumu, "iyi"}},
       0,
       true,
       "yerleşik pencere açıldı (WebView2)"},
  };
  auto klasorYolu = [&](const std::string& ad) {
    return ad == "iyi"     ? iyi
           : ad == "eksik" ? eksik
           : ad == "bos"   ? bos
           : ad == "metin" ? metin
                           : girissiz;
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    kayitSil(HKEY_LOCAL_MACHINE);
    kayitSil(HKEY_CURRENT_USER);
    for (const Kayit& k : d.kayitlar) {
      if (k.surum) kayitYaz(k.kok, L"Clients", L"pv", k.surum);
      if (k.klasor) kayitYaz(k.kok, L"ClientState", L"EBWebView", klasorYolu(k.klasor));
    }
    yedek().ayar("sifirla", 0);
    yedek().ayar("asama_hata", d.asama);
    dosyaSil(gunlukDosyasi());
    tarayici = 0;
    std::thread kapatici;
    if (d.acilir) {
      kapatici = std::thread([] {
        if (acilmasiniBekle()) pencereKapat();
      });
    }
    Hata sonuc = uygulamaPenceresi(ayar());
    if (kapatici.joinable()) kapatici.join();
    EXPECT_FALSE(sonuc) << sonuc.metin();
    EXPECT_EQ(tarayici, d.acilir ? 0 : 1) << "the browser window opens only for a broken install";
    const std::string g = gunlukMetni();
    EXPECT_NE(g.find(d.gunluk), std::string::npos) << g;
    EXPECT_EQ(g.find("Edge uygulama kipine geçiliyor") != std::string::npos, !d.acilir) << g;
    EXPECT_EQ(FindWindowW(L"VorlekUygulama", nullptr), nullptr);
  }
  pencereIslevleriniDegistir({}, {});
}

TEST_F(YerlesikPencere, ACloseWhileTheRuntimeStartsEndsTheRun) {
  yedek().ayar("tamamlama_yok", 1);
  yerlesikBeklemeSiniri(20s);
  const auto bas = std::chrono::steady_clock::now();
  Hata sonuc = calistir(ayar(), [] {
    ASSERT_TRUE(bekle([] { return pencere() != nullptr; }, 30s));
    pencereKapat();
  });
  EXPECT_FALSE(sonuc);
  EXPECT_LT(std::chrono::steady_clock::now() - bas, 10s) << "no wait for the limit";
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(YerlesikPencere, SizesOfTheRestoredWindow) {
  struct {
    int genislik, yukseklik, beklenenG, beklenenY;
  } const durumlar[] = {{1100, 760, 1100, 760}, {0, 500, 1366, 820}};
  for (const auto& d : durumlar) {
    PencereAyar a = ayar("sihirbaz");
    a.Genislik = d.genislik;
    a.Yukseklik = d.yukseklik;
    WINDOWPLACEMENT yer{};
    yer.length = sizeof yer;
    EXPECT_FALSE(calistir(a, [&] {
      ASSERT_TRUE(acilmasiniBekle());
      GetWindowPlacement(pencere(), &yer);
    }));
    EXPECT_EQ(yer.rcNormalPosition.right - yer.rcNormalPosition.left, d.beklenenG);
    EXPECT_EQ(yer.rcNormalPosition.bottom - yer.rcNormalPosition.top, d.beklenenY);
    dosyaSil(gunlukDosyasi());
  }
}

// ---- Page messages, new windows, the page's close ----

TEST_F(YerlesikPencere, OnlyTheApplicationsPagesGetReplies) {
  const PencereAyar a = ayar();
  EXPECT_FALSE(calistir(a, [&] {
    ASSERT_TRUE(acilmasiniBekle());
    mesaj("https://baska.example/", R"({"t":"surum","n":5})");
    mesaj("http://127.0.0.1:47999/satis?x=1", R"({"t":"surum","n":3})");
    ASSERT_TRUE(bekle([] { return betikVar(R"("n":3)"); }, 30s));
    mesaj("http://127.0.0.1:47999/", R"({"t":"dis","url":"https://vorlek.example/yardim","n":6})");
    ASSERT_TRUE(bekle([] { return betikVar(R"("n":6)"); }, 30s));
    std::this_thread::sleep_for(300ms);
  }));
  bool yanit = false;
  for (const std::string& b : yedek().betikler()) {
    if (b.find(R"("n":3)") == std::string::npos) continue;
    yanit = true;
    EXPECT_EQ(b.rfind("window.__vorlekAl && window.__vorlekAl(", 0), 0u) << b;
    EXPECT_NE(b.find(R"("surum":"3.2.0")"), std::string::npos) << b;
  }
  EXPECT_TRUE(yanit);
  EXPECT_FALSE(betikVar(R"("n":5)")) << "another site's message gets no reply";
  EXPECT_EQ(disAcilan(), std::vector<std::string>{"https://vorlek.example/yardim"});
}

// The bridge's sender decision in the window's view: only the product's own site is answered
// (another loopback port, another name for the machine, another host, about:blank and data:
// are other sites), and a reply reaches the page only while the view still shows that site.
TEST_F(YerlesikPencere, TheBridgeAnswersOnlyTheProductsOwnSite) {
  struct {
    const char* kaynak;
    bool yanit;
  } const durumlar[] = {
      {"http://127.0.0.1:47999/satis?x=1", true}, {"http://127.0.0.1:48000/ayar.php", false},
      {"http://localhost:47999/", false},         {"https://127.0.0.1:47999/", false},
      {"https://baska.example/", false},          {"about:blank", false},
      {"data:text/html,<p>x</p>", false},         {"", false},
  };
  const PencereAyar a = ayar();
  EXPECT_FALSE(calistir(a, [&] {
    ASSERT_TRUE(acilmasiniBekle());
    int n = 10;
    std::optional<bool> ayarli;  // what the state file holds: only the own page writes it
    for (const auto& d : durumlar) {
      SCOPED_TRACE(d.kaynak);
      const std::string no = std::to_string(++n);
      mesaj(d.kaynak, std::string(R"({"t":"ayar.yaz","tamEkranBaslat":)") +
                          (d.yanit ? "false" : "true") + R"(,"n":)" + no + "}");
      if (d.yanit) ayarli = false;
      mesaj(d.kaynak, R"({"t":"surum","n":)" + std::to_string(n + 100) + "}");
      // The own page's call after it: once its reply is there, the other has had its turn.
      mesaj(a.Adres, R"({"t":"surum","n":)" + std::to_string(n + 200) + "}");
      ASSERT_TRUE(bekle([&] { return betikVar(R"("n":)" + std::to_string(n + 200) + ","); }, 30s));
      std::this_thread::sleep_for(100ms);
      EXPECT_EQ(betikVar(R"("n":)" + std::to_string(n + 100) + ","), d.yanit);
      EXPECT_EQ(durumOku().TamEkrBaslat, ayarli);
    }
    // The page has gone to another site's page meanwhile: the reply to its own call is dropped;
    // back on the product's page, replies reach it again.
    yedek().belge("http://127.0.0.1:48000/");
    mesaj(a.Adres, R"({"t":"surum","n":401})");
    std::this_thread::sleep_for(300ms);
    uiDaBekle([] {});
    EXPECT_FALSE(betikVar(R"("n":401,)"));
    yedek().belge("http://127.0.0.1:47999/kasa");
    mesaj(a.Adres, R"({"t":"surum","n":402})");
    EXPECT_TRUE(bekle([] { return betikVar(R"("n":402,)"); }, 30s));
  }));
  EXPECT_NE(kopruBetigiUret(a.Adres).find(R"(var siteler = ["http://127.0.0.1:47999"];)"),
            std::string::npos);
}

TEST_F(YerlesikPencere, NewWindowsOfOtherSitesGoToTheSystem) {
  struct {
    const char* adres;
    bool isaretli;  // handled by the launcher (put_Handled TRUE)
    bool dis;       // handed to the system's program
  } const durumlar[] = {
      {"https://baska.example/haber", true, true},
      {"mailto:destek@vorlek.example", true, true},
      {"http://127.0.0.1:47999/fis/12", false, false},
      {"about:blank", false, false},
      {"", false, false},
      {"file:///C:/Windows/win.ini", true, false},
      {"blob:http://127.0.0.1:47999/6c1f0d2e-fis", false, false},
      {"data:application/pdf;base64,JVBERi0=", false, false},
      {"about:srcdoc", false, false},
      {"tel:+902125550000", true, true},
      {"javascript:alert(1)", true, false},
  };
  EXPECT_FALSE(calistir(ayar(), [&] {
    ASSERT_TRUE(acilmasiniBekle());
    for (const auto& d : durumlar) {
      SCOPED_TRACE(d.adres);
      yedek().ayar("sifirla", 0);
      {
        std::lock_guard<std::mutex> k(disKilidi);
        disAcilanlar.clear();
      }
      yedek().yeniPencere(d.adres);
      ASSERT_TRUE(bekle([] { return yedek().var("yenipencere", 3); }, 30s));
      uiDaBekle([] {});
      EXPECT_EQ(yedek().var("yenipencere", 6, "1"), d.isaretli);
      EXPECT_EQ(disAcilan().size(), d.dis ? 1u : 0u);
    }
  }));
}

TEST_F(YerlesikPencere, ThePagesCloseEndsTheWindowEvenInTheTray) {
  bool kapandi = false;
  EXPECT_FALSE(calistir(ayar(), [&] {
    ASSERT_TRUE(acilmasiniBekle());
    yedek().kapatIstegi();
    kapandi = bekle([] { return aktifYerlesik() == nullptr; }, 10s);
  }));
  EXPECT_TRUE(kapandi);
}

// ---- Recovery ----

// The pages that the window showed in place of the application's (NavigateToString).
std::vector<std::string> durumSayfalari() {
  std::vector<std::string> v;
  for (const Cagri& c : yedek().cagrilar()) {
    if (c.nesne == "gorunum" && c.konum == 6) v.push_back(c.arg);
  }
  return v;
}

TEST_F(YerlesikPencere, AFailedPageShowsTheTurkishPageThatRetriesAndACrashedOneReloads) {
  const std::string yeniden = "content=\"10;url=http://127.0.0.1:47999/\"";
  EXPECT_FALSE(calistir(ayar(), [&] {
    ASSERT_TRUE(acilmasiniBekle());
    EXPECT_TRUE(yedek().var("ayarlar", 20, "0")) << "no English error page of the runtime";
    struct {
      const char* ad;
      int basarili;
      unsigned durum;  // COREWEBVIEW2_WEB_ERROR_STATUS
      bool sayfa;
    } const gezinmeler[] = {
        {"a page that loaded", 1, 0, false},
        {"a load stopped for another", 0, 14, false},
        {"the server cannot be reached", 0, 12, true},
        {"the name does not resolve", 0, 13, true},
    };
    for (const auto& d : gezinmeler) {
      SCOPED_TRACE(d.ad);
      yedek().ayar("sifirla", 0);
      yedek().gezinmeBitti(d.basarili, d.durum);
      ASSERT_TRUE(bekle([] { return yedek().var("gezinme", 3); }, 30s));
      uiDaBekle([] {});
      const std::vector<std::string> sayfalar = durumSayfalari();
      ASSERT_EQ(sayfalar.size(), d.sayfa ? 1u : 0u);
      if (d.sayfa) {
        EXPECT_NE(sayfalar[0].find("<h1>Sayfa açılamadı</h1>"), std::string::npos);
        EXPECT_NE(sayfalar[0].find(yeniden), std::string::npos) << "it tries again by itself";
      }
    }

    // The page's process ends four times in a minute: three reloads, then a page that says so.
    // A frame's process that ends leaves the page.
    yedek().ayar("sifirla", 0);
    yedek().surecHatasi(3);
    for (int i = 0; i < 4; ++i) yedek().surecHatasi(1);
    ASSERT_TRUE(bekle(
        [] {
          int n = 0;
          for (const Cagri& c : yedek().cagrilar()) n += c.nesne == "surechatasi" && c.konum == 3;
          return n == 5;
        },
        5s));
    uiDaBekle([] {});
    int yenileme = 0;
    for (const Cagri& c : yedek().cagrilar()) yenileme += c.nesne == "gorunum" && c.konum == 31;
    EXPECT_EQ(yenileme, 3);
    const std::vector<std::string> sayfalar = durumSayfalari();
    ASSERT_EQ(sayfalar.size(), 1u);
    EXPECT_NE(sayfalar[0].find("<h1>Sayfa kapandı</h1>"), std::string::npos);
  }));
  EXPECT_NE(gunlukMetni().find("sayfa açılamadı: http://127.0.0.1:47999/ (hata 12)"),
            std::string::npos);

  // A navigation that the runtime refuses is said in the log, and the page shows instead.
  dosyaSil(gunlukDosyasi());
  yedek().ayar("sifirla", 0);
  yedek().ayar("gezinme_hata", 1);
  EXPECT_FALSE(
      calistir(ayar(), [] { EXPECT_TRUE(bekle([] { return !durumSayfalari().empty(); }, 15s)); }));
  const std::string g = gunlukMetni();
  EXPECT_NE(g.find("yerleşik pencere adresi açamadı (0x80070057): http://127.0.0.1:47999/"),
            std::string::npos)
      << g;
  EXPECT_EQ(g.find("yerleşik pencere açıldı"), std::string::npos) << g;
}

// ---- The UI-thread queue ----

TEST_F(YerlesikPencere, QueuedWorkRunsOnceEachInOrder) {
  std::vector<std::pair<int, int>> sira;
  DWORD uiParcacigi = GetCurrentThreadId(), yanlis = 0;
  EXPECT_FALSE(calistir(ayar(), [&] {
    ASSERT_TRUE(acilmasiniBekle());
    yerlesikPencere* p = aktifYerlesik();
    auto gorev = [&](int kim) {
      for (int i = 0; i < 100; ++i) {
        p->uiDa([&, kim, i] {
          if (GetCurrentThreadId() != uiParcacigi) yanlis = GetCurrentThreadId();
          sira.emplace_back(kim, i);
        });
      }
    };
    std::thread a(gorev, 1), b(gorev, 2);
    a.join();
    b.join();
    uiDaBekle([] {});
  }));
  EXPECT_EQ(yanlis, 0u) << "work runs on the UI thread";
  ASSERT_EQ(sira.size(), 200u);
  int sonraki[3] = {0, 0, 0};
  for (const auto& [kim, i] : sira) {
    EXPECT_EQ(i, sonraki[kim]) << "task " << kim;
    sonraki[kim] = i + 1;
  }
}

// ---- Full screen, kiosk and the system menu ----

TEST_F(YerlesikPencere, F11SwitchesBetweenFullScreenAndMaximized) {
  EXPECT_FALSE(calistir(ayar(), [&] {
    ASSERT_TRUE(acilmasiniBekle());
    const HWND h = pencere();
    EXPECT_TRUE(stil() & WS_CAPTION);
    // F11 inside the web view.
    yedek().tus(0, VK_F11);
    ASSERT_TRUE(bekle([] { return (stil() & WS_POPUP) != 0; }, 30s));
    EXPECT_TRUE(yedek().var("tus", 8, "1")) << "the key is marked handled";
    RECT r{};
    GetWindowRect(h, &r);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi);
    EXPECT_EQ(r.left, mi.rcMonitor.left);
    EXPECT_EQ(r.top, mi.rcMonitor.top);
    EXPECT_EQ(r.right, mi.rcMonitor.right);
    EXPECT_EQ(r.bottom, mi.rcMonitor.bottom);
    EXPECT_TRUE(GetMenuState(GetSystemMenu(h, FALSE), kTamEkranKomutu, MF_BYCOMMAND) & MF_CHECKED);
    ASSERT_TRUE(
        bekle([] { return betikVar(R"("olay":"tamekran")") && betikVar(R"("v":true)"); }, 30s));

    // F11 on the native window, and the key's release in the web view, which is left alone.
    EXPECT_EQ(SendMessageW(h, WM_KEYDOWN, VK_F11, 0), 0);
    EXPECT_TRUE(stil() & WS_CAPTION);
    EXPECT_FALSE(stil() & WS_POPUP);
    EXPECT_TRUE(IsZoomed(h));
    yedek().ayar("sifirla", 0);
    yedek().tus(1, VK_F11);
    yedek().tus(0, VK_F5);
    ASSERT_TRUE(bekle([] { return yedek().cagrilar().size() >= 6; }, 30s));
    uiDaBekle([] {});
    EXPECT_FALSE(yedek().var("tus", 8));
    EXPECT_FALSE(stil() & WS_POPUP);

    // The system menu's item toggles as well; its settings item asks the page.
    EXPECT_EQ(SendMessageW(h, WM_SYSCOMMAND, kTamEkranKomutu, 0), 0);
    EXPECT_TRUE(stil() & WS_POPUP);
    SendMessageW(h, WM_SYSCOMMAND, kTamEkranKomutu, 0);
    EXPECT_FALSE(stil() & WS_POPUP);
    EXPECT_EQ(SendMessageW(h, WM_SYSCOMMAND, kAyarlarKomutu, 0), 0);
    ASSERT_TRUE(bekle([] { return betikVar(R"({"olay":"ayarlar"})"); }, 30s));
    // The page's own request, and the state that "ayar.oku" answers.
    mesaj("http://127.0.0.1:47999/", R"({"t":"pencere.tamekran","n":8})");
    ASSERT_TRUE(bekle([] { return (stil() & WS_POPUP) != 0; }, 30s));
    mesaj("http://127.0.0.1:47999/", R"({"t":"ayar.oku","n":9})");
    ASSERT_TRUE(bekle([] { return betikVar(R"("n":9)"); }, 30s));
    for (const std::string& b : yedek().betikler()) {
      if (b.find(R"("n":9)") != std::string::npos) {
        EXPECT_NE(b.find(R"("tamEkran":true)"), std::string::npos) << b;
        EXPECT_NE(b.find(R"("kiosk":false)"), std::string::npos) << b;
      }
    }
  }));
}

TEST_F(YerlesikPencere, KioskStaysFullScreen) {
  PencereAyar a = ayar();
  a.Kiosk = true;
  EXPECT_FALSE(calistir(a, [&] {
    ASSERT_TRUE(acilmasiniBekle());
    const HWND h = pencere();
    EXPECT_TRUE(stil() & WS_POPUP);
    EXPECT_EQ(SendMessageW(h, WM_KEYDOWN, VK_F11, 0), 0) << "swallowed";
    SendMessageW(h, WM_SYSCOMMAND, kTamEkranKomutu, 0);
    yedek().tus(0, VK_F11);
    mesaj("http://127.0.0.1:47999/", R"({"t":"pencere.tamekran","n":2})");
    ASSERT_TRUE(bekle([] { return betikVar(R"("n":2)"); }, 30s));
    uiDaBekle([] {});
    EXPECT_TRUE(stil() & WS_POPUP);
    const HMENU m = GetSystemMenu(h, FALSE);
    EXPECT_TRUE(GetMenuState(m, kTamEkranKomutu, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(m, kAyarlarKomutu, MF_BYCOMMAND) & MF_GRAYED);
    // The user's close (Alt+F4) is refused: the window stays, with a hint for the shop owner.
    PostMessageW(h, WM_CLOSE, 0, 0);
    uiDaBekle([] {});
    EXPECT_TRUE(IsWindow(h));
    EXPECT_NE(aktifYerlesik(), nullptr);
  }));
  bool ipucu = false;
  for (const TepsiCagrisi& c : tepsi()) {
    if (c.islem == NIM_MODIFY && c.bayrak == NIF_INFO) {
      ipucu = ipucu || (dar(c.baslik) == urun().Ad && dar(c.bilgi) == kioskKapatmaIpucu());
    }
  }
  EXPECT_TRUE(ipucu);
}

TEST_F(YerlesikPencere, SystemMenuItemsOnlyForTheApplication) {
  for (const char* profil : {"uygulama", "sihirbaz"}) {
    SCOPED_TRACE(profil);
    const bool uygulama = std::string(profil) == "uygulama";
    std::vector<std::wstring> ogeler;
    UINT durum = 0, servisDurum = 0;
    EXPECT_FALSE(calistir(ayar(profil), [&] {
      ASSERT_TRUE(acilmasiniBekle());
      const HMENU m = GetSystemMenu(pencere(), FALSE);
      const int n = GetMenuItemCount(m);
      for (int i = std::max(0, n - 7); i < n; ++i) {
        wchar_t metin[128] = L"";
        GetMenuStringW(m, static_cast<UINT>(i), metin, 128, MF_BYPOSITION);
        ogeler.push_back(metin);
      }
      durum = GetMenuState(m, kTamEkranKomutu, MF_BYCOMMAND);
      servisDurum = GetMenuState(m, kServisKomutu, MF_BYCOMMAND);
      // F11 works in every window.
      SendMessageW(pencere(), WM_KEYDOWN, VK_F11, 0);
      EXPECT_TRUE(stil() & WS_POPUP);
    }));
    if (uygulama) {
      ASSERT_EQ(ogeler.size(), 7u);
      EXPECT_EQ(ogeler[0], L"");
      EXPECT_EQ(dar(ogeler[1]), "Tam ekran\tF11");
      EXPECT_EQ(dar(ogeler[2]), "Uygulama ayarları…\tCtrl+,");
      EXPECT_EQ(dar(ogeler[3]), "Yenile\tF5");
      EXPECT_EQ(ogeler[4], L"");
      EXPECT_EQ(ogeler[5], L"Servis paneli\u2026");
      EXPECT_EQ(ogeler[6], L"Hakk\u0131nda");
      EXPECT_FALSE(durum & MF_GRAYED);
      EXPECT_TRUE(betikVar(R"("olay":"tamekran")"));
    } else {
      EXPECT_EQ(durum, static_cast<UINT>(-1)) << "no full-screen item";
      EXPECT_EQ(servisDurum, static_cast<UINT>(-1)) << "no service panel item";
      EXPECT_FALSE(betikVar(R"("olay":"tamekran")")) << "the setup screen gets no events";
    }
    dosyaSil(gunlukDosyasi());
    yedek().ayar("sifirla", 0);
  }
}

// The top-level window of this process titled `baslik`, or null.
HWND basliklaBul(const std::wstring& baslik) {
  struct Arama {
    std::wstring baslik;
    HWND bulunan;
  } a{baslik, nullptr};
  EnumWindows(
      [](HWND h, LPARAM v) -> BOOL {
        auto* a = reinterpret_cast<Arama*>(v);
        DWORD sahip = 0;
        GetWindowThreadProcessId(h, &sahip);
        wchar_t metin[128] = L"";
        GetWindowTextW(h, metin, 128);
        if (sahip != GetCurrentProcessId() || !IsWindowVisible(h) || a->baslik != metin) {
          return TRUE;
        }
        a->bulunan = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&a));
  return a.bulunan;
}

// The child windows of `h` with their class and text.
std::vector<std::pair<std::wstring, std::wstring>> cocuklar(HWND h) {
  std::vector<std::pair<std::wstring, std::wstring>> v;
  EnumChildWindows(
      h,
      [](HWND c, LPARAM veri) -> BOOL {
        wchar_t sinif[64] = L"";
        GetClassNameW(c, sinif, 64);
        std::wstring metin(static_cast<std::size_t>(GetWindowTextLengthW(c)) + 1, L'\0');
        metin.resize(static_cast<std::size_t>(
            GetWindowTextW(c, metin.data(), static_cast<int>(metin.size()))));
        reinterpret_cast<decltype(v)*>(veri)->push_back({sinif, metin});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&v));
  return v;
}

HWND dugmeBul(HWND kutu, const std::wstring& metin) {
  for (HWND c = FindWindowExW(kutu, nullptr, L"Button", nullptr); c;
       c = FindWindowExW(kutu, c, L"Button", nullptr)) {
    wchar_t m[64] = L"";
    GetWindowTextW(c, m, 64);
    if (metin == m) return c;
  }
  return nullptr;
}

std::wstring panodakiMetin() {
  std::wstring s;
  for (int i = 0; i < 20 && !OpenClipboard(nullptr); ++i) Sleep(50);
  if (HANDLE v = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(v))) {
      s = p;
      GlobalUnlock(v);
    }
  }
  CloseClipboard();
  return s;
}

// "Servis paneli…" starts this very program with "--servis" beside the window, one panel at a
// time: a second click while the panel runs starts none and brings that one to the front, and
// once it has ended the next click starts a new one.
TEST_F(YerlesikPencere, ServicePanelItemStartsTheProgramWithServisOnceAtATime) {
  GeciciKlasor kayitlar;
  GeciciOrtam o("VORLEK_TEST_SERVIS", kayitlar.yol());
  auto baslayanlar = [&] {
    std::vector<std::string> v;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::u8path(kayitlar.yol()))) {
      const std::string ad = e.path().filename().string();
      if (ad != "bitir" && ad.find('.') == std::string::npos) v.push_back(ad);
    }
    return v;
  };
  std::vector<std::string> ilk, ikinciTiklamada, sonunda;
  std::string satir;
  bool onde = false, panelOnde = false;
  EXPECT_FALSE(calistir(ayar(), [&] {
    ASSERT_TRUE(acilmasiniBekle());
    const HWND h = pencere();
    EXPECT_EQ(SendMessageW(h, WM_SYSCOMMAND, kServisKomutu, 0), 0);
    ASSERT_TRUE(bekle([&] { return !baslayanlar().empty(); }, 15s)) << "no panel started";
    ilk = baslayanlar();
    dosyaOku(yol(kayitlar.yol(), ilk[0]), satir);
    // The window comes first again; the next click brings the running panel to the front.
    uiDaBekle([h] { SetForegroundWindow(h); });
    onde = bekle([h] { return GetForegroundWindow() == h; }, 30s);
    // The low four bits belong to the system and do not change the command.
    SendMessageW(h, WM_SYSCOMMAND, kServisKomutu | 0x2, 0);
    std::this_thread::sleep_for(1500ms);
    ikinciTiklamada = baslayanlar();
    DWORD ondeki = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &ondeki);
    panelOnde = std::to_string(ondeki) == ilk[0];

    HANDLE panel = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(ilk[0])));
    EXPECT_FALSE(dosyaYaz(yol(kayitlar.yol(), "bitir"), ""));
    if (panel) {
      EXPECT_EQ(WaitForSingleObject(panel, 15000), WAIT_OBJECT_0);
      CloseHandle(panel);
    }
    // The waiting task sees the end shortly after the system does.
    std::this_thread::sleep_for(300ms);
    SendMessageW(h, WM_SYSCOMMAND, kServisKomutu, 0);
    bekle([&] { return baslayanlar().size() > 1; }, 15s);
    sonunda = baslayanlar();
  }));
  ASSERT_EQ(ilk.size(), 1u);
  wchar_t ben[MAX_PATH];
  GetModuleFileNameW(nullptr, ben, MAX_PATH);
  const std::vector<std::string> arg = ayir(satir);
  ASSERT_EQ(arg.size(), 2u) << satir;
  EXPECT_EQ(std::filesystem::u8path(arg[0]), std::filesystem::path(ben));
  EXPECT_EQ(arg[1], "--servis");
  EXPECT_EQ(ikinciTiklamada, ilk) << "no second panel while the first runs";
  EXPECT_TRUE(onde);
  EXPECT_TRUE(panelOnde) << "the running panel comes to the front";
  EXPECT_EQ(sonunda.size(), 2u) << "a new panel after the first has ended";
}

// "Hakkında" shows the product, its version, the data folder and the hardware identifier in
// Turkish; "Kopyala" puts them on the clipboard and leaves the box open, "Kapat" closes it.
TEST_F(YerlesikPencere, AboutBoxShowsTheLinesAndCopiesThem) {
  const std::string bilgi = urun().Ad + " " + SURUM + " · " + urun().Aciklama +
                            "\nVeri klasörü: " + veriKlasoru() +
                            "\nDonanım kimliği: " + donanimKimligi();
  std::vector<std::pair<std::wstring, std::wstring>> icerik;
  std::wstring pano;
  bool kopyaladaAcik = false, kapattaKapandi = false;
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  EXPECT_FALSE(calistir(ayar(), [&] {
    ASSERT_TRUE(acilmasiniBekle());
    const HWND h = pencere();
    ShowWindow(h, SW_RESTORE);
    SetWindowPos(h, nullptr, 60, 40, 1100, 720, SWP_NOZORDER);
    PostMessageW(h, WM_SYSCOMMAND, kHakkindaKomutu, 0);
    HWND kutu = nullptr;
    ASSERT_TRUE(bekle([&] { return (kutu = basliklaBul(L"Hakk\u0131nda")) != nullptr; }, 10s));
    std::this_thread::sleep_for(500ms);
    icerik = cocuklar(kutu);
    if (auto cikti = ortamDegiskeni("VORLEK_TEST_CIKTI")) {
      ekranGoruntusu(yol(yerelYol(*cikti), "windows-hakkinda.bmp"));
    }
    const HWND kopyala = dugmeBul(kutu, L"Kopyala");
    ASSERT_NE(kopyala, nullptr);
    SendMessageW(kopyala, BM_CLICK, 0, 0);
    bekle([&] { return !panodakiMetin().empty(); }, 30s);
    pano = panodakiMetin();
    kopyaladaAcik = IsWindow(kutu);
    const HWND kapat = dugmeBul(kutu, L"Kapat");
    ASSERT_NE(kapat, nullptr);
    SendMessageW(kapat, BM_CLICK, 0, 0);
    kapattaKapandi = bekle([&] { return !IsWindow(kutu); }, 30s);
  }));
  auto var = [&](const std::string& metin) {
    for (const auto& [sinif, m] : icerik) {
      if (m == genis(metin)) return true;
    }
    return false;
  };
  EXPECT_TRUE(var(urun().Ad + " " + SURUM));
  EXPECT_TRUE(var(bilgi));
  EXPECT_TRUE(var("Kopyala"));
  EXPECT_TRUE(var("Kapat"));
  std::wstring beklenen;
  for (wchar_t c : genis(bilgi)) {
    if (c == L'\n') beklenen += L'\r';
    beklenen += c;
  }
  EXPECT_EQ(pano, beklenen);
  EXPECT_NE(pano.find(L"Veri klas\u00f6r\u00fc: "), std::wstring::npos) << "UTF-16 as it is";
  EXPECT_TRUE(kopyaladaAcik) << "Kopyala leaves the box open";
  EXPECT_TRUE(kapattaKapandi);
}

// ---- Tray and notifications ----

TEST_F(YerlesikPencere, CloseHidesATrayProductsWindowWithOneHint) {
  const std::wstring ad = genis(urun().Ad);
  bool gizli = false, geriGeldi = false, buyuk = false;
  Hata sonuc = calistir(ayar(), [&] {
    ASSERT_TRUE(acilmasiniBekle());
    const HWND h = pencere();
    PostMessageW(h, WM_CLOSE, 0, 0);
    if (!urun().Tepside) return;  // the run ends by itself
    ASSERT_TRUE(bekle([&] { return !IsWindowVisible(h); }, 30s));
    gizli = true;
    PostMessageW(h, WM_CLOSE, 0, 0);
    uiDaBekle([] {});
    // A click on the icon brings it back, maximized as it was.
    PostMessageW(h, wmTepsi, 1, WM_LBUTTONUP);
    geriGeldi = bekle([&] { return IsWindowVisible(h) != 0; }, 30s);
    buyuk = IsZoomed(h);
    // "Çıkış" in the tray menu ends the application.
    aktifYerlesik()->uiDa([] { aktifYerlesik()->tepsiKomutu(kTepsiCikis); });
    EXPECT_TRUE(bekle([] { return aktifYerlesik() == nullptr; }, 10s));
  });
  EXPECT_FALSE(sonuc);
  const std::vector<TepsiCagrisi> t = tepsi();
  if (!urun().Tepside) {
    EXPECT_TRUE(t.empty()) << "no icon for a product without the tray";
    return;
  }
  EXPECT_TRUE(gizli);
  EXPECT_TRUE(geriGeldi);
  EXPECT_TRUE(buyuk);
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[0].islem, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(t[0].bayrak, 7u);
  EXPECT_EQ(t[0].ipucu, ad);
  EXPECT_EQ(t[1].islem, static_cast<DWORD>(NIM_SETVERSION));
  EXPECT_EQ(t[1].surum, 4u);
  int ipucu = 0;
  for (const TepsiCagrisi& c : t) {
    if (c.islem != NIM_MODIFY || c.bayrak != NIF_INFO) continue;
    ++ipucu;
    EXPECT_EQ(dar(c.baslik), urun().Ad + " çalışmaya devam ediyor");
    EXPECT_EQ(dar(c.bilgi),
              "Yeni iletiler geldiğinde bildirim alırsınız. Kapatmak için saat yanındaki simgeye "
              "sağ tıklayıp Çıkış'ı seçin.");
    EXPECT_EQ(c.bilgiBayrak, 0x24u);
  }
  EXPECT_EQ(ipucu, 1) << "the hint comes once";
  EXPECT_EQ(t.back().islem, static_cast<DWORD>(NIM_DELETE));
}

TEST_F(YerlesikPencere, SetupScreenClosesForGood) {
  Hata sonuc = calistir(ayar("sihirbaz"), [&] {
    ASSERT_TRUE(acilmasiniBekle());
    PostMessageW(pencere(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(bekle([] { return aktifYerlesik() == nullptr; }, 10s));
  });
  EXPECT_FALSE(sonuc);
  EXPECT_TRUE(tepsi().empty());
}

TEST_F(YerlesikPencere, UnreadCountAndBalloonsInTheTray) {
  const std::string sayfa = "http://127.0.0.1:47999/";
  EXPECT_FALSE(calistir(ayar(), [&] {
    ASSERT_TRUE(acilmasiniBekle());
    // Before any icon exists the count shows in the window's title only.
    const auto baslik_ = [] {
      wchar_t b[128] = L"";
      GetWindowTextW(pencere(), b, 128);
      return dar(b);
    };
    mesaj(sayfa, R"({"t":"okunmamis","n":7})");
    EXPECT_TRUE(bekle([&] { return baslik_() == urun().Ad + " (7)"; }, 30s)) << baslik_();
    uiDaBekle([] {});
    const std::string baslik(70, 'B');
    mesaj(sayfa, R"({"t":"bildirim","baslik":")" + baslik + R"(","govde":"","n":1})");
    ASSERT_TRUE(bekle([] { return betikVar(R"("n":1)"); }, 30s));
    uiDaBekle([] {});
    mesaj(sayfa, R"({"t":"okunmamis","n":3})");
    ASSERT_TRUE(bekle([] { return tepsi().back().ipucu.find(L"3") != std::wstring::npos; }, 30s));
    // The shell restarts: the icon comes back with its text.
    SendMessageW(pencere(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    mesaj(sayfa, R"({"t":"okunmamis","n":0})");
    ASSERT_TRUE(bekle([&] { return tepsi().back().ipucu == genis(urun().Ad); }, 30s));
    EXPECT_EQ(baslik_(), urun().Ad);
  }));
  const std::vector<TepsiCagrisi> t = tepsi();
  const std::string ad = urun().Ad;
  std::vector<std::string> ipuclari;
  bool balon = false, yeniden = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].islem == NIM_MODIFY && t[i].bayrak == NIF_TIP) ipuclari.push_back(dar(t[i].ipucu));
    if (t[i].islem == NIM_MODIFY && t[i].bayrak == NIF_INFO && t[i].baslik.size() == 63) {
      balon = true;
      EXPECT_EQ(t[i].baslik, std::wstring(63, L'B'));
      EXPECT_EQ(t[i].bilgi, L" ");
    }
    if (i > 0 && t[i].islem == NIM_ADD && t[i].ipucu == genis(ad + " — 3 okunmamış ileti")) {
      yeniden = true;
    }
  }
  EXPECT_TRUE(balon) << "a 70-character title is cut to 63 units";
  std::vector<std::string> beklenen = {ad + " — 3 okunmamış ileti", ad};
  // A tray product has its icon from the start, so the first count shows as well.
  if (urun().Tepside) beklenen.insert(beklenen.begin(), ad + " — 7 okunmamış ileti");
  EXPECT_EQ(ipuclari, beklenen);
  EXPECT_TRUE(yeniden) << "the icon is added again after TaskbarCreated";
  if (!urun().Tepside) EXPECT_EQ(t.front().islem, static_cast<DWORD>(NIM_ADD)) << "by the balloon";
  EXPECT_EQ(t.back().islem, static_cast<DWORD>(NIM_DELETE));
}

TEST_F(YerlesikPencere, BringingTheWindowBackKeepsItsState) {
  // Without an embedded window the entries of other tasks do nothing.
  bildirimGoster("Yeni ileti", "Merhaba");
  okunmamisGoster(3);
  pencereOne();
  EXPECT_TRUE(tepsi().empty());

  EXPECT_FALSE(calistir(ayar(), [&] {
    ASSERT_TRUE(acilmasiniBekle());
    const HWND h = pencere();
    struct {
      const char* ad;
      int gizle;
      bool tamEkran;
    } const durumlar[] = {
        {"hidden while maximized", SW_HIDE, false},
        {"minimized", SW_MINIMIZE, false},
        {"hidden in full screen", SW_HIDE, true},
    };
    for (const auto& d : durumlar) {
      SCOPED_TRACE(d.ad);
      if (d.tamEkran) SendMessageW(h, WM_KEYDOWN, VK_F11, 0);
      uiDaBekle([&] { ShowWindow(h, d.gizle); });
      yedek().ayar("sifirla", 0);
      pencereOne();  // as a second start of the product asks
      uiDaBekle([] {});
      EXPECT_TRUE(IsWindowVisible(h));
      EXPECT_FALSE(IsIconic(h));
      if (d.tamEkran) {
        EXPECT_TRUE(stil() & WS_POPUP);
        EXPECT_TRUE(bekle([] { return betikVar(R"("v":true)"); }, 30s)) << "told again";
      } else {
        EXPECT_TRUE(IsZoomed(h));
      }
    }
  }));
}

TEST_F(YerlesikPencere, TrayMenuItems) {
  EXPECT_FALSE(calistir(ayar(), [&] {
    ASSERT_TRUE(acilmasiniBekle());
    const HMENU m = aktifYerlesik()->tepsiMenusuYap();
    std::vector<std::pair<UINT, std::string>> ogeler;
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      wchar_t metin[128] = L"";
      GetMenuStringW(m, static_cast<UINT>(i), metin, 128, MF_BYPOSITION);
      ogeler.emplace_back(GetMenuItemID(m, i), dar(metin));
    }
    DestroyMenu(m);
    EXPECT_EQ(
        ogeler,
        (std::vector<std::pair<UINT, std::string>>{
            {1, urun().Ad + " penceresini aç"}, {3, "Uygulama ayarları…"}, {0, ""}, {2, "Çıkış"}}));
    aktifYerlesik()->uiDa([] { aktifYerlesik()->tepsiKomutu(kTepsiAyarlar); });
    EXPECT_TRUE(bekle([] { return betikVar(R"({"olay":"ayarlar"})"); }, 30s));
  }));
}

// ---- The end of the session ----

TEST_F(YerlesikPencere, TheSessionsEndIsNoCrash) {
  pencereIslevleriniDegistir({}, [](const PencereAyar&) { return Hata(); });
  const std::string isaret = yol(veriKlasoru(), "yerlesik.calisiyor");
  bool iptalde = false, sonda = true;
  std::thread t([&] {
    if (!acilmasiniBekle()) return;
    SendMessageW(pencere(), WM_ENDSESSION, 0, 0);
    iptalde = dosyaVar(isaret);
    SendMessageW(pencere(), WM_ENDSESSION, 1, 0);
    sonda = dosyaVar(isaret);
    pencereKapat();
  });
  EXPECT_FALSE(uygulamaPenceresi(ayar()));
  t.join();
  pencereIslevleriniDegistir({}, {});
  EXPECT_TRUE(iptalde) << "a cancelled end leaves the marker";
  EXPECT_FALSE(sonda);
}

// ---- The whole program ----

// The product's program under Wine, with the stand-in beside it, killed while its window is
// open: twice in a row turns the embedded window off and the third start opens the browser.
TEST_F(YerlesikPencere, TwoKilledRunsTurnTheEmbeddedWindowOff) {
  if (urun().Kod != "orbeno") GTEST_SKIP() << "once is enough";
  GeciciKlasor program, veri, x86;
  // The program finds the stand-in beside it, or (the registry shape) as the installed runtime
  // that the registry records, as a till installed without a loader file does.
  if (!kayitBicimi()) {
    std::filesystem::copy_file(std::filesystem::u8path(yol(yedek().klasor, "WebView2Loader.dll")),
                               std::filesystem::u8path(yol(program.yol(), "WebView2Loader.dll")));
  }
  const std::string edge = yol(x86.yol(), "Microsoft\\Edge\\Application\\msedge.exe");
  std::filesystem::create_directories(std::filesystem::u8path(edge).parent_path());
  wchar_t ben[MAX_PATH];
  GetModuleFileNameW(nullptr, ben, MAX_PATH);
  std::filesystem::copy_file(ben, std::filesystem::u8path(edge));
  const std::string kayit = yol(x86.yol(), "satir.txt");
  const std::string adres = "http://127.0.0.1:47998/";
  GeciciOrtam o1("VORLEK_PROGRAM", program.yol()), o2("VORLEK_VERI", veri.yol()),
      o3("VORLEK_BULUT_ADRES", adres), o4("ProgramFiles(x86)", x86.yol()),
      o5("ProgramFiles", std::nullopt), o6("VORLEK_TEST_KAYIT", kayit),
      o7("VORLEK_TARAYICI", std::nullopt);
  klasorleriAyarla(program.yol(), veri.yol());
  const std::string calisiyor = yol(veri.yol(), "yerlesik.calisiyor");

  // Wine draws the window's own frame and caption for the picture, as no window manager runs.
  HKEY anahtar = nullptr;
  const wchar_t* uygulamaAyari = L"Software\\Wine\\AppDefaults\\BRENZA.exe\\X11 Driver";
  if (RegCreateKeyExW(HKEY_CURRENT_USER, uygulamaAyari, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &anahtar, nullptr) == ERROR_SUCCESS) {
    RegSetValueExW(anahtar, L"Decorated", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"N"), 4);
    RegCloseKey(anahtar);
  }

  auto baslat = [&]() -> HANDLE {
    std::wstring satir = L"\"" + genis(urunProgrami("brenza")) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, satir.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
      return nullptr;
    }
    CloseHandle(pi.hThread);
    return pi.hProcess;
  };
  auto gunlukMetni = [] {
    std::string s;
    dosyaOku(gunlukDosyasi(), s);
    return s;
  };
  auto sayisi = [&](const std::string& parca) {
    const std::string s = gunlukMetni();
    int n = 0;
    for (std::size_t i = s.find(parca); i != std::string::npos; i = s.find(parca, i + 1)) ++n;
    return n;
  };

  for (int tur = 1; tur <= 2; ++tur) {
    SCOPED_TRACE(tur);
    HANDLE p = baslat();
    ASSERT_NE(p, nullptr);
    const bool acik =
        bekle([&] { return sayisi("yerleşik pencere açıldı (WebView2)") == tur; }, 30s);
    EXPECT_TRUE(acik) << gunlukMetni();
    EXPECT_TRUE(dosyaVar(calisiyor));
    if (acik && tur == 1) {
      if (auto cikti = ortamDegiskeni("VORLEK_TEST_CIKTI")) {
        // The window with its system menu open.
        HWND h = FindWindowW(L"VorlekUygulama", nullptr);
        std::this_thread::sleep_for(700ms);
        if (h) {
          SetWindowPos(h, nullptr, 60, 40, 1100, 720, SWP_NOZORDER | SWP_SHOWWINDOW);
          PostMessageW(h, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        }
        std::this_thread::sleep_for(1000ms);
        ekranGoruntusu(yol(yerelYol(*cikti), "windows-pencere.bmp"));
      }
    }
    TerminateProcess(p, 9);
    WaitForSingleObject(p, 10000);
    CloseHandle(p);
  }
  RegDeleteKeyW(HKEY_CURRENT_USER, uygulamaAyari);

  HANDLE p = baslat();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(WaitForSingleObject(p, 30000), WAIT_OBJECT_0) << "the browser's end ends the program";
  CloseHandle(p);
  const std::string g = gunlukMetni();
  EXPECT_NE(g.find("yerleşik pencere önceki açılışta düzgün kapanmadı (1. kez)"),
            std::string::npos);
  EXPECT_NE(g.find("yerleşik pencere önceki açılışta düzgün kapanmadı (2. kez)"),
            std::string::npos);
  EXPECT_EQ(sayisi("yerleşik pencere açıldı (WebView2)"), 2);
  std::string kapali;
  EXPECT_TRUE(dosyaOku(yol(veri.yol(), "yerlesik.kapali"), kapali));
  EXPECT_EQ(kapali, "art arda beklenmedik kapanma\n");
  std::string satir;
  ASSERT_TRUE(dosyaOku(kayit, satir)) << g;
  EXPECT_EQ(
      ayir(satir),
      (std::vector<std::string>{
          // A bare root opens on the product's start page.
          edge, "--app=" + adres + "giris", "--user-data-dir=" + yol(veri.yol(), "pencere-uygulama"),
          "--no-first-run", "--no-default-browser-check", "--disable-sync", "--disable-translate",
          "--disable-features=Translate,msEdgeSidebarV2,msHubApps,msUndersideButton,"
          "EdgeCollections,AutofillServerCommunication",
          "--kiosk-printing", "--autoplay-policy=no-user-gesture-required", "--lang=tr",
          "--class=BRENZA", "--window-size=1366,820"}));
}

}  // namespace
