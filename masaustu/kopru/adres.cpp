// Address rules: parsing web addresses, the application's own pages and other sites.
#include "kopru/adres.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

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

// Browsers drop C0 controls and blanks around an address and every tab and line break in it.
std::string kirpVeTemizle(std::string_view s) {
  auto bos = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!s.empty() && bos(s.front())) s.remove_prefix(1);
  while (!s.empty() && bos(s.back())) s.remove_suffix(1);
  std::string t;
  t.reserve(s.size());
  for (char c : s) {
    if (c != '\t' && c != '\n' && c != '\r') t += c;
  }
  return t;
}

int onaltilikDeger(char c) {
  if (rakamMi(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Reads one part of an IPv4 address as browsers do: decimal, "0x" hexadecimal or, with a
// leading zero, octal; false for anything else or a value beyond 2^32.
bool ipv4Parcasi(std::string_view p, std::uint64_t& deger) {
  int taban = 10;
  if (p.size() >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    taban = 16;
    p.remove_prefix(2);
  } else if (p.size() >= 2 && p[0] == '0') {
    taban = 8;
    p.remove_prefix(1);
  }
  deger = 0;
  for (char c : p) {
    int d = taban == 16 ? (onaltilikMi(c) ? onaltilikDeger(c) : -1) : (rakamMi(c) ? c - '0' : -1);
    if (d < 0 || d >= taban) return false;
    deger = deger * taban + d;
    if (deger > 0xffffffffULL) return false;
  }
  return true;
}

// The host of an http or https address as browsers keep it: escapes decoded, ASCII letters
// in lower case, IPv4 in dotted decimal; nothing for a host that browsers refuse.
std::optional<std::string> ozelKonak(std::string_view ham) {
  if (ham.empty()) return std::nullopt;
  if (ham.front() == '[') {
    if (ham.size() < 3 || ham.back() != ']') return std::nullopt;
    for (char c : ham.substr(1, ham.size() - 2)) {
      if (!onaltilikMi(c) && c != ':' && c != '.') return std::nullopt;
    }
    return kucuk(std::string(ham));
  }
  std::string konak;
  for (std::size_t i = 0; i < ham.size(); ++i) {
    if (ham[i] == '%') {
      if (i + 2 >= ham.size() || !onaltilikMi(ham[i + 1]) || !onaltilikMi(ham[i + 2])) {
        return std::nullopt;
      }
      konak += static_cast<char>(onaltilikDeger(ham[i + 1]) * 16 + onaltilikDeger(ham[i + 2]));
      i += 2;
    } else {
      konak += ham[i];
    }
  }
  static const std::string_view yasak = " #%/:<>?@[\\]^|";
  for (char c : konak) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f || yasak.find(c) != std::string_view::npos) return std::nullopt;
  }
  konak = kucuk(std::move(konak));
  if (konak.empty()) return std::nullopt;

  // A host whose last label is a number is an IPv4 address, in one of its number forms.
  std::vector<std::string_view> parcalar;
  std::string_view kalan = konak;
  for (;;) {
    std::size_t nokta = kalan.find('.');
    parcalar.push_back(kalan.substr(0, nokta));
    if (nokta == std::string_view::npos) break;
    kalan = kalan.substr(nokta + 1);
  }
  if (parcalar.size() > 1 && parcalar.back().empty()) parcalar.pop_back();
  std::string_view son = parcalar.back();
  const bool sayi = !son.empty() && (std::all_of(son.begin(), son.end(), rakamMi) ||
                                     (son.size() >= 2 && son[0] == '0' && son[1] == 'x' &&
                                      std::all_of(son.begin() + 2, son.end(), onaltilikMi)));
  if (!sayi) return konak;
  if (parcalar.size() > 4) return std::nullopt;
  std::uint64_t adres = 0;
  for (std::size_t i = 0; i < parcalar.size(); ++i) {
    std::uint64_t d = 0;
    if (parcalar[i].empty() || !ipv4Parcasi(parcalar[i], d)) return std::nullopt;
    if (i + 1 < parcalar.size()) {
      if (d > 255) return std::nullopt;
      adres |= d << (8 * (3 - i));
    } else {
      if (d >= (1ULL << (8 * (5 - parcalar.size())))) return std::nullopt;
      adres |= d;
    }
  }
  return std::to_string(adres >> 24) + "." + std::to_string((adres >> 16) & 255) + "." +
         std::to_string((adres >> 8) & 255) + "." + std::to_string(adres & 255);
}

// The authority and path of an http or https address, read as browsers read them: any
// slashes and backslashes before the authority, the authority ending at the first "/", "\\"
// or "?", user info up to its last "@", the scheme's default port dropped.
std::optional<Adres> ozelAdres(std::string sema, std::string_view s) {
  Adres a;
  a.Sema = std::move(sema);
  while (!s.empty() && (s.front() == '/' || s.front() == '\\')) s.remove_prefix(1);
  std::size_t son = s.find_first_of("/\\?");
  std::string_view yetki = s.substr(0, son);
  std::string_view yol = son == std::string_view::npos ? std::string_view() : s.substr(son);
  yol = yol.substr(0, yol.find('?'));
  std::size_t et = yetki.rfind('@');
  if (et != std::string_view::npos) yetki = yetki.substr(et + 1);

  std::string_view ad = yetki;
  std::string_view port;
  bool portVar = false;
  std::size_t kapa = ad.empty() || ad.front() != '[' ? 0 : ad.find(']');
  if (kapa == std::string_view::npos) return std::nullopt;
  std::size_t iki = ad.find(':', kapa);
  if (iki != std::string_view::npos) {
    port = ad.substr(iki + 1);
    ad = ad.substr(0, iki);
    portVar = !port.empty();
  }
  auto konak = ozelKonak(ad);
  if (!konak) return std::nullopt;
  a.Konak = *konak;
  if (portVar) {
    if (!std::all_of(port.begin(), port.end(), rakamMi)) return std::nullopt;
    unsigned long deger = 0;
    for (char c : port) {
      deger = deger * 10 + static_cast<unsigned long>(c - '0');
      if (deger > 65535) return std::nullopt;
    }
    const unsigned long varsayilan = a.Sema == "https" ? 443 : 80;
    if (deger != varsayilan) {
      a.Konak += ':';
      a.Konak += std::to_string(deger);
    }
  }
  a.Yol = std::string(yol);
  std::replace(a.Yol.begin(), a.Yol.end(), '\\', '/');
  if (!kacislarGecerli(a.Yol)) return std::nullopt;
  return a;
}

}  // namespace

