// The page bridge: the bridge script text, page message dispatch, and the way out to the
// page (the script runner that replies and events take).
#include "kopru/kopru.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "kopru/adres.hpp"
#include "platform/base64.hpp"
#include "platform/gomulu.hpp"
#include "platform/kalici.hpp"
#include "kopru/kopru_port.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"
#include "kopru/tam_ekran.hpp"
#include "cekirdek/urun.hpp"

using json = nlohmann::json;
using sirali_json = nlohmann::ordered_json;

namespace {

// ---- Text of replies and events ----

// Strings from devices and the system may hold bytes that are not UTF-8; they are replaced
// rather than letting the encoder throw.
template <typename J>
std::string jsonMetni(const J& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

void betikGonder(const std::string& jsonText) { betikCalistir(alBetigi(jsonText)); }

// Sends `jsonText` to the document behind `yanit`, or through the script runner without one.
void belgeyeGonder(const std::function<void(const std::string&)>& yanit,
                   const std::string& jsonText) {
  if (yanit) {
    yanit(jsonText);
  } else {
    betikGonder(jsonText);
  }
}

// The script runner and its lock; it lives to the end of the process, since page-message
// tasks may still send while the process ends.
struct Calistirici {
  std::mutex Kilit;
  BetikCalistirici Islev;
};

Calistirici& calistirici() {
  static Kalici<Calistirici> c;
  return *c;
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

Sonuc seriAcMesaji(const json& m, const SayfaIslevleri& islevler) {
  std::string ad = metinArg(m, "port");
  SeriAyar ayar;
  ayar.Baud = tamsayiArg(m, "baud", 9600);
  ayar.VeriBiti = tamsayiArg(m, "veri", 8);
  ayar.Parite = metinArg(m, "parite");
  ayar.DurBiti = tamsayiArg(m, "dur", 1);
  ayar.Akis = metinArg(m, "akis");
  // A missing name (or one that is no text) is the default; a named one must be known.
  SeriAyar denetlenen = ayar;
  if (denetlenen.Parite.empty()) denetlenen.Parite = "none";
  if (denetlenen.Akis.empty()) denetlenen.Akis = ayar.Akis = "none";
  long long anahtar = 0;
  Hata hata = seriAyarDenetle(denetlenen);
  if (!hata) {
    hata = seriSahipliAc(
        ad, ayar, [yanit = islevler.Yanit](const std::string& olay) { belgeyeGonder(yanit, olay); },
        islevler.PortSahibi, anahtar);
  }
  if (hata) {
    gunluk("seri port açılamadı %s: %v", ad, hata);
    return hataSonucu("Failed to open serial port: " + hata.metin());
  }
  gunluk("seri port açıldı %s", ad);
  if (auto port = seriBul(anahtar)) {
    std::thread([anahtar, port]() { seriOku(anahtar, port); }).detach();
  }
  return basari(anahtar);
}

Sonuc seriSinyalMesaji(const json& m) {
  auto port = seriBul(sayiArg(m, "k", 0));
  if (!port) return hataSonucu("InvalidStateError: port kapalı");
  SeriCikislar c;
  c.Dtr = mantikArg(m, "dtr");
  c.Rts = mantikArg(m, "rts");
  c.Brk = mantikArg(m, "brk");
  if (Hata h = port->CikislariAyarla(c)) return hataSonucu("sinyaller ayarlanamadı: " + h.metin());
  return basari(nullptr);
}

Sonuc seriSinyallerMesaji(const json& m) {
  auto port = seriBul(sayiArg(m, "k", 0));
  if (!port) return hataSonucu("InvalidStateError: port kapalı");
  SeriGirisler g;
  if (Hata h = port->GirisleriOku(g)) return hataSonucu("sinyaller okunamadı: " + h.metin());
  return basari(sirali_json{{"cts", g.Cts}, {"dcd", g.Dcd}, {"dsr", g.Dsr}, {"ri", g.Ri}});
}

Sonuc seriYazMesaji(const json& m) {
  auto port = seriBul(sayiArg(m, "k", 0));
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
  const TamEkranDurumu son = sonTamEkranDurumu();
  json veri = {
      {"ad", u.Ad},
      {"kiosk", son.Kiosk},
      {"surum", SURUM},
      {"tamEkran", son.TamEkran},
      {"tamEkranBaslat", tamEkranBaslatTercihi()},
      {"veri", veriKlasoru()},
  };
  return basari(sirali_json(veri));
}

Sonuc isle(const std::string& t, const json& m, const SayfaIslevleri& islevler) {
  if (t == "dis") {
    std::string url = metinArg(m, "url");
    if ((url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 ||
         url.rfind("mailto:", 0) == 0) &&
        islevler.DisAc) {
      islevler.DisAc(url);
    }
    return basari(true);
  }
  if (t == "surum") {
    Urun u = urun();
    return basari(sirali_json{{"ad", u.Ad}, {"surum", SURUM}, {"urun", u.Kod}});
  }
  if (t == "seri.liste") {
    std::vector<SeriBilgi> liste = seriListele();
    if (liste.empty()) return basari(nullptr);
    sirali_json dizi = sirali_json::array();
    for (const SeriBilgi& b : liste) dizi.push_back(seriGirisi(b));
    return basari(std::move(dizi));
  }
  if (t == "seri.ac") return seriAcMesaji(m, islevler);
  if (t == "seri.yaz") return seriYazMesaji(m);
  if (t == "seri.sinyal") return seriSinyalMesaji(m);
  if (t == "seri.sinyaller") return seriSinyallerMesaji(m);
  if (t == "seri.kapat") {
    if (auto port = seriCikar(sayiArg(m, "k", 0))) {
      if (Hata h = port->Close()) gunluk("seri port kapatılırken hata: %v", h.metin());
    }
    return basari(true);
  }
  if (t == "bildirim") {
    if (islevler.Bildirim) islevler.Bildirim(metinArg(m, "baslik"), metinArg(m, "govde"));
    return basari(true);
  }
  if (t == "okunmamis") {
    if (islevler.Okunmamis) islevler.Okunmamis(sayiArg(m, "n", 0));
    return yanitYok();
  }
  if (t == "ayar.oku") return ayarOkuMesaji();
  if (t == "ayar.yaz") {
    if (auto v = mantikArg(m, "tamEkranBaslat")) {
      if (Hata h = tamEkranKaydet(*v)) {
        gunluk("ayar kaydedilemedi: %v", h);
        return hataSonucu("Ayar kaydedilemedi: " + h.metin());
      }
      gunluk("ayar: tam ekranda başlat = %v", *v);
    }
    return basari(true);
  }
  if (t == "pencere.tamekran") {
    if (islevler.TamEkran) islevler.TamEkran();
    return basari(true);
  }
  if (t == "pencere.kapat") {
    if (islevler.Kapat) islevler.Kapat();
    return yanitYok();
  }
  return yanitYok();  // a type the launcher does not know
}

}  // namespace

// ---- Bridge script ----

namespace {

// VORLEK_BULUT_ADRES as it is set ("" when not), with its parts when it is an absolute address,
// and whether it names a page of its own (a path other than the root, a query or a fragment).
struct OrtamBulutAdresi {
  std::string Metin;
  std::optional<Adres> Parca;
  bool KendiSayfasi = false;
};
OrtamBulutAdresi ortamBulutAdresi() {
  OrtamBulutAdresi o;
  o.Metin = ortamDegiskeni("VORLEK_BULUT_ADRES").value_or("");
  if (o.Metin.empty()) return o;
  o.Parca = adresCoz(o.Metin);
  if (!o.Parca || o.Parca->Sema.empty() || o.Parca->Konak.empty()) {
    o.Parca.reset();
    return o;
  }
  o.KendiSayfasi = !(o.Parca->Yol.empty() || o.Parca->Yol == "/") ||
                   o.Metin.find_first_of("?#") != std::string::npos;
  return o;
}

}  // namespace

std::string bulutAcilisAdresi(const Urun& u) {
  const OrtamBulutAdresi o = ortamBulutAdresi();
  if (o.Metin.empty()) return u.BulutAdres + u.Baslangic;
  if (!o.Parca || o.KendiSayfasi) return o.Metin;
  return o.Parca->Sema + "://" + o.Parca->Konak + "/" + u.Baslangic;
}

std::string kopruBetigiUret() {
  Urun u = urun();
  std::string kok = u.BulutAdres;
  std::string acilis;
  // Only an absolute address has a root; anything else keeps the catalogue's address. A cloud
  // address that names a page of its own is opened whole: the root's redirect to the start
  // page leaves that one page where it is ("acilis").
  if (const OrtamBulutAdresi o = ortamBulutAdresi(); o.Parca) {
    kok = o.Parca->Sema + "://" + o.Parca->Konak + "/";
    if (u.Kip == "bulut" && o.KendiSayfasi) acilis = o.Metin;
  }
  json tanim = {{"ad", u.Ad},   {"baslangic", u.Baslangic},
                {"kip", u.Kip}, {"kod", u.Kod},
                {"kok", kok},   {"surum", SURUM}};
  if (!acilis.empty()) tanim["acilis"] = acilis;
  return "window.__vorlekUrun=" + jsonMetni(tanim) + ";\n" + std::string(kopruJs());
}

std::string kopruBetigiUret(const std::string& baslangic) {
  // The check runs before any script of the page and reads only what a page cannot change: its
  // window's place, its location, and whether its opener is of its own origin (a pop-up that a
  // frame of another site opened is that site's window, whatever address it shows). A blank
  // window counts by the origin it took from its maker: a web view that keeps the blank
  // window's script world for the maker's page it then loads keeps the bridge with it.
  return "(function () {\n"
         "  var siteler = " +
         jsonMetni(json(kopruSiteleri(baslangic))) +
         ";\n"
         "  if (window.top !== window) return;\n"
         "  var koken = location.protocol === 'about:' ? String(window.origin)\n"
         "                                             : location.protocol + '//' + "
         "location.host;\n"
         "  if (siteler.indexOf(koken) < 0) return;\n"
         "  try {\n"
         "    if (window.opener) void window.opener.location.href;\n"
         "  } catch (e) {\n"
         "    return;\n"
         "  }\n" +
         kopruBetigiUret() + "\n})();\n";
}

std::vector<std::string> kopruSiteleri(const std::string& baslangic, const Urun& u) {
  std::vector<std::string> siteler;
  const std::string kendi = adresKokeni(baslangic);
  if (kendi.empty()) return siteler;
  siteler.push_back(kendi);
  if (u.Kip != "bulut") return siteler;
  std::vector<std::string> urunun;
  for (const std::string& a :
       {u.BulutAdres, ortamDegiskeni("VORLEK_BULUT_ADRES").value_or(std::string())}) {
    const std::string k = adresKokeni(a);
    if (!k.empty() && std::find(urunun.begin(), urunun.end(), k) == urunun.end()) {
      urunun.push_back(k);
    }
  }
  // The setup screen and other windows of the program keep to their own site.
  if (std::find(urunun.begin(), urunun.end(), kendi) == urunun.end()) return siteler;
  for (const std::string& k : urunun) {
    if (k != kendi) siteler.push_back(k);
  }
  return siteler;
}

bool kopruYanitlarMi(const std::string& gonderen, const std::string& baslangic,
                     KopruGorunumu gorunum) {
  return kopruGondereniMi(gonderen, kopruSiteleri(baslangic), gorunum);
}

std::string alBetigi(const std::string& jsonText) {
  return "window.__vorlekAl && window.__vorlekAl(" + jsonText + ")";
}

// ---- Dispatch ----

void sayfaIletisi(const std::string& metin, const std::string& gonderen,
                  const std::string& baslangic, const SayfaIslevleri& islevler) {
  // Runs on a task of its own: nothing may escape it.
  try {
    if (!kopruYanitlarMi(gonderen, baslangic, KopruGorunumu::Ana)) return;
    json m = json::parse(metin, nullptr, false);
    if (m.is_string()) m = json::parse(m.get<std::string>(), nullptr, false);
    if (!m.is_object()) return;

    json n = 0;
    if (auto it = m.find("n"); it != m.end() && it->is_number()) n = *it;
    std::string t = metinArg(m, "t");

    Sonuc s = isle(t, m, islevler);
    if (!s.Yanit) return;
    sirali_json yanit;
    if (!s.Ok) yanit["hata"] = s.Hata;
    yanit["n"] = sirali_json(n);
    yanit["ok"] = s.Ok;
    if (s.Ok) yanit["veri"] = std::move(s.Veri);
    belgeyeGonder(islevler.Yanit, jsonMetni(yanit));
  } catch (const std::exception& e) {
    gunluk("sayfa iletisi işlenemedi: %s", std::string(e.what()));
  } catch (...) {
    gunluk("sayfa iletisi işlenemedi");
  }
}

void sayfayaGonder(const json& nesne) { betikGonder(jsonMetni(nesne)); }

void tamEkranBildir(bool tamEkran, bool kiosk) {
  tamEkranDurumuKaydet(tamEkran, kiosk);
  sayfayaGonder(json{{"olay", "tamekran"}, {"v", tamEkran}, {"kiosk", kiosk}});
}

// ---- Script runner ----

void betikCalistiriciAyarla(BetikCalistirici yeni) {
  // A window has opened: from now on ports coming and going reach its pages.
  if (yeni) seriIzlemeyiBaslat(betikGonder);
  Calistirici& c = calistirici();
  std::lock_guard<std::mutex> kilit(c.Kilit);
  c.Islev = std::move(yeni);
}

bool betikCalistir(const std::string& betik) {
  BetikCalistirici f;
  {
    Calistirici& c = calistirici();
    std::lock_guard<std::mutex> kilit(c.Kilit);
    f = c.Islev;
  }
  if (!f) return false;
  f(betik);
  return true;
}
