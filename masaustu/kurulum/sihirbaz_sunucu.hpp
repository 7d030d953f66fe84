// The setup screen's loopback HTTP server: requests and replies free of the server library's
// types, the handler interface it serves, and the server itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/hata.hpp"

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

// What the server serves: decides which requests get their body read, and answers them.
class IstekIsleyici {
 public:
  virtual ~IstekIsleyici() = default;
  // Returns true when the body of `istek` is worth reading (at most SIHIRBAZ_GOVDE_SINIRI
  // bytes); other requests are answered from their header. `dinleyici` is the listener's port.
  virtual bool govdeGerekir(const SihirbazIstek& istek, int dinleyici) const = 0;
  // Answers one request; runs on a task of its own for requests with a body.
  virtual SihirbazYanit ServeHTTP(const SihirbazIstek& istek, int dinleyici) = 0;
};

// Serves an IstekIsleyici on 127.0.0.1 with a port chosen by the system, each request on a task of
// its own; the header of a request must arrive within 10 seconds.
class SihirbazSunucu {
 public:
  explicit SihirbazSunucu(std::shared_ptr<IstekIsleyici> isleyici);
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

  struct Ic;  // the server's inner state, defined in sihirbaz_sunucu.cpp

 private:
  std::shared_ptr<Ic> ic_;
};
