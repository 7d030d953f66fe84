// The HTTP client, the portable half: header lookup, the default agent and the seam through
// which tests replace the platform's client.
#include "platform/http_istemci.hpp"

#include <mutex>

#include "platform/metin.hpp"

namespace {
std::mutex httpKilidi;
HttpIslevi httpYerine;
std::string varsayilanAjan = "Vorlek";
}  // namespace

std::string HttpYanit::baslik(std::string_view ad) const {
  for (const auto& [a, d] : Basliklar) {
    if (buyukKucukEsit(a, ad)) return d;
  }
  return "";
}

Hata httpGonder(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca) {
  HttpIslevi yerine;
  {
    std::lock_guard<std::mutex> k(httpKilidi);
    yerine = httpYerine;
  }
  if (yerine) return yerine(istek, yanit, parca);
  return httpGonderSistem(istek, yanit, parca);
}

void httpIstemciDegistir(HttpIslevi islev) {
  std::lock_guard<std::mutex> k(httpKilidi);
  httpYerine = std::move(islev);
}

void httpAjaniAyarla(const std::string& ajan) {
  std::lock_guard<std::mutex> k(httpKilidi);
  varsayilanAjan = ajan;
}

std::string httpAjani() {
  std::lock_guard<std::mutex> k(httpKilidi);
  return varsayilanAjan;
}
