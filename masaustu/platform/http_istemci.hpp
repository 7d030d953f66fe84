// The HTTP client: one request and its answer within one deadline for the whole exchange,
// the body whole or piece by piece, and the seam through which tests replace the client.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/hata.hpp"

// Which redirects a request follows.
enum class Yonlendirme {
  Izle,        // any, as a browser does, but never from https down to plain http
  AyniKaynak,  // only to the request's own scheme, host and port; any other is an error
};

struct HttpIstek {
  std::string Yontem = "GET";
  std::string Adres;
  std::vector<std::pair<std::string, std::string>> Basliklar;
  std::string Govde;
  // Limit on the whole exchange, from connecting to the last byte of the body.
  std::chrono::milliseconds Sinir = std::chrono::milliseconds(25000);
  Yonlendirme Yon = Yonlendirme::Izle;
  // With a non-zero `HizSuresi`: fewer than `EnDusukHiz` bytes a second, on average over that
  // long, ends the exchange with the error kind kHataYavas.
  long long EnDusukHiz = 0;
  std::chrono::milliseconds HizSuresi{0};
  // Asked now and then during the exchange (at least once a second, also while nothing
  // arrives); true ends it with the error kind kHataVazgecildi.
  std::function<bool()> Vazgec;
};

struct HttpYanit {
  int Durum = 0;  // HTTP status
  std::vector<std::pair<std::string, std::string>> Basliklar;
  std::optional<long long> Uzunluk;  // Content-Length when the server sent one
  std::string Govde;                 // the body, unless a piece function took it
  // Returns the first header of that name (case-insensitive), or "".
  std::string baslik(std::string_view ad) const;
};

// Receives the body piece by piece once the headers are known; false aborts the exchange.
using HttpParca = std::function<bool(const HttpYanit& yanit, std::string_view parca)>;
// Sends the request. An error means no answer (or a body that broke off); any status,
// 404 included, is an answer. With Yonlendirme::AyniKaynak a redirect elsewhere is the error
// kind kHataYonlendirme, with the refused address's scheme, host and port as its text.
Hata httpGonder(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca = {});
// The platform's own HTTP client (libcurl / WinHTTP), behind httpGonder. With
// Yonlendirme::AyniKaynak it follows no redirect and returns the redirect as the answer.
Hata httpGonderSistem(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca);
// Returns the absolute address that `konum` (a Location header's value) names when read on
// the page at `taban`: an absolute address as it is, "//host/…" with the scheme of `taban`,
// "/yol" on the host of `taban`, anything else beside the last "/" of its path.
std::string adresCozumle(const std::string& taban, const std::string& konum);
// Returns the scheme, host and port of an http or https address in lower case, the default
// port written out ("https://ornek.com:443"); "" for any other address or one with a user part.
std::string adresKaynagi(const std::string& adres);
// Replaces the HTTP client, for tests; an empty function restores the real one.
using HttpIslevi = std::function<Hata(const HttpIstek&, HttpYanit&, const HttpParca&)>;
void httpIstemciDegistir(HttpIslevi islev);
// Sets the client's default User-Agent (sent unless a request names its own); "Vorlek" until
// the program sets its own with its version.
void httpAjaniAyarla(const std::string& ajan);
// Returns the client's default User-Agent.
std::string httpAjani();
