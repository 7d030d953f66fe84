// Kitaplik: a shared library of the Linux edition loaded by name on first use, for the
// libraries that only some runs need (HTTP client, tray, notifications), so that a start
// does not pay the dynamic loader's work for them.
#pragma once

#include <dlfcn.h>

#include <initializer_list>

class Kitaplik {
 public:
  // Loads the first of `adlar` (sonames, most specific first) that the loader finds; the
  // library stays loaded for the life of the process, as its objects may outlive any caller.
  explicit Kitaplik(std::initializer_list<const char*> adlar) {
    for (const char* ad : adlar) {
      tutamac_ = dlopen(ad, RTLD_NOW | RTLD_LOCAL);
      if (tutamac_) break;
    }
  }
  Kitaplik(const Kitaplik&) = delete;
  Kitaplik& operator=(const Kitaplik&) = delete;

  bool yuklu() const { return tutamac_ != nullptr; }

  // Sets `islev` to the library's function `ad`; returns false (and sets nullptr) when the
  // library or the function is missing.
  template <typename T>
  bool al(T& islev, const char* ad) const {
    islev = tutamac_ ? reinterpret_cast<T>(dlsym(tutamac_, ad)) : nullptr;
    return islev != nullptr;
  }

 private:
  void* tutamac_ = nullptr;
};