// Splits an address into scheme, host and path. Like the usual parsers of web addresses it
// accepts relative addresses (no scheme, no host) and refuses control characters, bad
// escapes and malformed hosts; http and https addresses are read as browsers read them.
std::optional<Adres> adresCoz(std::string_view girdi) {
  const std::string temiz = kirpVeTemizle(girdi);
  std::string_view s = temiz;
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
      if (a.Sema == "http" || a.Sema == "https") return ozelAdres(a.Sema, s);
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

// Pages of other sites that the window reaches get nothing; every local server is on
// 127.0.0.1, so another port (or another name of the machine) is another site.
bool uygulamaSayfasiMi(const std::string& gonderen, const std::string& baslangic) {
  return kopruGondereniMi(gonderen, {adresKokeni(baslangic)}, KopruGorunumu::Ana);
}

YeniPencere yeniPencereKarari(const std::string& baslangic, const std::string& adres) {
  const std::string k = kucuk(adres);
  if (adres.empty() || k == "about:blank" || k == "about:srcdoc") return YeniPencere::Acilir;
  if (disAdresMi(baslangic, adres)) return YeniPencere::Dis;
  auto a = adresCoz(adres);
  if (!a) return YeniPencere::Hicbiri;
  if (a->Sema == "http" || a->Sema == "https") return YeniPencere::Acilir;
  // A receipt, a PDF or an attachment that the page made itself.
  if (a->Sema == "blob" || a->Sema == "data") return YeniPencere::Acilir;
  // The mail program, the phone: what a browser hands to the system too.
  if (a->Sema == "mailto" || a->Sema == "tel" || a->Sema == "sms") return YeniPencere::Dis;
  return YeniPencere::Hicbiri;
}

std::string adresKokeni(std::string_view adres) {
  auto a = adresCoz(adres);
  if (!a || (a->Sema != "http" && a->Sema != "https") || a->Konak.empty()) return {};
  return a->Sema + "://" + a->Konak;
}

bool kopruGondereniMi(const std::string& gonderen, const std::vector<std::string>& siteler,
                      KopruGorunumu gorunum) {
  if (gorunum == KopruGorunumu::YabanciAcilir) return false;
  const std::string koken = adresKokeni(gonderen);
  return !koken.empty() && std::find(siteler.begin(), siteler.end(), koken) != siteler.end();
}
