// Error values: empty ("no error") or holding the user's Turkish text.
#pragma once

#include <memory>
#include <string>
#include <utility>

// Holds no error, or one error with its Turkish text for the user. The text may be empty
// (a refusal without a message is still an error): test for an error with `if (hata)`.
// Copies share the error, so a well-known value (bilesenYok) is recognised with `ayni`.
class Hata {
 public:
  Hata() = default;
  explicit Hata(std::string metin) : p_(std::make_shared<const std::string>(std::move(metin))) {}

  explicit operator bool() const { return p_ != nullptr; }
  // Returns the error's text; empty for "no error".
  const std::string& metin() const {
    static const std::string bos;
    return p_ ? *p_ : bos;
  }
  // Returns true when both hold the very same error value (identity, not text).
  bool ayni(const Hata& o) const { return p_ != nullptr && p_ == o.p_; }

 private:
  std::shared_ptr<const std::string> p_;
};
