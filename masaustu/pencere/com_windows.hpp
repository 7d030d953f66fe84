// The COM call layer of the Windows window: methods of COM objects called by their position
// in the object's method table with one machine word per argument, the program's own
// callback objects that share one method table, and the text conversions around them.
// Everything here is used on the UI thread, the thread that entered the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

// One machine word, as COM methods take and return them on x64.
using kelime = std::uintptr_t;

// The Windows RECT: left, top, right, bottom.
struct rect {
  std::int32_t Sol = 0;
  std::int32_t Ust = 0;
  std::int32_t Sag = 0;
  std::int32_t Alt = 0;
};

// A callback object made by the program; its address is the interface pointer that the
// runtime gets. `vtbl` points to the one table that every callback object shares.
struct isleyici {
  const void* const* vtbl;
  std::function<kelime(kelime, kelime)> fn;
};

// A NUL-terminated UTF-16 copy of a text; p() is null when the text held a NUL character.
class GenisMetin {
 public:
  GenisMetin() = default;
  GenisMetin(std::wstring s, bool gecerli) : s_(std::move(s)), gecerli_(gecerli) {}
  const wchar_t* p() const { return gecerli_ ? s_.c_str() : nullptr; }
  operator const wchar_t*() const { return p(); }

 private:
  std::wstring s_;
  bool gecerli_ = false;
};

// Returns a UTF-16 copy of `metin` (UTF-8) for a Windows function; null when it holds a NUL.
GenisMetin w(const std::string& metin);
// Returns UTF-16 units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8(const wchar_t* metin, std::size_t uzunluk);
// Takes a string that the runtime allocated with the COM task allocator: returns its text up
// to the first NUL (empty for null) and frees it. The pointer is not to be used afterwards.
std::string comMetin(wchar_t* metin);
// Returns true when the low 32 bits of `sonuc` are a failing HRESULT.
inline bool hrHata(kelime sonuc) { return (sonuc & 0x80000000u) != 0; }

// Makes a callback object whose Invoke runs `fn` with its two words. The object lives to the
// end of the process; AddRef and Release do nothing.
isleyici* yeniIsleyici(std::function<kelime(kelime, kelime)> fn);

// Ends the program with `mesaj`: for programming errors that no input reaches.
[[noreturn]] void programHatasi(const char* mesaj);

namespace com_ayrinti {

// Buffers that the text arguments of one call point into, kept until the call returns.
using Tutucu = std::vector<GenisMetin>;

template <typename T>
inline constexpr bool desteklenen =
    std::is_integral_v<std::remove_cv_t<T>> || std::is_enum_v<std::remove_cv_t<T>> ||
    std::is_same_v<T, isleyici*> || std::is_same_v<T, std::uint32_t*> ||
    std::is_same_v<T, std::int64_t*> || std::is_same_v<T, kelime*> || std::is_same_v<T, rect*> ||
    std::is_same_v<T, std::nullptr_t> || std::is_convertible_v<const T&, std::string>;

template <typename T>
kelime kelimeYap(const T& deger, Tutucu& tutucu) {
  static_assert(desteklenen<T>, "cagir: desteklenmeyen tür");
  if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return 0;
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    // Signed values keep their sign in the whole word, as the x64 convention passes them.
    return static_cast<kelime>(static_cast<std::intptr_t>(deger));
  } else if constexpr (std::is_convertible_v<const T&, std::string>) {
    tutucu.push_back(w(std::string(deger)));
    return reinterpret_cast<kelime>(tutucu.back().p());
  } else {
    return reinterpret_cast<kelime>(deger);
  }
}

}  // namespace com_ayrinti

// How the layer sees a COM interface pointer: its first word points to the method table.
struct comNesne {
  void* const (*vtbl)[128];

  // Calls the method at position `konum` (below 128) with this object's address first, then
  // one word per argument; returns the word the method returned, uninterpreted. Arguments:
  // integers and enumerations, texts (a UTF-16 copy valid until the call returns, null when
  // the text holds a NUL), and pointers to an isleyici, a uint32, an int64, a word or a rect.
  template <typename... A>
  kelime cagir(unsigned konum, const A&... argumanlar) {
    if (konum >= 128) programHatasi("cagir: desteklenmeyen tür");
    com_ayrinti::Tutucu tutucu;
    tutucu.reserve(sizeof...(A));
    using Yontem = kelime (*)(comNesne*, decltype(static_cast<void>(argumanlar), kelime{})...);
    auto yontem = reinterpret_cast<Yontem>((*vtbl)[konum]);
    // The words are made in order before the call, so the buffers exist while it runs.
    const kelime kelimeler[sizeof...(A) + 1] = {0, com_ayrinti::kelimeYap(argumanlar, tutucu)...};
    return cagirKelimelerle(yontem, kelimeler, std::index_sequence_for<A...>{});
  }

 private:
  template <typename F, std::size_t... I>
  kelime cagirKelimelerle(F yontem, const kelime* k, std::index_sequence<I...>) {
    return yontem(this, k[I + 1]...);
  }
};

// Returns `kelime` as the COM object it points to (null for 0).
inline comNesne* nesne(kelime k) { return reinterpret_cast<comNesne*>(k); }
