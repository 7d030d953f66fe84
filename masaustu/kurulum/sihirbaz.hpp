// The setup and service screen: sihirbazAc, the page token, and the handler of the screen's
// requests (Host and token rules, the page, the icon and the operations' route).
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/hata.hpp"
#include "kurulum/sihirbaz_sunucu.hpp"

// Opens the screen in mode `kip` ("kurulum" or "servis"); blocks until the screen is finished
// and returns true when its start operation ran.
bool sihirbazAc(const std::string& kip);
// Ends a screen that goes on serving after its window came back (a browser that handed the
// page on): its sihirbazAc returns false. Used once an update installer has started, which
// must find the program ended. Safe from any task.
void sihirbazBitir();

// Returns a fresh page token: 18 bytes of the system's cryptographic random source written in
// unpadded base64url (24 characters). Empty when the random source fails.
std::string yeniJeton();

// A signal that goes from lowered to raised once and never back; safe from any task.
class TekSeferlik {
 public:
  // Raises the signal; returns true only for the call that raised it.
  bool kaldir();
  bool kalktiMi();
  // Waits at most `sure` for the signal; returns whether it is raised.
  bool bekle(std::chrono::milliseconds sure);

 private:
  std::mutex kilit_;
  std::condition_variable cv_;
  bool kalkti_ = false;
};

// The handler of one screen's requests: its token, its start signal and its mode.
class Sihirbaz : public IstekIsleyici {
 public:
  Sihirbaz(std::string jeton, std::shared_ptr<TekSeferlik> hazir, std::string kip);

  // Answers one request. `dinleyici` is the listener's own port: a Host header naming
  // anything but 127.0.0.1 or localhost on that port is refused like a missing token, since
  // any web site can reach a loopback port through DNS rebinding.
  SihirbazYanit ServeHTTP(const SihirbazIstek& istek, int dinleyici) override;
  // Returns true when the request will run an operation (so its body is worth reading).
  bool islemIstegiMi(const SihirbazIstek& istek, int dinleyici) const;
  bool govdeGerekir(const SihirbazIstek& istek, int dinleyici) const override {
    return islemIstegiMi(istek, dinleyici);
  }
  // Runs the operation `ad` with its argument object and returns the reply map. Virtual so
  // that a test can put a slow operation behind the real server.
  virtual nlohmann::json islem(const std::string& ad, const nlohmann::json& argumanlar);

  const std::string& jeton() const { return jeton_; }
  const std::shared_ptr<TekSeferlik>& hazir() const { return hazir_; }
  const std::string& kip() const { return kip_; }

 private:
  std::string jeton_;
  std::shared_ptr<TekSeferlik> hazir_;
  std::string kip_;
};

// Returns the page's template: sihirbaz.html with its style sheet and script (sihirbaz.css,
// sihirbaz.js) in the places of "{{STIL}}" and "{{BETIK}}".
std::string sihirbazSablonu();
// Returns the page template with its seven placeholders filled in one pass.
std::string sayfaDoldur(std::string_view sablon, const std::string& jeton, const std::string& kip);
// Returns the operation name of a request path: the path without its leading and trailing "/".
std::string islemAdi(const std::string& yol);
// Decodes the first JSON value of `govde`; anything that is not an object gives {}.
nlohmann::json argumanCoz(const std::string& govde);
