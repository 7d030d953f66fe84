// Kalici: storage for an object that lives to the end of the process on purpose.
#pragma once

#include <new>
#include <utility>

// Holds one T that is built in place and never destroyed: tasks and callbacks that may run
// while the process ends (read pumps, window callbacks, process waiters) can still reach it.
// Its storage is static, so leak checkers see everything it owns as reachable.
// Use as a function-local static: `static Kalici<Tablo> tablo;` (built once, thread-safe).
template <typename T>
class Kalici {
 public:
  template <typename... A>
  explicit Kalici(A&&... a) {
    ::new (static_cast<void*>(yer_)) T(std::forward<A>(a)...);
  }
  Kalici(const Kalici&) = delete;
  Kalici& operator=(const Kalici&) = delete;
  // No destructor on purpose: the object outlives static destruction.

  T& operator*() { return *nesne(); }
  T* operator->() { return nesne(); }
  T* nesne() { return std::launder(reinterpret_cast<T*>(yer_)); }

 private:
  alignas(T) unsigned char yer_[sizeof(T)];
};
