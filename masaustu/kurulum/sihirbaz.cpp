// The setup screen's request handling: page token, Host and token rules, the routes (page,
// icon, operations), the page template, and sihirbazAc, which serves the screen and shows it
// in the launcher's own window.
#include "pencere/mesaj_kutusu.hpp"
#include "kurulum/sihirbaz.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <thread>

#include "pencere/dosya_secici.hpp"
#include "platform/gomulu.hpp"
#include "platform/metin.hpp"
#include "cekirdek/ortam.hpp"
#include "pencere/pencere.hpp"
#include "platform/platform.hpp"
#include "kurulum/sihirbaz_islem.hpp"
#include "cekirdek/urun.hpp"

using nlohmann::json;

// ---------------------------------------------------------------------------------------
// Small pieces

bool TekSeferlik::kaldir() {
  {
    std::lock_guard<std::mutex> k(kilit_);
    if (kalkti_) return false;
    kalkti_ = true;
  }
  cv_.notify_all();
  return true;
}

bool TekSeferlik::kalktiMi() {
  std::lock_guard<std::mutex> k(kilit_);
  return kalkti_;
}

bool TekSeferlik::bekle(std::chrono::milliseconds sure) {
  std::unique_lock<std::mutex> k(kilit_);
  return cv_.wait_for(k, sure, [this] { return kalkti_; });
}

std::string yeniJeton() {
  unsigned char bayt[18];
  if (!rastgeleBaytlar(bayt, sizeof bayt)) return "";
  static const char* abece = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string s;
  // 18 bytes are six whole groups of three, so no padding ever arises.
  for (std::size_t i = 0; i < sizeof bayt; i += 3) {
    std::uint32_t v = (bayt[i] << 16) | (bayt[i + 1] << 8) | bayt[i + 2];
    for (int k = 18; k >= 0; k -= 6) s += abece[(v >> k) & 63];
  }
  return s;
}

namespace {

const char* const YASAK_GOVDE = "{\"ok\":false,\"mesaj\":\"Yetkisiz istek.\"}\n";

// Compares in time that depends only on the lengths, so the token cannot be guessed byte by
// byte from reply times.
bool sabitZamanEsit(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char fark = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    fark |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return fark == 0;
}

bool hostUygun(const SihirbazIstek& istek, int port) {
  if (!istek.HostVar || port <= 0) return false;
  const std::string h = kucukHarf(istek.Host);
  const std::string p = ":" + std::to_string(port);
  return h == "127.0.0.1" + p || h == "localhost" + p;
}

}  // namespace

std::string sihirbazSablonu() {
  std::string s(sihirbazHtml());
  for (const auto& [yer, icerik] : {std::pair<std::string_view, std::string_view>{"{{STIL}}", sihirbazCss()},
                                    {"{{BETIK}}", sihirbazJs()}}) {
    const std::size_t i = s.find(yer);
    if (i != std::string::npos) s.replace(i, yer.size(), icerik);
  }
  return s;
}

std::string sayfaDoldur(std::string_view sablon, const std::string& jeton, const std::string& kip) {
  const Urun u = urun();
  const bool kasa = u.Kod != "tulvik";
  const std::pair<std::string_view, std::string> yerler[] = {
      {"{{JETON}}", jeton},    {"{{SURUM}}", SURUM},         {"{{KIP}}", kip},
      {"{{URUN}}", u.Ad},      {"{{ACIKLAMA}}", u.Aciklama}, {"{{RENK}}", u.Renk},
      {"{{URUN_KOD}}", u.Kod},
      // The product's name where a sentence takes it as its object ("ORBENO'yu aç").
      {"{{URUN_YI}}", belirtmeHali(u.Ad)},
      // Words that differ between the till and the accounting suite.
      {"{{FIRMA_ETIKET}}", kasa ? "Firma / mağaza adı" : "Firma adı"},
      {"{{HAZIR_NOT}}", kasa ? "Terazi ve fiş yazıcısı Satış › Ayarlar ekranından bağlanır."
                             : "Yönetici e-postası ve parolasıyla giriş yapabilirsiniz."},
      {"{{ESKI_VERITABANI}}", kasa ? u.Ad + " 2.x veritabanı" : u.Ad + " masaüstü veritabanı"},
  };
  std::string s;
  s.reserve(sablon.size() + 256);
  std::size_t i = 0;
  while (i < sablon.size()) {
    std::size_t j = sablon.find("{{", i);
    if (j == std::string_view::npos) {
      s.append(sablon.substr(i));
      break;
    }
    s.append(sablon.substr(i, j - i));
    bool bulundu = false;
    for (const auto& [ad, deger] : yerler) {
      if (sablon.substr(j, ad.size()) == ad) {
        s += deger;
        i = j + ad.size();
        bulundu = true;
        break;
      }
    }
    if (!bulundu) {
      s += "{{";
      i = j + 2;
    }
  }
  return s;
}

