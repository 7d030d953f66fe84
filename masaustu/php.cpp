// The local PHP server controller, the application's command channel, the provisioning of
// the PHP runtime and its php.ini.
#include "php.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "ortam.hpp"
#include "platform.hpp"
#include "urun.hpp"
#include "zip.hpp"

namespace {

using namespace std::chrono_literals;

std::string kirp(const std::string& s) {
  const char* bosluk = " \t\r\n\v\f";
  const size_t bas = s.find_first_not_of(bosluk);
  if (bas == std::string::npos) return "";
  return s.substr(bas, s.find_last_not_of(bosluk) - bas + 1);
}

std::string kucuk(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string routerBetigi() { return yol(uygulamaKlasoru(), "tulvik-router.php"); }
std::string komutBetigi() { return yol(uygulamaKlasoru(), "cli", "masaustu.php"); }

std::string adresMetni(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

}  // namespace

// ---- Server controller ----

// A started server process and the record of its end, written by its waiting task.
struct Sunucu::Kayit {
  std::shared_ptr<Surec> surec;
  std::mutex m;
  std::condition_variable cv;
  bool bitti = false;
};

std::vector<std::string> Sunucu::ortam() {
  return {
      "TULVIK_CONFIG=" + configDosyasi(),
      "TULVIK_DEPO=" + depoKlasoru(),
      "TULVIK_URUN=" + urun().Kod,
      "TULVIK_DONANIM=" + donanimKimligi(),
      std::string("TULVIK_MASAUSTU_SURUM=") + SURUM,
  };
}

std::vector<std::string> Sunucu::phpArg() {
  return {"-d", "display_errors=0",
          "-d", "log_errors=1",
          "-d", "error_log=" + yol(depoKlasoru(), "logs", "php-hata.log")};
}

int Sunucu::port() {
  std::lock_guard<std::mutex> k(kilit_);
  return port_;
}

long long Sunucu::surecKimligi() {
  std::lock_guard<std::mutex> k(kilit_);
  return komut_ ? komut_->surec->kimlik() : 0;
}

Hata Sunucu::baslat(bool yeniden, std::string& adres) {
  std::lock_guard<std::mutex> k(kilit_);
  adres.clear();
  durdurKilitsiz();
  if (!yeniden || port_ == 0) port_ = sabitPort();
  const std::string php = phpYolu();
  if (php.empty()) return Hata("PHP hazır değil");
  klasorOlustur(yol(depoKlasoru(), "logs"));

  // PHP bound to a port that another program holds would exit at once while the other
  // program answers the readiness probe: such a start must fail, not report success.
  if (port_ <= 0 || !portDinlenebilir(port_)) {
    gunluk("yerel sunucu başlatılamadı: port %d kullanımda", port_);
    return Hata("Yerel sunucu başlatılamadı");
  }

  std::vector<std::string> arg = phpArg();
  arg.push_back("-S");
  arg.push_back("127.0.0.1:" + std::to_string(port_));
  arg.push_back(routerBetigi());
  Komut komut = gizliKomut(php, arg);
  komut.Klasor = uygulamaKlasoru();
  komut.EkOrtam = ortam();
  komut.Bagli = true;

  auto kayit = std::make_shared<Kayit>();
  if (Hata h = surecBaslat(komut, kayit->surec)) return h;
  komut_ = kayit;
  std::thread([kayit] {
    kayit->surec->bekle();
    std::lock_guard<std::mutex> b(kayit->m);
    kayit->bitti = true;
    kayit->cv.notify_all();
  }).detach();

  // Wait for the port (at most 10 s) in short steps, so that a PHP that dies (a port taken
  // meanwhile) fails the start at once instead of after the whole limit.
  const auto sinir = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < sinir) {
    {
      std::lock_guard<std::mutex> b(kayit->m);
      if (kayit->bitti) break;
    }
    // Finer steps than portHazirMi's: PHP listens some tens of milliseconds after its start.
    if (tcpBaglan(port_, 200ms)) {
      std::lock_guard<std::mutex> b(kayit->m);
      if (kayit->bitti) break;
      adres = adresMetni(port_);
      return {};
    }
    std::this_thread::sleep_for(20ms);
  }
  return Hata("Yerel sunucu başlatılamadı");
}

bool Sunucu::calisiyor() {
  std::lock_guard<std::mutex> k(kilit_);
  if (!komut_) return false;
  {
    std::lock_guard<std::mutex> b(komut_->m);
    if (komut_->bitti) return false;
  }
  return portHazirMi(port_, 300ms);
}

void Sunucu::durdurKilitsiz() {
  if (!komut_) return;
  std::shared_ptr<Kayit> kayit = std::move(komut_);
  komut_.reset();
  kayit->surec->sonlandir();
  // The waiting task reaps it; waiting for that here frees the port for the next start.
  std::unique_lock<std::mutex> b(kayit->m);
  kayit->cv.wait_for(b, 5s, [&] { return kayit->bitti; });
}

void Sunucu::durdur() {
  std::lock_guard<std::mutex> k(kilit_);
  durdurKilitsiz();
}

nlohmann::json Sunucu::cli(const std::string& komutAdi, const nlohmann::json& istek) {
  const std::string php = phpYolu();
  if (php.empty()) return {{"ok", false}, {"mesaj", "PHP hazır değil."}};
  // nlohmann's objects keep their keys in byte order; dump() writes no blanks. Text that is
  // not valid UTF-8 (typed by a user) is replaced rather than thrown on.
  const std::string girdi =
      istek.is_null() ? std::string("{}")
                      : istek.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

  std::vector<std::string> arg = phpArg();
  arg.push_back(komutBetigi());
  arg.push_back(komutAdi);
  Komut komut = gizliKomut(php, arg);
  komut.Klasor = uygulamaKlasoru();
  komut.EkOrtam = ortam();
  komut.Bagli = true;
  KomutSonucu s = komutCalistir(komut, girdi);

  const std::string cikti = kirp(s.Cikti);
  const size_t lf = cikti.rfind('\n');
  const std::string son = lf == std::string::npos ? cikti : cikti.substr(lf + 1);
  nlohmann::json yanit = nlohmann::json::parse(son, nullptr, false);
  if (!yanit.is_discarded() && yanit.is_object()) return yanit;

  std::string mesaj = "İşlem başarısız";
  if (s.hata) {
    mesaj += ": " + s.hata.metin();
  } else if (s.Durum != 0) {
    mesaj += ": exit status " + std::to_string(s.Durum);
  }
  return {{"ok", false}, {"mesaj", mesaj}};
}

Sunucu& sunucu() {
  static Sunucu s;
  return s;
}

bool bilesenHazirMi() { return !phpYolu().empty(); }

// ---- Progress record ----

void Hazirlik::yaz(const std::string& a, int y) {
  std::lock_guard<std::mutex> k(kilit);
  adim = a;
  yuzde = y;
}

Hazirlik& hazirlik() {
  static Hazirlik h;
  return h;
}

// ---- Provisioning ----

namespace {

// Matches `ad` against a pattern whose only special character is "*".
bool desenUyar(const std::string& desen, const std::string& ad) {
  size_t d = 0, a = 0, yildiz = std::string::npos, geri = 0;
  while (a < ad.size()) {
    if (d < desen.size() && desen[d] == '*') {
      yildiz = d++;
      geri = a;
    } else if (d < desen.size() && desen[d] == ad[a]) {
      ++d;
      ++a;
    } else if (yildiz != std::string::npos) {
      d = yildiz + 1;
      a = ++geri;
    } else {
      return false;
    }
  }
  while (d < desen.size() && desen[d] == '*') ++d;
  return d == desen.size();
}

std::vector<std::string> yanPaketler() {
  std::vector<std::string> sonuc;
  std::error_code ec;
  const auto klasor = fsYol(yol(programKlasoru(), "bilesen"));
  for (std::filesystem::directory_iterator it(klasor, ec), son; !ec && it != son;
       it.increment(ec)) {
    const std::string ad = yolMetni(it->path().filename());
    if (desenUyar("php-*-nts-*x64.zip", ad)) sonuc.push_back(yolMetni(it->path()));
  }
  std::sort(sonuc.begin(), sonuc.end());
  return sonuc;
}

void tumunuSil(const std::string& y) {
  std::error_code ec;
  std::filesystem::remove_all(fsYol(y), ec);
}

// Deletes a downloaded file on every way out of the function that made it.
struct SilinecekDosya {
  std::string yol;
  ~SilinecekDosya() {
    if (!yol.empty()) dosyaSil(yol);
  }
};

std::string sistemMetni(int e) {
  return e ? std::generic_category().message(e) : std::string("bilinmeyen hata");
}

}  // namespace

bool indirmeAdresiUygun(const std::string& adres) {
  const std::string a = kucuk(adres);
  const bool guvenli = a.rfind("https://", 0) == 0;
  if (!guvenli && a.rfind("http://", 0) != 0) return false;
  const size_t bas = guvenli ? 8 : 7;
  const std::string yetki = a.substr(bas, a.find_first_of("/?#", bas) - bas);
  // A user part ("x@host") would hide the real host behind a harmless-looking start.
  if (yetki.empty() || yetki.find('@') != std::string::npos) return false;
  if (guvenli) return true;
  std::string makine = yetki;
  if (makine.rfind("[::1]", 0) == 0) {
    makine = "[::1]";
  } else if (size_t i = makine.find(':'); i != std::string::npos) {
    makine = makine.substr(0, i);
  }
  return makine == "127.0.0.1" || makine == "localhost" || makine == "[::1]";
}

Hata phpSurumBul(std::string& adres, std::string& ozet) {
  hazirlik().yaz("PHP sürümü denetleniyor", 2);
  const std::string site = phpIndirmeSitesi();
  if (site.empty()) return Hata(phpKaynakYokMetni());
  if (!indirmeAdresiUygun(site)) return Hata("PHP indirme adresi güvenli değil: " + site);

  HttpIstek istek;
  istek.Adres = site + "/downloads/releases/releases.json";
  istek.Sinir = 25s;
  HttpYanit yanit;
  // A status that arrived is an answer even when its body broke off: what came is decoded,
  // and a cut-off index fails to decode as one.
  if (httpGonder(istek, yanit) && yanit.Durum == 0) {
    return Hata("PHP indirme sunucusuna ulaşılamadı. İnternet bağlantısını denetleyin.");
  }
  nlohmann::json dizin = nlohmann::json::parse(yanit.Govde, nullptr, false);
  if (dizin.is_discarded() || !dizin.is_object()) return Hata("PHP sürüm listesi okunamadı");

  auto dolu = [](const nlohmann::json& o, const char* ad) {
    auto it = o.find(ad);
    return it != o.end() && it->is_string() && !it->get<std::string>().empty();
  };
  for (const char* dal : {"8.3", "8.4", "8.2"}) {
    auto d = dizin.find(dal);
    if (d == dizin.end() || !d->is_object()) continue;
    for (auto it = d->begin(); it != d->end(); ++it) {
      const std::string& ad = it.key();
      if (ad.rfind("nts-", 0) != 0 || ad.size() < 8 || ad.compare(ad.size() - 4, 4, "-x64") != 0) {
        continue;
      }
      if (!it->is_object()) continue;
      auto zip = it->find("zip");
      if (zip == it->end() || !zip->is_object() || !dolu(*zip, "path") || !dolu(*zip, "sha256")) {
        continue;
      }
      adres = site + "/downloads/releases/" + (*zip)["path"].get<std::string>();
      ozet = (*zip)["sha256"].get<std::string>();
      return {};
    }
  }
  return Hata("Uygun PHP sürümü bulunamadı");
}

Hata indir(const std::string& adres, const std::string& hedef, const std::string& ozet,
           const std::string& etiket, int ilk, int son) {
  HttpIstek istek;
  istek.Adres = adres;
  istek.Sinir = 30min;
  HttpYanit yanit;

  std::ofstream dosya;
  bool acildi = false;
  Hata yerelHata;  // a failure on our side (file), told apart from the network's
  int durum = 0;
  long long alinan = 0;
  Sha256 sha;

  auto parca = [&](const HttpYanit& y, std::string_view p) -> bool {
    if (durum == 0) durum = y.Durum;
    if (durum != 200) return false;
    if (!acildi) {
      errno = 0;
      dosya.open(fsYol(hedef), std::ios::binary | std::ios::trunc);
      if (!dosya) {
        yerelHata = Hata(hedef + ": " + sistemMetni(errno));
        return false;
      }
      acildi = true;
    }
    if (p.empty()) return true;
    dosya.write(p.data(), static_cast<std::streamsize>(p.size()));
    if (!dosya) {
      yerelHata = Hata(hedef + ": " + sistemMetni(errno));
      return false;
    }
    sha.ekle(p.data(), p.size());
    alinan += static_cast<long long>(p.size());
    if (y.Uzunluk && *y.Uzunluk > 0) {
      const long long uz = *y.Uzunluk;
      const long long mb = 1048576;
      const int yuzde = static_cast<int>(ilk + (static_cast<long long>(son) - ilk) * alinan / uz);
      hazirlik().yaz(
          etiket + " (" + std::to_string(alinan / mb) + " / " + std::to_string(uz / mb) + " MB)",
          yuzde);
    }
    return true;
  };

  Hata h = httpGonder(istek, yanit, parca);
  if (durum == 0) durum = yanit.Durum;
  if (yerelHata) return yerelHata;
  if (durum == 0) return Hata(etiket + ": bağlantı kurulamadı");
  if (durum != 200) return Hata(etiket + ": sunucu " + std::to_string(durum) + " döndürdü");
  if (h) {
    if (acildi) dosya.close();
    return Hata(etiket + ": indirme yarıda kesildi");
  }
  if (!acildi) {
    // An empty body still leaves an (empty) file behind.
    if (Hata e = dosyaYaz(hedef, "", 0666)) return e;
  } else {
    dosya.close();
    if (!dosya) return Hata(hedef + ": " + sistemMetni(errno));
  }
  if (!ozet.empty() && kucuk(sha.hex()) != kucuk(ozet)) {
    dosyaSil(hedef);
    return Hata(etiket + ": dosya doğrulanamadı (SHA-256 tutmadı)");
  }
  return {};
}

Hata phpKur() {
  if (!phpYolu().empty()) return {};
  if (Hata h = vcRuntimeDenetle()) return h;

  Hazirlik& hz = hazirlik();
  std::string arsiv;
  SilinecekDosya indirilen;
  const std::vector<std::string> paketler = yanPaketler();
  if (!paketler.empty()) {
    arsiv = paketler.back();
    hz.yaz("PHP paketi kurulum dosyasından alınıyor", 20);
  } else {
    std::string adres, ozet;
    if (Hata h = phpSurumBul(adres, ozet)) return h;
    arsiv = yol(veriKlasoru(), "php-indirilen.zip");
    if (Hata h = indir(adres, arsiv, ozet, "PHP indiriliyor", 5, 80)) return h;
    indirilen.yol = arsiv;
  }

  hz.yaz("PHP açılıyor", 85);
  const std::string phpKlasoru = yol(veriKlasoru(), "php");
  const std::string hazirlanan = phpKlasoru + ".yeni";
  tumunuSil(hazirlanan);
  if (Hata h = zipAc(arsiv, hazirlanan)) return h;
  const std::string calistirilabilir = yol(hazirlanan, phpCalistirilabilirAdi());
  {
    // Archives carry no modes that are applied; the executable must run where modes exist.
    std::error_code ec;
    namespace fs = std::filesystem;
    fs::permissions(fsYol(calistirilabilir),
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
  }
  if (Hata h = phpIniYaz(hazirlanan)) return h;
  tumunuSil(phpKlasoru);
  if (Hata h = yenidenAdlandir(hazirlanan, phpKlasoru)) return h;

  hz.yaz("PHP denetleniyor", 95);
  Komut komut = gizliKomut(
      yol(phpKlasoru, phpCalistirilabilirAdi()),
      {"-r", "echo PHP_VERSION, extension_loaded('pdo_sqlite') ? ' sqlite' : ' SQLITE-YOK';"});
  komut.Bagli = true;
  // PHP says why it cannot start ("PHP Startup: Unable to load dynamic library …") on
  // standard error: the user must see that with the rest of its output.
  komut.HataCiktiya = true;
  // A runtime that hangs must not keep the preparation running for ever.
  KomutSonucu s = komutCalistir(komut, {}, 2min);
  const std::string cikti = kirp(s.Cikti);
  if (s.hata || s.Durum != 0 || cikti.find("sqlite") == std::string::npos ||
      cikti.find("YOK") != std::string::npos) {
    std::string ne = cikti;
    // With nothing written at all (the program could not start, or the system ended it
    // before it wrote), the end itself is all there is to tell.
    if (ne.empty() && s.hata) ne = s.hata.metin();
    if (ne.empty()) ne = "çıkış kodu " + std::to_string(s.Durum);
    return Hata("PHP çalıştırılamadı: " + ne);
  }
  gunluk("PHP hazır: %s", cikti);
  return {};
}

void bilesenHazirla() {
  Hazirlik& h = hazirlik();
  {
    std::lock_guard<std::mutex> k(h.kilit);
    if (h.calisiyor || h.tamam) return;
    h.calisiyor = true;
    h.hata.clear();
  }
  Hata sonuc;
  try {
    sonuc = phpKur();
  } catch (const std::exception& e) {
    // Nothing may leave the preparation task; a surprise becomes a failed preparation.
    sonuc = Hata(e.what());
  }
  std::lock_guard<std::mutex> k(h.kilit);
  h.calisiyor = false;
  if (sonuc) {
    h.hata = sonuc.metin();
    gunluk("bileşen hazırlığı başarısız: %v", sonuc);
  } else {
    h.tamam = true;
    h.adim = "Bileşenler hazır";
    h.yuzde = 100;
  }
}

// ---- php.ini ----

Hata phpIniYaz(const std::string& klasor) {
  const std::string ext = yol(klasor, "ext");
  auto var = [&](const std::string& ad) { return dosyaVar(yol(ext, "php_" + ad + ".dll")); };
  std::string m;
  auto satir = [&](const std::string& s) { m += s + "\r\n"; };
  satir("; VORLEK masaüstü — üretilen php.ini");
  satir("extension_dir = \"ext\"");
  for (const char* ad : {"curl", "fileinfo", "gd", "intl", "mbstring", "openssl", "pdo_sqlite",
                         "sqlite3", "zip", "bcmath", "exif"}) {
    if (var(ad)) satir(std::string("extension=") + ad);
  }
  for (const char* s : {"memory_limit = 512M", "upload_max_filesize = 64M", "post_max_size = 64M",
                        "max_execution_time = 300", "date.timezone = Europe/Istanbul",
                        "default_charset = UTF-8", "display_errors = Off", "log_errors = On",
                        "opcache.enable = 1", "opcache.enable_cli = 0"}) {
    satir(s);
  }
  if (var("opcache")) satir("zend_extension=opcache");
  return dosyaYaz(yol(klasor, "php.ini"), m, 0644);
}
