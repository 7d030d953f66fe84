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

struct HttpIstek {
  std::string Yontem = "GET";
  std::string Adres;
  std::vector<std::pair<std::string, std::string>> Basliklar;
  std::string Govde;
  // Limit on the whole exchange, from connecting to the last byte of the body.
  std::chrono::milliseconds Sinir = std::chrono::milliseconds(25000);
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
// 404 included, is an answer.
Hata httpGonder(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca = {});
// The platform's own HTTP client (libcurl / WinHTTP), behind httpGonder.
Hata httpGonderSistem(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca);
// Replaces the HTTP client, for tests; an empty function restores the real one.
using HttpIslevi = std::function<Hata(const HttpIstek&, HttpYanit&, const HttpParca&)>;
void httpIstemciDegistir(HttpIslevi islev);
// Sets the client's default User-Agent (sent unless a request names its own); "Vorlek" until
// the program sets its own with its version.
void httpAjaniAyarla(const std::string& ajan);
// Returns the client's default User-Agent.
std::string httpAjani();
