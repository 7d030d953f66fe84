// The setup and service screen: the loopback HTTP server (Boost.Beast, kept to this file),
// the request handler and the operations the page calls.
#include "sihirbaz.hpp"

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include "gomulu.hpp"
#include "main.hpp"
#include "ortam.hpp"
#include "pencere.hpp"
#include "php.hpp"
#include "platform.hpp"
#include "urun.hpp"

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using nlohmann::json;
namespace fs = std::filesystem;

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

std::string kucuk(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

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
  const std::string h = kucuk(istek.Host);
  const std::string p = ":" + std::to_string(port);
  return h == "127.0.0.1" + p || h == "localhost" + p;
}

bool bosluk(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string kirp(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && bosluk(s[b])) ++b;
  while (e > b && bosluk(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Counts UTF-8 characters (code points), not bytes: a password of Turkish letters is as
// long as it looks.
std::size_t karakterSayisi(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

// A text argument that is missing or not a JSON string counts as empty text.
std::string metinArg(const json& a, const char* ad) {
  auto it = a.find(ad);
  if (it == a.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

json basarisiz(const std::string& mesaj) { return {{"ok", false}, {"mesaj", mesaj}}; }

// The command channel's replies are objects with "ok"; anything else is passed on as a failure
// rather than read as a success.
json komutYaniti(json y) {
  if (!y.is_object()) return basarisiz("Uygulama komutu anlaşılır bir yanıt vermedi.");
  if (!y.contains("ok")) y["ok"] = false;
  return y;
}

// Opens `yol` for reading; the error holds the reason alone. A folder is refused (on Linux it
// would open and then fail to read).
Hata okumaIcinAc(const std::string& yol, std::ifstream& f) {
  std::error_code ec;
  const fs::file_status tur = fs::status(fsYol(yol), ec);
  if (fs::is_directory(tur)) return Hata(hataNoMetni(EISDIR));
  // A pipe or a device would block the read (and the screen's request) without end.
  if (fs::exists(tur) && !fs::is_regular_file(tur)) return Hata("normal bir dosya değil");
  errno = 0;
  f.open(fsYol(yol), std::ios::binary);
  if (!f.is_open()) return Hata(hataNoMetni(errno));
  return {};
}

bool configVar() { return dosyaVar(configDosyasi()); }

}  // namespace

std::string dosyaZamanDamgasi() {
  const YerelZaman z = yerelZaman();
  char s[32];
  std::snprintf(s, sizeof s, "%04d%02d%02d-%02d%02d%02d", z.Yil, z.Ay, z.Gun, z.Saat, z.Dakika,
                z.Saniye);
  return s;
}

namespace {

// A backup's path in `klasor`: `onek`, the time stamp and ".sqlite"; a second backup within the
// same second gets "-2", "-3" … so that it never replaces the one before.
std::string yedekYolu(const std::string& klasor, const std::string& onek) {
  const std::string kok = yol(klasor, onek + dosyaZamanDamgasi());
  std::string aday = kok + ".sqlite";
  for (int i = 2; dosyaVar(aday) && i < 1000; ++i) aday = kok + "-" + std::to_string(i) + ".sqlite";
  return aday;
}

}  // namespace

std::string sayfaDoldur(std::string_view sablon, const std::string& jeton, const std::string& kip) {
  const Urun u = urun();
  const std::pair<std::string_view, std::string> yerler[] = {
      {"{{JETON}}", jeton},    {"{{SURUM}}", SURUM},         {"{{KIP}}", kip},
      {"{{URUN}}", u.Ad},      {"{{ACIKLAMA}}", u.Aciklama}, {"{{RENK}}", u.Renk},
      {"{{URUN_KOD}}", u.Kod},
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

Hata dosyaKopyala(const std::string& kaynak, const std::string& hedef) {
  std::ifstream g;
  if (Hata h = okumaIcinAc(kaynak, g)) return Hata(kaynak + " açılamadı: " + h.metin());
  const std::string gecici = hedef + ".kopya";
  std::ofstream c;
  errno = 0;
  c.open(fsYol(gecici), std::ios::binary | std::ios::trunc);
  if (!c.is_open()) return Hata(gecici + " oluşturulamadı: " + hataNoMetni(errno));
  std::vector<char> tampon(64 * 1024);
  auto temizle = [&](const std::string& metin) {
    c.close();
    std::error_code ec;
    fs::remove(fsYol(gecici), ec);
    return Hata(metin);
  };
  while (g) {
    errno = 0;
    g.read(tampon.data(), static_cast<std::streamsize>(tampon.size()));
    std::streamsize n = g.gcount();
    if (g.bad()) return temizle(kaynak + " okunamadı: " + hataNoMetni(errno));
    if (n > 0) {
      errno = 0;
      c.write(tampon.data(), n);
      if (!c) return temizle(gecici + " yazılamadı: " + hataNoMetni(errno));
    }
  }
  errno = 0;
  c.close();
  if (c.fail()) {
    std::error_code ec;
    fs::remove(fsYol(gecici), ec);
    return Hata(gecici + " yazılamadı: " + hataNoMetni(errno));
  }
  return yenidenAdlandir(gecici, hedef);
}

std::string sonGunluk(const std::string& klasor, const std::string& haric) {
  std::vector<std::string> yollar;
  std::error_code ec;
  for (fs::directory_iterator it(fsYol(klasor), ec), son; !ec && it != son; it.increment(ec)) {
    const std::string ad = yolMetni(it->path().filename());
    if (ad.size() < 4 || ad.compare(ad.size() - 4, 4, ".log") != 0 || ad == haric) continue;
    yollar.push_back(yolMetni(it->path()));
  }
  if (yollar.empty()) return "";
  return *std::max_element(yollar.begin(), yollar.end());
}

std::string sonSatirlar(const std::string& dosya, std::size_t n) {
  // Only the file's end is read (at most 1 MiB): a log of hundreds of megabytes would
  // otherwise be read whole, and held twice, for its last lines.
  constexpr std::streamoff enCok = 1 << 20;
  std::string metin;
  if (dosya.empty()) return "";
  {
    std::ifstream f(fsYol(dosya), std::ios::binary);
    if (!f) return "";
    f.seekg(0, std::ios::end);
    const std::streamoff boy = f.tellg();
    if (boy < 0) return "";
    const std::streamoff bas = boy > enCok ? boy - enCok : 0;
    f.seekg(bas);
    metin.resize(static_cast<std::size_t>(boy - bas));
    f.read(metin.data(), static_cast<std::streamsize>(metin.size()));
    metin.resize(static_cast<std::size_t>(f.gcount()));
    // Cut into the middle of a line: it starts after the first line feed, if there is one.
    if (bas > 0) {
      const std::size_t ilk = metin.find('\n');
      if (ilk != std::string::npos && ilk + 1 < metin.size()) metin.erase(0, ilk + 1);
    }
  }
  while (!metin.empty() && metin.back() == '\n') metin.pop_back();
  if (metin.empty() || n == 0) return "";
  // Walk back over n line feeds; what follows the n-th one from the end is the tail.
  std::size_t bas = metin.size();
  for (std::size_t sayi = 0; sayi < n; ++sayi) {
    std::size_t j = bas == 0 ? std::string::npos : metin.rfind('\n', bas - 1);
    if (j == std::string::npos) return metin;
    bas = j;
  }
  return metin.substr(bas + 1);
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
    y.Govde = sayfaDoldur(sihirbazHtml(), jeton_, servis ? "servis" : kip_);
  } else if (islemIstegiMi(istek, dinleyici)) {
    json yanit;
    try {
      yanit = islem(islemAdi(istek.Yol), argumanCoz(istek.Govde));
    } catch (const std::exception& e) {
      gunluk("kurulum ekranı işlemi başarısız: %s", e.what());
      yanit = basarisiz("İşlem yapılamadı: beklenmeyen bir hata oluştu.");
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

// ---------------------------------------------------------------------------------------
// The operations

namespace {

// The update client is not part of this build yet: both update operations answer honestly that
// there is nothing to offer.
const char* const GUNCELLEME_YOK = "Güncelleme hizmeti bu sürümde henüz kullanılamıyor.";

Hata guncellemeDenetle(json& guncelleme) {
  guncelleme = json::object();
  return Hata(GUNCELLEME_YOK);
}

Hata guncellemeUygula() { return Hata(GUNCELLEME_YOK); }

// Asks the launcher to quit 1.5 s after an update installer started, so that the reply
// reaches the page first. A full quit queue keeps its one request.
void gecikmeliCikisIste() {
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    cikisIste();
  }).detach();
}

json bilgi() {
  const Urun u = urun();
  json h;
  {
    Hazirlik& hz = hazirlik();
    std::lock_guard<std::mutex> k(hz.kilit);
    h = {{"calisiyor", hz.calisiyor}, {"adim", hz.adim}, {"yuzde", hz.yuzde}, {"hata", hz.hata}};
  }
  static std::once_flag isletimBir;
  static std::string isletim;
  // The system's name costs a child process on Windows, and the page asks every 800 ms.
  std::call_once(isletimBir, [] { isletim = isletimAdi(); });
  return {{"ok", true},
          {"urun", u.Ad},
          {"surum", SURUM},
          {"donanim", donanimKimligi().substr(0, 16) + "…"},
          {"cihaz", bilgisayarAdi()},
          {"isletim", isletim},
          {"kurulu", configVar()},
          {"sunucu", servisAdresi()},
          {"bilesen_hazir", bilesenHazirMi()},
          {"hazirlik", h},
          {"kiosk", kioskAcik()}};
}

json firmaKur(const json& a) {
  if (configVar()) return {{"ok", true}, {"mesaj", "Kurulum zaten yapılmış."}};
  json istek = {{"kip", "masaustu"}, {"urun", urun().Kod}};
  for (const char* ad : {"firma", "ad", "eposta", "parola", "telefon"}) {
    istek[ad] = kirp(metinArg(a, ad));
  }
  if (istek["firma"].get<std::string>().empty() || istek["ad"].get<std::string>().empty() ||
      istek["eposta"].get<std::string>().find('@') == std::string::npos ||
      karakterSayisi(istek["parola"].get<std::string>()) < 8) {
    return basarisiz("Firma, yönetici adı, geçerli e-posta ve en az 8 karakterli parola gerekli.");
  }
  return komutYaniti(sunucu().cli("kur", istek));
}

json yedekAl() {
  if (!configVar()) return basarisiz("Kurulum yok.");
  const std::string klasor = yol(veriKlasoru(), "yedekler");
  klasorOlustur(klasor);
  const std::string hedef = yedekYolu(klasor, urun().Kod + "-");
  json y = komutYaniti(sunucu().cli("yedek", {{"hedef", hedef}}));
  if (y["ok"] == true) y["mesaj"] = "Yedek alındı: " + hedef;
  return y;
}

std::string tirnakSil(std::string s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == '"') ++b;
  while (e > b && s[e - 1] == '"') --e;
  return s.substr(b, e - b);
}

json veriAktar(const json& a) {
  const std::string kaynak = tirnakSil(kirp(metinArg(a, "yol")));
  if (kaynak.empty()) {
    return basarisiz("Eski veritabanı dosyasının yolunu yazın (ör. C:\\...\\tulvik.sqlite).");
  }
  if (!configVar()) {
    return basarisiz("Önce firma kurulumunu tamamlayın; ardından eski veri aktarılır.");
  }
  {
    std::ifstream f;
    if (Hata h = okumaIcinAc(kaynak, f)) return basarisiz("Dosya açılamadı: " + h.metin());
    char bas[16] = {0};
    f.read(bas, sizeof bas);
    if (f.gcount() < 15 || std::memcmp(bas, "SQLite format 3", 15) != 0) {
      return basarisiz("Seçilen dosya bir SQLite veritabanı değil.");
    }
  }
  sunucu().durdur();
  // The service panel also opens while the product runs in a process of its own. Its server
  // keeps the database open: replaced under it, it would go on writing into the old file and
  // those sales would be lost.
  // The running product is known by its single-instance lock, and by an answer on its port
  // (the saved one, else the product's preset port, which is not saved until it changes).
  const auto portAciyor = [](long long p) {
    return p > 0 && p < 65536 && tcpBaglan(static_cast<int>(p), std::chrono::milliseconds(300));
  };
  const long long kayitli = durumOku().Port;
  if (baskaOrnekCalisiyor() || portAciyor(kayitli) ||
      (kayitli <= 0 && portAciyor(onAyarliPort()))) {
    return basarisiz(
        "Program açıkken eski veri aktarılamaz. Programı kapatıp servis panelini yeniden açın.");
  }
  const std::string canli = yol(depoKlasoru(), "tulvik.sqlite");
  const std::string klasor = yol(veriKlasoru(), "yedekler");
  klasorOlustur(klasor);
  const std::string yedek = yedekYolu(klasor, "aktarim-oncesi-");
  if (Hata h = dosyaKopyala(canli, yedek)) {
    return basarisiz("Mevcut veri yedeklenemedi: " + h.metin());
  }
  // A server that was stopped leaves committed rows in the write-ahead log, which the import
  // deletes below: the backup keeps the log beside it, so SQLite opens the pair whole.
  if (dosyaVar(canli + "-wal")) {
    if (Hata h = dosyaKopyala(canli + "-wal", yedek + "-wal")) {
      dosyaSil(yedek);
      return basarisiz("Mevcut veri yedeklenemedi: " + h.metin());
    }
  }
  if (Hata h = dosyaKopyala(kaynak, canli)) {
    dosyaKopyala(yedek, canli);
    return basarisiz("Aktarım başarısız, eski hâline döndürüldü: " + h.metin());
  }
  dosyaSil(canli + "-wal");
  dosyaSil(canli + "-shm");
  gunluk("SERVİS eski veri aktardı: %s (önceki yedek %s)", kaynak, yedek);
  json y = komutYaniti(sunucu().cli("vt-denetle", json::object()));
  const std::string kendi =
      y.contains("mesaj") && y["mesaj"].is_string() ? y["mesaj"].get<std::string>() : std::string();
  y["mesaj"] = "Eski veri aktarıldı. Önceki veri yedeklendi: " + yedek + "\n" + kendi;
  return y;
}

json gunlukler() {
  const std::string loglar = yol(depoKlasoru(), "logs");
  return {{"ok", true},
          {"program", sonSatirlar(sonGunluk(yol(veriKlasoru(), "gunluk")), 120)},
          {"php", sonSatirlar(yol(loglar, "php-hata.log"), 120)},
          // PHP's own error log lives beside the application's logs and would sort after
          // names like "2026-12.log"; it has a block of its own, so it is not the newest here.
          {"uygulama", sonSatirlar(sonGunluk(loglar, "php-hata.log"), 120)}};
}

json kiosk(const json& a) {
  auto it = a.find("acik");
  const bool acik = it != a.end() && it->is_boolean() && it->get<bool>();
  durumDegistir([acik](Durum& d) { d.Kiosk = acik; });
  return {{"ok", true}, {"mesaj", acik ? "Tam ekran (kiosk) açıldı." : "Tam ekran kapatıldı."}};
}

}  // namespace

json Sihirbaz::islem(const std::string& ad, const json& a) {
  if (ad == "bilgi") return bilgi();
  if (ad == "bilesen-hazirla") {
    std::thread(bilesenHazirla).detach();
    return {{"ok", true}};
  }
  if (ad == "firma-kur") return firmaKur(a);
  if (ad == "baslat") {
    if (urun().Kip != "bulut" && !configVar()) return basarisiz("Kurulum tamamlanmadı.");
    hazir_->kaldir();
    return {{"ok", true}};
  }
  if (ad == "yedek") return yedekAl();
  if (ad == "vt-denetle") return komutYaniti(sunucu().cli("vt-denetle", json::object()));
  if (ad == "veri-aktar") return veriAktar(a);
  if (ad == "gunlukler") return gunlukler();
  if (ad == "kiosk") return kiosk(a);
  if (ad == "guncelle-denetle") {
    json g;
    if (Hata h = guncellemeDenetle(g)) return basarisiz(h.metin());
    return {{"ok", true}, {"guncelleme", g}};
  }
  if (ad == "guncelle-uygula") {
    if (Hata h = guncellemeUygula()) return basarisiz(h.metin());
    gecikmeliCikisIste();
    return {{"ok", true}, {"mesaj", "Güncelleme kuruluyor; program yeniden açılacak."}};
  }
  return basarisiz("Bilinmeyen işlem.");
}

// ---------------------------------------------------------------------------------------
// The server

namespace {

struct Baglanti;

// Lets operation tasks hand their replies back to the serving task, and drops them once the
// server is gone.
struct Kapi {
  std::mutex kilit;
  net::io_context* ioc = nullptr;
  template <typename F>
  void gonder(F&& f) {
    std::lock_guard<std::mutex> k(kilit);
    if (ioc) net::post(*ioc, std::forward<F>(f));
  }
};

std::string yuzdeCoz(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int a = hex(s[i + 1]), b = hex(s[i + 2]);
      if (a >= 0 && b >= 0) {
        r += static_cast<char>(a * 16 + b);
        i += 2;
        continue;
      }
    }
    r += s[i];
  }
  return r;
}

}  // namespace

struct SihirbazSunucu::Ic {
  std::shared_ptr<Sihirbaz> isleyici;
  net::io_context ioc;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> is{ioc.get_executor()};
  tcp::acceptor kabul{ioc};
  net::steady_timer bekleme{ioc};
  std::thread hizmet;
  std::shared_ptr<Kapi> kapi = std::make_shared<Kapi>();
  std::atomic<int> port{0};
  bool baslatildi = false;
  bool kapandi = false;
  // Only the serving task touches these two.
  bool kapaniyor = false;
  std::map<std::uint64_t, std::shared_ptr<Baglanti>> baglantilar;
  std::uint64_t sira = 0;
  // Requests whose reply has not been written yet; kapat waits for them.
  std::mutex suren_kilit;
  std::condition_variable suren_cv;
  int suren = 0;

  void kabulEt();
  void birak(std::uint64_t kimlik) { baglantilar.erase(kimlik); }
  void surenDegis(int d) {
    {
      std::lock_guard<std::mutex> k(suren_kilit);
      suren += d;
    }
    suren_cv.notify_all();
  }
};

namespace {

struct Baglanti : std::enable_shared_from_this<Baglanti> {
  Baglanti(SihirbazSunucu::Ic* ic_, tcp::socket s, std::uint64_t k)
      : ic(ic_), akis(std::move(s)), kimlik(k) {}

  SihirbazSunucu::Ic* ic;
  beast::tcp_stream akis;
  std::uint64_t kimlik;
  beast::flat_buffer tampon;
  std::optional<http::request_parser<http::buffer_body>> ayrac;
  std::vector<char> parca;
  SihirbazIstek istek;
  bool bosta = true;     // waiting for a request's header
  bool surdu = false;    // counted in Ic::suren
  bool surekli = false;  // keep the connection for the next request
  std::shared_ptr<http::response<http::string_body>> yanit;
  std::array<char, 8192> cop{};
  std::size_t atilan = 0;

  void oku() {
    if (ic->kapaniyor) return kapat();
    bosta = true;
    ayrac.emplace();
    ayrac->body_limit(std::numeric_limits<std::uint64_t>::max());
    // Room for the cookies a browser keeps for 127.0.0.1, whatever the port.
    ayrac->header_limit(64 * 1024);
    akis.expires_after(std::chrono::seconds(10));
    http::async_read_header(akis, tampon, *ayrac,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              self->basliklarGeldi(ec);
                            });
  }

  void basliklarGeldi(beast::error_code ec) {
    if (ec || ic->kapaniyor) return kapat();
    bosta = false;
    surdu = true;
    ic->surenDegis(1);
    const auto& b = ayrac->get();
    istek = SihirbazIstek{};
    istek.Yontem = std::string(b.method_string());
    std::string_view hedef(b.target().data(), b.target().size());
    hedef = hedef.substr(0, hedef.find_first_of("?#"));
    istek.Yol = yuzdeCoz(hedef);
    if (auto it = b.find(http::field::host); it != b.end()) {
      istek.HostVar = true;
      istek.Host = std::string(it->value());
    }
    if (auto it = b.find("X-Jeton"); it != b.end()) {
      istek.JetonVar = true;
      istek.Jeton = std::string(it->value());
    }
    surekli = b.keep_alive();
    if (ic->isleyici->islemIstegiMi(istek, ic->port)) {
      if (ayrac->is_done()) return isle();
      if (beast::iequals(b[http::field::expect], "100-continue")) {
        auto devam = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
        akis.expires_after(std::chrono::seconds(60));
        return net::async_write(
            akis, net::buffer(*devam),
            [self = shared_from_this(), devam](beast::error_code e, std::size_t) {
              if (e) return self->kapat();
              self->govdeOku();
            });
      }
      return govdeOku();
    }
    // Nothing else needs a body; one that is still coming means the connection cannot carry
    // another request.
    if (!ayrac->is_done()) surekli = false;
    yaz(ic->isleyici->ServeHTTP(istek, ic->port));
  }

  void govdeOku() {
    if (istek.Govde.size() >= SIHIRBAZ_GOVDE_SINIRI) {
      istek.GovdeTam = false;
      surekli = false;
      return isle();
    }
    const std::size_t yer =
        std::min<std::size_t>(64 * 1024, SIHIRBAZ_GOVDE_SINIRI - istek.Govde.size());
    parca.resize(yer);
    auto& govde = ayrac->get().body();
    govde.data = parca.data();
    govde.size = yer;
    akis.expires_after(std::chrono::seconds(60));
    http::async_read(akis, tampon, *ayrac,
                     [self = shared_from_this(), yer](beast::error_code ec, std::size_t) {
                       if (ec == http::error::need_buffer) ec = {};
                       if (ec) return self->kapat();
                       auto& g = self->ayrac->get().body();
                       self->istek.Govde.append(self->parca.data(), yer - g.size);
                       if (self->ayrac->is_done()) return self->isle();
                       self->govdeOku();
                     });
  }

  // Runs the operation on a task of its own: operations may take long (the application's
  // commands) and must not hold up other requests.
  void isle() {
    akis.expires_never();
    std::weak_ptr<Baglanti> zayif = shared_from_this();
    std::thread([isleyici = ic->isleyici, kapi = ic->kapi, istek = istek, port = ic->port.load(),
                 zayif]() mutable {
      SihirbazYanit y = isleyici->ServeHTTP(istek, port);
      kapi->gonder([zayif, y = std::move(y)]() mutable {
        if (auto self = zayif.lock()) self->yaz(std::move(y));
      });
    }).detach();
  }

  void yaz(SihirbazYanit y) {
    yanit = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(y.Durum),
                                                                ayrac->get().version());
    for (auto& [ad, deger] : y.Basliklar) yanit->set(ad, deger);
    yanit->body() = std::move(y.Govde);
    if (ic->kapaniyor) surekli = false;
    yanit->keep_alive(surekli);
    yanit->prepare_payload();
    // A reply to HEAD announces its length but carries no body, or the next reply on the
    // connection would be read from the middle of this one.
    if (istek.Yontem == "HEAD") yanit->body().clear();
    akis.expires_after(std::chrono::seconds(30));
    http::async_write(akis, *yanit, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->yanit.reset();
      self->bitti();
      if (ec) return self->kapat();
      if (!self->surekli || self->ic->kapaniyor) return self->sonlandir();
      self->oku();
    });
  }

  void bitti() {
    if (surdu) {
      surdu = false;
      ic->surenDegis(-1);
    }
  }

  // Ends our side and reads what the client still sends for a moment, so that unread bytes
  // do not turn the close into a reset that could destroy the reply before it is read.
  void sonlandir() {
    beast::error_code e;
    akis.socket().shutdown(tcp::socket::shutdown_send, e);
    akis.expires_after(std::chrono::seconds(2));
    at();
  }

  void at() {
    akis.async_read_some(net::buffer(cop),
                         [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                           self->atilan += n;
                           if (ec || self->atilan > 64 * 1024 * 1024) return self->kapat();
                           self->at();
                         });
  }

  void kapat() {
    bitti();
    beast::error_code e;
    akis.socket().shutdown(tcp::socket::shutdown_both, e);
    akis.socket().close(e);
    ic->birak(kimlik);
  }

  // Closes the connection of the server that is going away, unless `yalnizBosta` and it is
  // busy with a request.
  void durdur(bool yalnizBosta) {
    if (yalnizBosta && !bosta) return;
    beast::error_code e;
    akis.socket().close(e);
  }
};

}  // namespace

void SihirbazSunucu::Ic::kabulEt() {
  kabul.async_accept([this](beast::error_code ec, tcp::socket s) {
    if (kapaniyor || !kabul.is_open()) return;
    if (ec) {
      // Out of descriptors and the like: try again shortly rather than stop serving.
      bekleme.expires_after(std::chrono::milliseconds(100));
      bekleme.async_wait([this](beast::error_code) {
        if (!kapaniyor) kabulEt();
      });
      return;
    }
    devralinmaz(static_cast<std::uintptr_t>(s.native_handle()));
    const std::uint64_t k = ++sira;
    auto b = std::make_shared<Baglanti>(this, std::move(s), k);
    baglantilar[k] = b;
    b->oku();
    kabulEt();
  });
}

SihirbazSunucu::SihirbazSunucu(std::shared_ptr<Sihirbaz> isleyici) : ic_(std::make_shared<Ic>()) {
  ic_->isleyici = std::move(isleyici);
}

SihirbazSunucu::~SihirbazSunucu() { kapat(); }

Hata SihirbazSunucu::baslat() {
  Ic& ic = *ic_;
  if (ic.baslatildi) return Hata("Sunucu zaten açık.");
  beast::error_code ec;
  const tcp::endpoint adres(net::ip::make_address_v4("127.0.0.1"), 0);
  ic.kabul.open(adres.protocol(), ec);
  // Child processes (the web view's, PHP's) must not hold the listener or a connection open.
  if (!ec) devralinmaz(static_cast<std::uintptr_t>(ic.kabul.native_handle()));
  if (!ec) ic.kabul.bind(adres, ec);
  if (!ec) ic.kabul.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    beast::error_code e;
    ic.kabul.close(e);
    return Hata(ec.message());
  }
  ic.port = ic.kabul.local_endpoint(ec).port();
  {
    std::lock_guard<std::mutex> k(ic.kapi->kilit);
    ic.kapi->ioc = &ic.ioc;
  }
  ic.baslatildi = true;
  ic.kabulEt();
  ic.hizmet = std::thread([&ic] {
    for (;;) {
      try {
        ic.ioc.run();
        return;
      } catch (const std::exception& e) {
        gunluk("kurulum ekranı sunucusunda hata: %s", e.what());
      }
    }
  });
  return {};
}

