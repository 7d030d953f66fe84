// The page bridge: the bridge script text, page message dispatch, the open-port table and
// the read pumps of open ports.
#include "yerlesik.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "gomulu.hpp"
#include "ortam.hpp"
#include "pencere.hpp"
#include "platform.hpp"
#include "urun.hpp"

using json = nlohmann::json;
using sirali_json = nlohmann::ordered_json;

namespace {

// ---- Addresses ----

// The parts of an address that the bridge's rules look at.
struct Adres {
  std::string Sema;   // lower case; empty for a relative address
  std::string Konak;  // host with port, as written; empty without an authority
  std::string Yol;
};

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

// ---- Text of replies and events ----

// Strings from devices and the system may hold bytes that are not UTF-8; they are replaced
// rather than letting the encoder throw.
template <typename J>
std::string jsonMetni(const J& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

void betikGonder(const std::string& jsonText) {
  betikCalistir("window.__vorlekAl && window.__vorlekAl(" + jsonText + ")");
}

// ---- Reading arguments ----

long long sayiArg(const json& m, const char* ad, long long varsayilan) {
  auto it = m.find(ad);
  if (it == m.end() || !it->is_number()) return varsayilan;
  if (it->is_number_unsigned()) {
    auto u = it->get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())
               ? std::numeric_limits<long long>::max()
               : static_cast<long long>(u);
  }
  if (it->is_number_integer()) return it->get<long long>();
  double d = std::trunc(it->get<double>());
  if (!(d > -9.2e18)) return std::numeric_limits<long long>::min();
  if (!(d < 9.2e18)) return std::numeric_limits<long long>::max();
  return static_cast<long long>(d);
}

int tamsayiArg(const json& m, const char* ad, int varsayilan) {
  long long v = sayiArg(m, ad, varsayilan);
  return static_cast<int>(
      std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::string metinArg(const json& m, const char* ad) {
  auto it = m.find(ad);
  return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<bool> mantikArg(const json& m, const char* ad) {
  auto it = m.find(ad);
  if (it == m.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

// ---- Shared state ----

// The full-screen and kiosk states last reported to the application page.
std::atomic<bool> sonTamEkran{false};
std::atomic<bool> sonKiosk{false};

// The open-port table: one lock guards the map and the key counter. The map is never
// destroyed: read pumps on their own tasks may still take a port out of it while the process
// ends.
std::mutex portKilidi;
std::map<long long, std::shared_ptr<SeriPort>>& acikPortlar =
    *new std::map<long long, std::shared_ptr<SeriPort>>();
long long anahtarSayaci = 0;

std::mutex islevKilidi;
SeriListeIslevi listeIslevi;
SeriAcIslevi acIslevi;

std::mutex hizmetKilidi;
SayfaHizmetleri hizmetler;

SayfaHizmetleri hizmet() {
  std::lock_guard<std::mutex> kilit(hizmetKilidi);
  SayfaHizmetleri h = hizmetler;
  if (!h.DisAc) h.DisAc = disAc;
  if (!h.Bildirim) h.Bildirim = bildirimGoster;
  if (!h.Okunmamis) h.Okunmamis = okunmamisGoster;
  return h;
}

std::vector<SeriBilgi> portListesi() {
  SeriListeIslevi f;
  {
    std::lock_guard<std::mutex> kilit(islevKilidi);
    f = listeIslevi;
  }
  if (f) return f();
  Hata yok;
  return seriPortlar(yok);
}

Hata portAc(const std::string& ad, int baud, int veri, int dur, const std::string& parite,
            std::shared_ptr<SeriPort>& port) {
  SeriAcIslevi f;
  {
    std::lock_guard<std::mutex> kilit(islevKilidi);
    f = acIslevi;
  }
  if (f) return f(ad, baud, veri, dur, parite, port);
  return seriAc(ad, baud, veri, dur, parite, port);
}

std::shared_ptr<SeriPort> portBul(long long anahtar) {
  std::lock_guard<std::mutex> kilit(portKilidi);
  auto it = acikPortlar.find(anahtar);
  return it == acikPortlar.end() ? nullptr : it->second;
}

std::shared_ptr<SeriPort> portCikar(long long anahtar) {
  std::lock_guard<std::mutex> kilit(portKilidi);
  auto it = acikPortlar.find(anahtar);
  if (it == acikPortlar.end()) return nullptr;
  auto port = std::move(it->second);
  acikPortlar.erase(it);
  return port;
}

// ---- Messages ----

// A message's outcome: a reply value, an error text, or no reply at all.
struct Sonuc {
  bool Yanit = true;
  bool Ok = true;
  sirali_json Veri;
  std::string Hata;
};

Sonuc basari(sirali_json veri) { return {true, true, std::move(veri), {}}; }
Sonuc hataSonucu(std::string metin) { return {true, false, nullptr, std::move(metin)}; }
Sonuc yanitYok() { return {false, true, nullptr, {}}; }

Sonuc seriAcMesaji(const json& m) {
  std::string ad = metinArg(m, "port");
  int baud = tamsayiArg(m, "baud", 9600);
  int veri = tamsayiArg(m, "veri", 8);
  std::string parite = metinArg(m, "parite");
  int dur = tamsayiArg(m, "dur", 1);
  std::shared_ptr<SeriPort> port;
  Hata hata = portAc(ad, baud, veri, dur, parite, port);
  if (!hata && !port) hata = Hata("port açılamadı");
  if (hata) {
    gunluk("seri port açılamadı %s: %v", ad, hata);
    return hataSonucu("Failed to open serial port: " + hata.metin());
  }
  long long anahtar = seriKaydet(port);
  gunluk("seri port açıldı %s", ad);
  std::thread([anahtar, port]() { seriOku(anahtar, port); }).detach();
  return basari(anahtar);
}

Sonuc seriYazMesaji(const json& m) {
  auto port = portBul(sayiArg(m, "k", 0));
  if (!port) return hataSonucu("InvalidStateError: port kapalı");
  std::string baytlar;
  if (Hata h = base64Coz(metinArg(m, "b64"), baytlar)) return hataSonucu(h.metin());
  if (!baytlar.empty()) {
    std::size_t adet = 0;
    Hata h = port->Write(std::span<const std::uint8_t>(
                             reinterpret_cast<const std::uint8_t*>(baytlar.data()), baytlar.size()),
                         adet);
    if (h) return hataSonucu(h.metin());
  }
  return basari(true);
}

Sonuc ayarOkuMesaji() {
  Urun u = urun();
  json veri = {
      {"ad", u.Ad},
      {"kiosk", sonKiosk.load()},
      {"surum", SURUM},
      {"tamEkran", sonTamEkran.load()},
      {"tamEkranBaslat", durumOku().TamEkrBaslat.value_or(u.TamEkran)},
      {"veri", veriKlasoru()},
  };
  return basari(sirali_json(veri));
}

Sonuc isle(const std::string& t, const json& m, const std::function<void()>& tamEkran,
           const std::function<void()>& kapat) {
  if (t == "dis") {
    std::string url = metinArg(m, "url");
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 ||
        url.rfind("mailto:", 0) == 0) {
      hizmet().DisAc(url);
    }
    return basari(true);
  }
  if (t == "surum") {
    Urun u = urun();
    return basari(sirali_json{{"ad", u.Ad}, {"surum", SURUM}, {"urun", u.Kod}});
  }
  if (t == "seri.liste") {
    std::vector<SeriBilgi> liste = portListesi();
    if (liste.empty()) return basari(nullptr);
    sirali_json dizi = sirali_json::array();
    for (const SeriBilgi& b : liste) {
      sirali_json giris;
      giris["ad"] = b.Ad;
      giris["aciklama"] = b.Aciklama;
      dizi.push_back(std::move(giris));
    }
    return basari(std::move(dizi));
  }
  if (t == "seri.ac") return seriAcMesaji(m);
  if (t == "seri.yaz") return seriYazMesaji(m);
  if (t == "seri.kapat") {
    if (auto port = portCikar(sayiArg(m, "k", 0))) port->Close();
    return basari(true);
  }
  if (t == "bildirim") {
    hizmet().Bildirim(metinArg(m, "baslik"), metinArg(m, "govde"));
    return basari(true);
  }
  if (t == "okunmamis") {
    hizmet().Okunmamis(sayiArg(m, "n", 0));
    return yanitYok();
  }
  if (t == "ayar.oku") return ayarOkuMesaji();
  if (t == "ayar.yaz") {
    if (auto v = mantikArg(m, "tamEkranBaslat")) {
      tamEkranKaydet(*v);
      gunluk("ayar: tam ekranda başlat = %v", *v);
    }
    return basari(true);
  }
  if (t == "pencere.tamekran") {
    if (tamEkran) tamEkran();
    return basari(true);
  }
  if (t == "pencere.kapat") {
    if (kapat) kapat();
    return yanitYok();
  }
  return yanitYok();  // a type the launcher does not know
}

// Returns true when the document that sent a message is an http or https page of the
// window's own application. Pages of other sites that the window reaches get nothing.
bool gonderenIzinli(const std::string& gonderen, const std::string& baslangic) {
  auto g = adresCoz(gonderen);
  if (!g || (g->Sema != "http" && g->Sema != "https") || g->Konak.empty()) return false;
  return !disAdresMi(baslangic, gonderen);
}

}  // namespace

// ---- Bridge script ----

std::string kopruBetigiUret() {
  Urun u = urun();
  std::string kok = u.BulutAdres;
  if (auto ortam = ortamDegiskeni("VORLEK_BULUT_ADRES"); ortam && !ortam->empty()) {
    // Only an absolute address has a root; anything else keeps the catalogue's address.
    auto a = adresCoz(*ortam);
    if (a && !a->Sema.empty() && !a->Konak.empty()) kok = a->Sema + "://" + a->Konak + "/";
  }
  json tanim = {{"ad", u.Ad},   {"baslangic", u.Baslangic},
                {"kip", u.Kip}, {"kod", u.Kod},
                {"kok", kok},   {"surum", SURUM}};
  return "window.__vorlekUrun=" + jsonMetni(tanim) + ";\n" + std::string(kopruJs());
}

// ---- Dispatch ----

void sayfaIletisi(const std::string& metin, const std::string& gonderen,
                  const std::string& baslangic, const std::function<void()>& tamEkran,
                  const std::function<void()>& kapat) {
  // Runs on a task of its own: nothing may escape it.
  try {
    if (!gonderenIzinli(gonderen, baslangic)) return;
    json m = json::parse(metin, nullptr, false);
    if (m.is_string()) m = json::parse(m.get<std::string>(), nullptr, false);
    if (!m.is_object()) return;

    json n = 0;
    if (auto it = m.find("n"); it != m.end() && it->is_number()) n = *it;
    std::string t = metinArg(m, "t");

    Sonuc s = isle(t, m, tamEkran, kapat);
    if (!s.Yanit) return;
    sirali_json yanit;
    if (!s.Ok) yanit["hata"] = s.Hata;
    yanit["n"] = sirali_json(n);
    yanit["ok"] = s.Ok;
    if (s.Ok) yanit["veri"] = std::move(s.Veri);
    betikGonder(jsonMetni(yanit));
  } catch (const std::exception& e) {
    gunluk("sayfa iletisi işlenemedi: %s", std::string(e.what()));
  } catch (...) {
    gunluk("sayfa iletisi işlenemedi");
  }
}

void sayfayaGonder(const json& nesne) { betikGonder(jsonMetni(nesne)); }

bool disAdresMi(const std::string& baslangic, const std::string& hedef) {
  auto h = adresCoz(hedef);
  if (!h || (h->Sema != "http" && h->Sema != "https")) return false;
  auto b = adresCoz(baslangic);
  if (!b) return false;
  std::string ad = konakAdi(h->Konak);
  if (ad == "127.0.0.1" || ad == "localhost") return false;
  return kucuk(h->Konak) != kucuk(b->Konak);
}

void tamEkranDurumuKaydet(bool tamEkran, bool kiosk) {
  sonTamEkran = tamEkran;
  sonKiosk = kiosk;
}

// ---- Open-port table and pumps ----

long long seriKaydet(std::shared_ptr<SeriPort> port) {
  std::lock_guard<std::mutex> kilit(portKilidi);
  long long anahtar = ++anahtarSayaci;
  acikPortlar[anahtar] = std::move(port);
  return anahtar;
}

void seriOku(long long anahtar, std::shared_ptr<SeriPort> port) {
  // Runs on a task of its own: nothing may escape it.
  try {
    std::array<std::uint8_t, 512> tampon{};
    Hata hata;
    for (;;) {
      std::size_t adet = 0;
      hata = port->Read(tampon, adet);
      adet = std::min(adet, tampon.size());
      if (adet > 0) {
        std::string_view parca(reinterpret_cast<const char*>(tampon.data()), adet);
        sayfayaGonder(json{{"b64", base64Kodla(parca)}, {"k", anahtar}, {"olay", "seri.veri"}});
      }
      if (hata) break;
    }
    bool vardi = false;
    {
      std::lock_guard<std::mutex> kilit(portKilidi);
      vardi = acikPortlar.erase(anahtar) > 0;
    }
    if (!vardi) return;  // closed on request: nothing more to say
    gunluk("seri port koptu: %v", hata);
    port->Close();
    sayfayaGonder(json{{"k", anahtar}, {"olay", "seri.kopma"}});
  } catch (const std::exception& e) {
    gunluk("seri port okunamadı: %s", std::string(e.what()));
  } catch (...) {
    gunluk("seri port okunamadı");
  }
}

void seriHepsiniKapat() {
  std::lock_guard<std::mutex> kilit(portKilidi);
  for (auto& [anahtar, port] : acikPortlar) port->Close();
  acikPortlar.clear();
}

void seriIslevleriDegistir(SeriListeIslevi liste, SeriAcIslevi ac) {
  std::lock_guard<std::mutex> kilit(islevKilidi);
  listeIslevi = std::move(liste);
  acIslevi = std::move(ac);
}

void sayfaHizmetleriDegistir(SayfaHizmetleri yeni) {
  std::lock_guard<std::mutex> kilit(hizmetKilidi);
  hizmetler = std::move(yeni);
}

// ---- Base64 ----

std::string base64Kodla(std::string_view veri) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  s.reserve((veri.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < veri.size(); i += 3) {
    std::uint32_t v = (static_cast<std::uint8_t>(veri[i]) << 16) |
                      (static_cast<std::uint8_t>(veri[i + 1]) << 8) |
                      static_cast<std::uint8_t>(veri[i + 2]);
    s += abc[v >> 18];
    s += abc[(v >> 12) & 63];
    s += abc[(v >> 6) & 63];
    s += abc[v & 63];
  }
  if (std::size_t kalan = veri.size() - i; kalan > 0) {
    std::uint32_t v = static_cast<std::uint8_t>(veri[i]) << 16;
    if (kalan == 2) v |= static_cast<std::uint8_t>(veri[i + 1]) << 8;
    s += abc[v >> 18];
    s += abc[(v >> 12) & 63];
    s += kalan == 2 ? abc[(v >> 6) & 63] : '=';
    s += '=';
  }
  return s;
}

Hata base64Coz(std::string_view metin, std::string& cikti) {
  cikti.clear();
  auto deger = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  auto hata = [&cikti](std::size_t konum) {
    cikti.clear();
    return Hata("geçersiz Base64 verisi (konum " + std::to_string(konum) + ")");
  };
  if (metin.size() % 4 != 0) return hata(metin.size() - metin.size() % 4);
  cikti.reserve(metin.size() / 4 * 3);
  for (std::size_t i = 0; i < metin.size(); i += 4) {
    bool son = i + 4 == metin.size();
    int d[4];
    int dolgu = 0;
    for (int j = 0; j < 4; ++j) {
      char c = metin[i + j];
      if (c == '=' && son && j >= 2) {
        d[j] = 0;
        ++dolgu;
        continue;
      }
      if (dolgu > 0) return hata(i + j);  // data after padding
      d[j] = deger(c);
      if (d[j] < 0) return hata(i + j);
    }
    std::uint32_t v = (d[0] << 18) | (d[1] << 12) | (d[2] << 6) | d[3];
    cikti += static_cast<char>(v >> 16);
    if (dolgu < 2) cikti += static_cast<char>((v >> 8) & 255);
    if (dolgu < 1) cikti += static_cast<char>(v & 255);
  }
  return Hata();
}
