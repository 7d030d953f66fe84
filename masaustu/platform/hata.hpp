// Error values: empty ("no error") or holding the user's Turkish text.
#pragma once

#include <memory>
#include <string>
#include <utility>

// The launcher's own kinds of error that callers tell apart; system error numbers (errno,
// GetLastError) are positive and kept as they are.
enum HataKodu : int {
  kHataGenel = 0,
  kHataBilesenYok = -1,  // the embedded window cannot start here; the browser takes over
  kHataYonlendirme = -2,  // an HTTP redirect led off the request's own site
  kHataYavas = -3,        // an HTTP exchange ran below its lowest speed
  kHataVazgecildi = -4,   // the user stopped an HTTP exchange
  kHataSureDoldu = -5,    // a command ran out of its time limit and was ended
};

// Holds no error, or one error with its Turkish text for the user. The text may be empty
// (a refusal without a message is still an error): test for an error with `if (hata)`.
// `kod` tells cases apart where a caller must (a system error number or a HataKodu); the
// text is for people and never compared. An error cannot be dropped unread.
class [[nodiscard]] Hata {
 public:
  Hata() = default;
  explicit Hata(std::string metin, int kod = kHataGenel)
      : p_(std::make_shared<const std::string>(std::move(metin))), kod_(kod) {}

  explicit operator bool() const { return p_ != nullptr; }
  // Returns the error's text; empty for "no error".
  const std::string& metin() const {
    static const std::string bos;
    return p_ ? *p_ : bos;
  }
  // The system's error number or the launcher's kind; kHataGenel when none was given.
  int kod() const { return kod_; }

 private:
  std::shared_ptr<const std::string> p_;
  int kod_ = kHataGenel;
};