int SihirbazSunucu::port() const { return ic_->port; }

void SihirbazSunucu::kapat(std::chrono::milliseconds mehil) {
  Ic& ic = *ic_;
  if (!ic.baslatildi || ic.kapandi) return;
  ic.kapandi = true;
  // Stop taking connections and drop the idle ones; requests under way go on.
  net::post(ic.ioc, [&ic] {
    ic.kapaniyor = true;
    beast::error_code e;
    ic.kabul.close(e);
    ic.bekleme.cancel();
    for (auto& [k, b] : std::map(ic.baglantilar)) b->durdur(true);
  });
  {
    std::unique_lock<std::mutex> k(ic.suren_kilit);
    ic.suren_cv.wait_for(k, mehil, [&ic] { return ic.suren == 0; });
  }
  {
    std::lock_guard<std::mutex> k(ic.kapi->kilit);
    ic.kapi->ioc = nullptr;
  }
  net::post(ic.ioc, [&ic] {
    for (auto& [k, b] : std::map(ic.baglantilar)) b->durdur(false);
    ic.is.reset();
  });
  ic.hizmet.join();
  ic.baglantilar.clear();
}

// ---------------------------------------------------------------------------------------
// Opening the screen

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
  if (Hata h = uygulamaPenceresi(ayar)) {
    mesajKutusu(u.Ad, h.metin());
    return false;
  }
  if (kapanis->kalktiMi()) return sonuc(true);
  // The embedded window comes back when the user closes it, and a window closed by the
  // session's end leaves nobody to finish the screen: neither is a browser that handed the
  // page on, for which the screen would go on serving.
  if (oturumSonuGeldi() || sonPencereYerlesikti()) return false;
  if (std::chrono::steady_clock::now() - acilis > std::chrono::seconds(8)) return false;
  // The window came back at once (a browser that handed the page to one already running):
  // the screen goes on serving until it is started.
  return sonuc(kapanis->bekle(std::chrono::hours(3)));
}
