// Address rules: parsing web addresses, the application's own pages and other sites.
#include "adres.hpp"

#include <algorithm>

namespace {

std::string kucuk(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool harfMi(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool rakamMi(char c) { return c >= '0' && c <= '9'; }
bool onaltilikMi(char c) { return rakamMi(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Checks the %XX escapes of a part of an address.
bool kacislarGecerli(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (i + 2 >= s.size() || !onaltilikMi(s[i + 1]) || !onaltilikMi(s[i + 2])) return false;
    i += 2;
  }
  return true;
}

bool konakGecerli(const std::string& konak) {
  std::string_view ad = konak;
  std::string_view port;
  if (!ad.empty() && ad.front() == '[') {
    std::size_t kapa = ad.find(']');
    if (kapa == std::string_view::npos) return false;
    std::string_view kalan = ad.substr(kapa + 1);
    if (!kalan.empty()) {
      if (kalan.front() != ':') return false;
      port = kalan.substr(1);
    }
    ad = ad.substr(1, kapa - 1);
    for (char c : ad) {
      if (!onaltilikMi(c) && c != ':' && c != '.' && c != '%') return false;
    }
  } else {
    std::size_t iki = ad.rfind(':');
    if (iki != std::string_view::npos) {
      port = ad.substr(iki + 1);
      ad = ad.substr(0, iki);
    }
    static const std::string_view izinli = "-._~!$&'()*+,;=%";
    for (char c : ad) {
      unsigned char b = static_cast<unsigned char>(c);
      if (!harfMi(c) && !rakamMi(c) && b < 0x80 && izinli.find(c) == std::string_view::npos) {
        return false;
      }
    }
    if (!kacislarGecerli(ad)) return false;
  }
  return std::all_of(port.begin(), port.end(), rakamMi);
}

}  // namespace

// Splits an address into scheme, host and path. Like the usual parsers of web addresses it
// accepts relative addresses (no scheme, no host) and refuses control characters, bad
// escapes and malformed hosts.
std::optional<Adres> adresCoz(std::string_view s) {
  for (char c : s) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) return std::nullopt;
  }
  Adres a;
  std::size_t diyez = s.find('#');
  if (diyez != std::string_view::npos) s = s.substr(0, diyez);
  if (!s.empty() && harfMi(s.front())) {
    std::size_t i = 1;
    while (i < s.size() &&
           (harfMi(s[i]) || rakamMi(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) {
      ++i;
    }
    if (i < s.size() && s[i] == ':') {
      a.Sema = kucuk(std::string(s.substr(0, i)));
      s = s.substr(i + 1);
    }
  } else if (!s.empty() && s.front() == ':') {
    return std::nullopt;  // a scheme cannot be empty
  }
  std::size_t soru = s.find('?');
  std::string_view yolVeKonak = s.substr(0, soru);
  if (yolVeKonak.substr(0, 2) == "//") {
    std::string_view yetki = yolVeKonak.substr(2);
    std::size_t bolu = yetki.find('/');
    std::string_view yol = bolu == std::string_view::npos ? std::string_view() : yetki.substr(bolu);
    yetki = yetki.substr(0, bolu);
    std::size_t et = yetki.rfind('@');
    if (et != std::string_view::npos) yetki = yetki.substr(et + 1);
    a.Konak = std::string(yetki);
    if (!konakGecerli(a.Konak)) return std::nullopt;
    a.Yol = std::string(yol);
  } else {
    a.Yol = std::string(yolVeKonak);
  }
  if (!kacislarGecerli(a.Yol)) return std::nullopt;
  return a;
}

// Returns the host name without port and brackets.
std::string konakAdi(const std::string& konak) {
  if (!konak.empty() && konak.front() == '[') {
    std::size_t kapa = konak.find(']');
    return konak.substr(1, kapa - 1);
  }
  std::size_t iki = konak.rfind(':');
  return iki == std::string::npos ? konak : konak.substr(0, iki);
}

bool disAdresMi(const std::string& baslangic, const std::string& hedef) {
  auto h = adresCoz(hedef);
  if (!h || (h->Sema != "http" && h->Sema != "https")) return false;
  auto b = adresCoz(baslangic);
  if (!b) return false;
  std::string ad = konakAdi(h->Konak);
  if (ad == "127.0.0.1" || ad == "localhost") return false;
  return kucuk(h->Konak) != kucuk(b->Konak);
}

// Pages of other sites that the window reaches get nothing.
bool uygulamaSayfasiMi(const std::string& gonderen, const std::string& baslangic) {
  auto g = adresCoz(gonderen);
  if (!g || (g->Sema != "http" && g->Sema != "https") || g->Konak.empty()) return false;
  return !disAdresMi(baslangic, gonderen);
}

YeniPencere yeniPencereKarari(const std::string& baslangic, const std::string& adres) {
  if (adres.empty() || kucuk(adres) == "about:blank") return YeniPencere::Acilir;
  if (disAdresMi(baslangic, adres)) return YeniPencere::Dis;
  auto a = adresCoz(adres);
  if (!a) return YeniPencere::Hicbiri;
  if (a->Sema == "http" || a->Sema == "https") return YeniPencere::Acilir;
  if (a->Sema == "mailto") return YeniPencere::Dis;
  return YeniPencere::Hicbiri;
}
