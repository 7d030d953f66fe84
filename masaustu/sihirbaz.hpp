// The setup and service screen: a small web application served to ourselves on the loopback
// interface (page, icon and operations) and shown in the launcher's own window.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "hata.hpp"

// Opens the screen in mode `kip` ("kurulum" or "servis"); blocks until the screen is finished
// and returns true when its start operation ran.
bool sihirbazAc(const std::string& kip);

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

// One HTTP request as the screen's handler sees it, free of the server library's types.
struct SihirbazIstek {
  std::string Yontem;  // "GET", "POST", ...
  std::string Yol;     // the request target's path, percent-decoded, without the query
  std::string Host;    // the Host header, "" when missing
  bool HostVar = false;
  std::string Jeton;  // the X-Jeton header
  bool JetonVar = false;
  std::string Govde;     // at most the first 1 MiB of the body
  bool GovdeTam = true;  // false when the body went on past what was read
};

struct SihirbazYanit {
  int Durum = 200;
  std::vector<std::pair<std::string, std::string>> Basliklar;
  std::string Govde;
};

// Reads at most this many bytes of a request body.
inline constexpr std::size_t SIHIRBAZ_GOVDE_SINIRI = 1024 * 1024;

// The handler of one screen's requests: its token, its start signal and its mode.
class Sihirbaz {
 public:
  Sihirbaz(std::string jeton, std::shared_ptr<TekSeferlik> hazir, std::string kip);
  virtual ~Sihirbaz() = default;

  // Answers one request. `dinleyici` is the listener's own port: a Host header naming
  // anything but 127.0.0.1 or localhost on that port is refused like a missing token, since
  // any web site can reach a loopback port through DNS rebinding.
  SihirbazYanit ServeHTTP(const SihirbazIstek& istek, int dinleyici);
  // Returns true when the request will run an operation (so its body is worth reading).
  bool islemIstegiMi(const SihirbazIstek& istek, int dinleyici) const;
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

// Serves a Sihirbaz on 127.0.0.1 with a port chosen by the system, each request on a task of
// its own; the header of a request must arrive within 10 seconds.
class SihirbazSunucu {
 public:
  explicit SihirbazSunucu(std::shared_ptr<Sihirbaz> isleyici);
  // Closes the server (see kapat).
  ~SihirbazSunucu();
  SihirbazSunucu(const SihirbazSunucu&) = delete;
  SihirbazSunucu& operator=(const SihirbazSunucu&) = delete;

  // Opens the listener and starts serving on a task of its own.
  Hata baslat();
  // Returns the listener's port (0 before baslat).
  int port() const;
  // Stops accepting, lets the replies already under way be written for at most `mehil`,
  // then closes every connection and ends the serving task. Safe to call more than once.
  void kapat(std::chrono::milliseconds mehil = std::chrono::seconds(1));

  struct Ic;  // the server's inner state, defined in sihirbaz.cpp

 private:
  std::shared_ptr<Ic> ic_;
};

// ---- Helpers of the operations ----

// Returns the page template with its seven placeholders filled in one pass.
std::string sayfaDoldur(std::string_view sablon, const std::string& jeton, const std::string& kip);
// Returns the operation name of a request path: the path without its leading and trailing "/".
std::string islemAdi(const std::string& yol);
// Decodes the first JSON value of `govde`; anything that is not an object gives {}.
nlohmann::json argumanCoz(const std::string& govde);
// Copies `kaynak` to `hedef` through `hedef` + ".kopya" and a replacing rename, so `hedef` is
// either left as it was or replaced whole.
Hata dosyaKopyala(const std::string& kaynak, const std::string& hedef);
// Returns the last "*.log" of `klasor` in byte order (the newest month), or "". A file named
// `haric` is passed over.
std::string sonGunluk(const std::string& klasor, const std::string& haric = "");
// Returns the last `n` lines of the file (trailing line feeds dropped), or "".
std::string sonSatirlar(const std::string& dosya, std::size_t n);
// Returns the local time as YYYYMMDD-hhmmss, for file names.
std::string dosyaZamanDamgasi();
