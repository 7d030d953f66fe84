// The Windows window's start-up, with the WebView2 stand-in's timings: from the start of a
// local run to the web view's navigation, in the plain order (the local server first, then
// the window asks for the runtime's environment) and in the early order (the environment is
// asked for while the server starts). Run by hand under Wine and Xvfb:
//   wine build/windows/bench/windows/bench_baslangic_windows.exe [runs] [server ms] [env ms]
//        [controller ms]
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/metin_windows.hpp"
#include "cekirdek/ortam.hpp"
#include "pencere/pencere.hpp"
#include "platform/platform.hpp"

namespace {

using Saat = std::chrono::steady_clock;

std::string yerel(const std::string& unixYolu) {
  std::string s = "Z:" + unixYolu;
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

struct Yedek {
  void(__cdecl* ayar)(const char*, long long) = nullptr;
  int(__cdecl* kayit)(char*, int) = nullptr;
  bool gezindi() const {
    const int n = kayit(nullptr, 0);
    std::string s(static_cast<std::size_t>(n), '\0');
    kayit(s.data(), n);
    return s.find(std::string("gorunum") + '\x1f' + "5" + '\x1f') != std::string::npos;
  }
};

// One start: returns the milliseconds from its beginning to the navigation.
double olc(const Yedek& y, bool erken, int sunucuMs, int ortamMs, int denetleyiciMs) {
  y.ayar("sifirla", 0);
  y.ayar("ortam_gecikme_ms", ortamMs);
  y.ayar("denetleyici_gecikme_ms", denetleyiciMs);
  const auto bas = Saat::now();
  std::thread sunucu([sunucuMs] { Sleep(static_cast<DWORD>(sunucuMs)); });
  if (erken) pencereHazirla("uygulama");
  sunucu.join();
  std::atomic<double> sure{-1};
  std::thread izleyici([&] {
    for (int i = 0; i < 3000 && !y.gezindi(); ++i) Sleep(1);
    sure = std::chrono::duration<double, std::milli>(Saat::now() - bas).count();
    pencereKapat();
  });
  PencereAyar a;
  a.Adres = "http://127.0.0.1:47999/";
  a.Profil = "uygulama";
  if (Hata h = yerlesikCalistir(a)) std::fprintf(stderr, "%s\n", h.metin().c_str());
  izleyici.join();
  return sure;
}

double ortanca(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int tur = argc > 1 ? std::atoi(argv[1]) : 7;
  const int sunucuMs = argc > 2 ? std::atoi(argv[2]) : 300;
  const int ortamMs = argc > 3 ? std::atoi(argv[3]) : 450;
  const int denetleyiciMs = argc > 4 ? std::atoi(argv[4]) : 200;

  wchar_t gecici[MAX_PATH];
  GetTempPathW(MAX_PATH, gecici);
  const std::string kok = dar(gecici) + "vorlek-bench-" + std::to_string(GetCurrentProcessId());
  const std::string program = yol(kok, "program"), veri = yol(kok, "veri");
  if (klasorOlustur(program) || klasorOlustur(yol(veri, "gunluk"))) return 1;
  std::filesystem::copy_file(std::filesystem::u8path(yerel(VORLEK_WEBVIEW2_YEDEK)),
                             std::filesystem::u8path(yol(program, "WebView2Loader.dll")),
                             std::filesystem::copy_options::overwrite_existing);
  klasorleriAyarla(program, veri);
  HMODULE dll = LoadLibraryW(genis(yol(program, "WebView2Loader.dll")).c_str());
  Yedek y;
  y.ayar =
      reinterpret_cast<decltype(y.ayar)>(reinterpret_cast<void*>(GetProcAddress(dll, "yedekAyar")));
  y.kayit = reinterpret_cast<decltype(y.kayit)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "yedekKayit")));

  std::vector<double> duz, erken;
  for (int i = 0; i < tur; ++i) {
    for (bool e : {false, true}) {
      (e ? erken : duz).push_back(olc(y, e, sunucuMs, ortamMs, denetleyiciMs));
    }
  }
  std::printf("server %d ms, environment %d ms, controller %d ms, %d runs each\n", sunucuMs,
              ortamMs, denetleyiciMs, tur);
  std::printf("plain order: median %.0f ms to navigation\n", ortanca(duz));
  std::printf("early order: median %.0f ms to navigation\n", ortanca(erken));
  // The loaded stand-in cannot go while the process runs; the rest can.
  std::error_code e;
  std::filesystem::remove_all(std::filesystem::u8path(veri), e);
  return 0;
}