std::string islemAdi(const std::string& yol) {
  std::size_t b = 0, e = yol.size();
  while (b < e && yol[b] == '/') ++b;
  while (e > b && yol[e - 1] == '/') --e;
  return yol.substr(b, e - b);
}

json argumanCoz(const std::string& govde) {
  // Reads the first JSON value only; whatever follows it is left alone.
  std::istringstream girdi(govde);
  json j;
  try {
    girdi >> j;
  } catch (const std::exception&) {
    return json::object();
  }
  if (!j.is_object()) return json::object();
  return j;
}

// ---------------------------------------------------------------------------------------
// The handler

Sihirbaz::Sihirbaz(std::string jeton, std::shared_ptr<TekSeferlik> hazir, std::string kip)
    : jeton_(std::move(jeton)), hazir_(std::move(hazir)), kip_(std::move(kip)) {}

namespace {

SihirbazYanit yasakYanit() {
  SihirbazYanit y;
  y.Durum = 403;
  y.Basliklar = {{"Content-Type", "text/plain; charset=utf-8"},
                 {"X-Content-Type-Options", "nosniff"}};
  y.Govde = YASAK_GOVDE;
  return y;
}

bool jetonUygun(const SihirbazIstek& istek, const std::string& jeton) {
  // An empty token (the random source failed) must never match an empty header.
  return istek.JetonVar && !jeton.empty() && sabitZamanEsit(istek.Jeton, jeton);
}

}  // namespace

bool Sihirbaz::islemIstegiMi(const SihirbazIstek& istek, int dinleyici) const {
  return hostUygun(istek, dinleyici) && istek.Yontem == "POST" && jetonUygun(istek, jeton_);
}

SihirbazYanit Sihirbaz::ServeHTTP(const SihirbazIstek& istek, int dinleyici) {
  SihirbazYanit y;
  if (!hostUygun(istek, dinleyici)) {
    y = yasakYanit();
  } else if (istek.Yontem == "GET" && istek.Yol == "/ikon.png") {
    y.Basliklar = {{"Content-Type", "image/png"}};
    y.Govde = std::string(ikonPng());
  } else if (istek.Yontem == "GET") {
    const bool servis = istek.Yol.rfind("/servis", 0) == 0;
    y.Basliklar = {
        {"Content-Type", "text/html; charset=utf-8"},
        {"Content-Security-Policy", "default-src 'self' 'unsafe-inline'; img-src 'self' data:"}};
    y.Govde = sayfaDoldur(sihirbazSablonu(), jeton_, servis ? "servis" : kip_);
  } else if (islemIstegiMi(istek, dinleyici)) {
    json yanit;
    try {
      yanit = islem(islemAdi(istek.Yol), argumanCoz(istek.Govde));
    } catch (const std::exception& e) {
      gunluk("kurulum ekranı işlemi başarısız: %s", e.what());
      yanit = {{"ok", false}, {"mesaj", "İşlem yapılamadı: beklenmeyen bir hata oluştu."}};
    }
    y.Basliklar = {{"Content-Type", "application/json; charset=utf-8"}};
    // Log tails and the application's replies may hold broken UTF-8; it is replaced rather
    // than letting the whole reply fail.
    y.Govde = yanit.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  } else {
    y = yasakYanit();
  }
  y.Basliklar.emplace_back("Cache-Control", "no-store");
  y.Basliklar.emplace_back("X-Frame-Options", "DENY");
  return y;
}

