// The COM call layer: callback objects with their one shared method table, and the text
// conversions between the program's UTF-8 and the runtime's UTF-16.
#include "pencere/com_windows.hpp"

#include <windows.h>
// after windows.h, which it needs
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/kalici.hpp"
#include "platform/metin.hpp"

namespace {

// QueryInterface: every callback interface the program implements is the object itself.
kelime __stdcall isleyiciSorgu(isleyici* ben, const void*, kelime* cikti) {
  if (cikti) *cikti = reinterpret_cast<kelime>(ben);
  return 0;
}

// Callback objects are never counted nor freed.
kelime __stdcall isleyiciSay(isleyici*) { return 1; }

kelime __stdcall isleyiciCagir(isleyici* ben, kelime a, kelime b) {
  // No exception crosses into the runtime.
  try {
    return ben->fn ? ben->fn(a, b) : 0;
  } catch (...) {
    return 0;
  }
}

const void* const isleyiciTablosu[4] = {
    reinterpret_cast<const void*>(&isleyiciSorgu),
    reinterpret_cast<const void*>(&isleyiciSay),
    reinterpret_cast<const void*>(&isleyiciSay),
    reinterpret_cast<const void*>(&isleyiciCagir),
};

struct Isleyiciler {
  std::mutex kilit;
  std::vector<std::unique_ptr<isleyici>> liste;
};

Isleyiciler& isleyiciler() {
  static Kalici<Isleyiciler> k;
  return *k;
}

}  // namespace

[[noreturn]] void programHatasi(const char* mesaj) {
  std::fprintf(stderr, "%s\n", mesaj);
  MessageBoxW(nullptr, w(mesaj), L"Vorlek", MB_OK | MB_ICONERROR);
  std::abort();
}

GenisMetin w(const std::string& metin) {
  if (metin.find('\0') != std::string::npos) return GenisMetin({}, false);
  if (metin.empty()) return GenisMetin({}, true);
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, metin.data(), static_cast<int>(metin.size()), nullptr, 0);
  std::wstring s(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, metin.data(), static_cast<int>(metin.size()), s.data(), n);
  return GenisMetin(std::move(s), true);
}

std::string utf8(const wchar_t* metin, std::size_t uzunluk) {
  std::string s;
  s.reserve(uzunluk);
  auto ekle = [&s](char32_t c) { utf8Ekle(s, c); };
  for (std::size_t i = 0; i < uzunluk; ++i) {
    const char16_t u = static_cast<char16_t>(metin[i]);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < uzunluk) {
      const char16_t v = static_cast<char16_t>(metin[i + 1]);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        ekle(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00));
        ++i;
        continue;
      }
    }
    ekle(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
  }
  return s;
}

std::string comMetin(wchar_t* metin) {
  if (!metin) return {};
  std::size_t n = 0;
  while (metin[n] != 0) ++n;
  std::string s = utf8(metin, n);
  CoTaskMemFree(metin);
  return s;
}

isleyici* yeniIsleyici(std::function<kelime(kelime, kelime)> fn) {
  Isleyiciler& k = isleyiciler();
  std::lock_guard<std::mutex> kilit(k.kilit);
  k.liste.push_back(std::make_unique<isleyici>(isleyici{isleyiciTablosu, std::move(fn)}));
  return k.liste.back().get();
}
