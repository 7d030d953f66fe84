// The HTTP client, the portable half: header lookup, the default agent and the seam through
// which tests replace the platform's client.
#include "platform/http_istemci.hpp"

#include <chrono>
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

namespace {

bool yonlendirmeMi(const HttpYanit& y) {
  const int d = y.Durum;
  return (d == 301 || d == 302 || d == 303 || d == 307 || d == 308) && !y.baslik("Location").empty();
}

// The scheme and authority of an address as written ("https://Ornek.com:8443"), or "".
std::string kok(const std::string& adres) {
  const size_t iki = adres.find("://");
  if (iki == std::string::npos) return "";
  return adres.substr(0, adres.find_first_of("/?#", iki + 3));
}

}  // namespace

std::string adresCozumle(const std::string& taban, const std::string& konum) {
  // A scheme: letters, digits, "+", "-", "." before the first ":", ahead of any "/", "?", "#".
  const size_t iki = konum.find(':');
  if (iki != std::string::npos && iki > 0 && konum.find_first_of("/?#") > iki) {
    bool sema = true;
    for (size_t i = 0; i < iki; ++i) {
      const char c = konum[i];
      sema = sema && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')));
    }
    if (sema) return konum;
  }
  const std::string k = kok(taban);
  if (konum.rfind("//", 0) == 0) return taban.substr(0, taban.find(':') + 1) + konum;
  if (konum.empty() || konum[0] == '#') return taban.substr(0, taban.find('#')) + konum;
  const std::string yolu = taban.substr(k.size(), taban.find_first_of("?#", k.size()) - k.size());
  if (konum[0] == '/') return k + konum;
  if (konum[0] == '?') return k + yolu + konum;
  const size_t bolu = yolu.rfind('/');
  return k + (bolu == std::string::npos ? "/" : yolu.substr(0, bolu + 1)) + konum;
}

std::string adresKaynagi(const std::string& adres) {
  // What two parsers might read differently (a backslash, a blank, a control) is no site.
  for (char c : adres) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7f || c == '\\') return "";
  }
  const std::string a = kucukHarf(adres);
  std::string sema;
  if (a.rfind("https://", 0) == 0) {
    sema = "https";
  } else if (a.rfind("http://", 0) == 0) {
    sema = "http";
  } else {
    return "";
  }
  const size_t bas = sema.size() + 3;
  std::string konak = a.substr(bas, a.find_first_of("/?#", bas) - bas);
  if (konak.empty() || konak.find('@') != std::string::npos) return "";
  std::string port;
  if (konak.front() == '[') {
    const size_t kapa = konak.find(']');
    if (kapa == std::string::npos) return "";
    port = konak.substr(kapa + 1);
    konak.resize(kapa + 1);
    if (!port.empty()) {
      if (port.front() != ':') return "";
      port.erase(0, 1);
    }
  } else if (const size_t i = konak.rfind(':'); i != std::string::npos) {
    port = konak.substr(i + 1);
    konak.resize(i);
  }
  if (konak.empty() || konak == "[]" || port.size() > 5) return "";
  for (char c : port) {
    if (c < '0' || c > '9') return "";
  }
  if (!port.empty() && std::stoi(port) > 65535) return "";
  port = port.empty() ? (sema == "https" ? "443" : "80") : std::to_string(std::stoi(port));
  return sema + "://" + konak + ":" + port;
}

Hata httpGonder(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca) {
  HttpIslevi yerine;
  {
    std::lock_guard<std::mutex> k(httpKilidi);
    yerine = httpYerine;
  }
  auto gonder = [&](const HttpIstek& i, HttpYanit& y, const HttpParca& p) {
    return yerine ? yerine(i, y, p) : httpGonderSistem(i, y, p);
  };
  if (istek.Yon != Yonlendirme::AyniKaynak) return gonder(istek, yanit, parca);

  // Each hop is its own exchange of the client, which follows none itself; this loop follows
  // those that stay on the site and keeps the one deadline over all of them.
  const std::string kaynak = adresKaynagi(istek.Adres);
  const auto son = std::chrono::steady_clock::now() + istek.Sinir;
  HttpIstek adim = istek;
  for (int sayi = 0;; ++sayi) {
    std::size_t atilan = 0;
    HttpParca sarili;
    if (parca) {
      sarili = [&](const HttpYanit& y, std::string_view p) {
        // A redirect's own body is no part of the answer; a small one is read and dropped.
        if (!yonlendirmeMi(y)) return parca(y, p);
        atilan += p.size();
        return atilan <= 65536;
      };
    }
    Hata h = gonder(adim, yanit, sarili);
    if (!yonlendirmeMi(yanit)) return h;
    const std::string hedef = adresCozumle(adim.Adres, yanit.baslik("Location"));
    const std::string hedefKaynagi = adresKaynagi(hedef);
    if (kaynak.empty() || hedefKaynagi != kaynak) return Hata(hedefKaynagi, kHataYonlendirme);
    if (sayi >= 10) return Hata("HTTP isteği başarısız: çok fazla yönlendirme");
    const auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(
        son - std::chrono::steady_clock::now());
    if (kalan.count() <= 0) return Hata("HTTP isteği zaman aşımına uğradı");
    adim.Sinir = kalan;
    adim.Adres = hedef;
    // As browsers do: 303, and 301 or 302 after a POST, go on as GET without the body.
    if (yanit.Durum == 303 || ((yanit.Durum == 301 || yanit.Durum == 302) && adim.Yontem == "POST")) {
      adim.Yontem = "GET";
      adim.Govde.clear();
      std::erase_if(adim.Basliklar,
                    [](const auto& b) { return buyukKucukEsit(b.first, "Content-Type"); });
    }
  }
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