json Sihirbaz::islem(const std::string& ad, const json& argumanlar) {
  IslemOrtami ortam;
  ortam.baslat = [hazir = hazir_] { hazir->kaldir(); };
  return islemCalistir(ad, argumanlar, ortam);
}

// ---------------------------------------------------------------------------------------
// Opening the screen

namespace {

std::atomic<bool>& sihirbazBitirildi() {
  static std::atomic<bool> b{false};
  return b;
}

}  // namespace

bool sihirbazAc(const std::string& kip) {
  const Urun u = urun();
  auto hazir = std::make_shared<TekSeferlik>();
  const std::string jeton = yeniJeton();
  if (jeton.empty()) {
    // Without a token no operation could ever be accepted.
    mesajKutusu(u.Ad, "Kurulum ekranı açılamadı: güvenli rastgele sayı üretilemedi.");
    return false;
  }
  auto isleyici = std::make_shared<Sihirbaz>(jeton, hazir, kip);
  SihirbazSunucu sunucu(isleyici);
  if (Hata h = sunucu.baslat()) {
    mesajKutusu(u.Ad, "Kurulum ekranı açılamadı: " + h.metin());
    return false;
  }
  // A file chooser the page left open goes with the screen, and its request ends.
  struct SeciciKapatici {
    ~SeciciKapatici() { dosyaSeciciKapat(); }
  } seciciKapatici;
  std::string adres = "http://127.0.0.1:" + std::to_string(sunucu.port()) + "/";
  if (kip == "servis") adres += "servis";

  auto kapanis = std::make_shared<TekSeferlik>();
  // Raised once the watcher has also asked the window to close, so that a window which opens
  // after this screen is never closed by it.
  auto izleyiciBitti = std::make_shared<TekSeferlik>();
  std::thread([hazir, kapanis, izleyiciBitti] {
    if (hazir->bekle(std::chrono::hours(3))) {
      kapanis->kaldir();
      pencereKapat();
    }
    izleyiciBitti->kaldir();
  }).detach();

  auto sonuc = [&](bool b) {
    if (b) izleyiciBitti->bekle(std::chrono::seconds(5));
    return b;
  };

  const auto acilis = std::chrono::steady_clock::now();
  PencereAyar ayar;
  ayar.Adres = adres;
  ayar.Profil = "sihirbaz";
  ayar.Genislik = 1100;
  ayar.Yukseklik = 760;
  PencereSonu bitis;
  if (Hata h = uygulamaPenceresi(ayar, &bitis)) {
    mesajKutusu(u.Ad, h.metin());
    return false;
  }
  if (kapanis->kalktiMi()) return sonuc(true);
  // The embedded window comes back when the user closes it, and a window closed by the
  // session's end leaves nobody to finish the screen: neither is a browser that handed the
  // page on, for which the screen would go on serving.
  if (bitis.OturumSonu || bitis.Yerlesik) return false;
  if (std::chrono::steady_clock::now() - acilis > std::chrono::seconds(8)) return false;
  // The window came back at once (a browser that handed the page to one already running):
  // the screen goes on serving until it is started, or until it is ended after an update.
  const auto son = std::chrono::steady_clock::now() + std::chrono::hours(3);
  while (std::chrono::steady_clock::now() < son) {
    if (kapanis->bekle(std::chrono::milliseconds(250))) return sonuc(true);
    if (sihirbazBitirildi()) return false;
  }
  return false;
}

void sihirbazBitir() { sihirbazBitirildi() = true; }
