// Provisioning of the PHP runtime and its php.ini.
#include "cekirdek/php_kurulum.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "cekirdek/ortam.hpp"
#include "cekirdek/php_yolu.hpp"
#include "cekirdek/zip.hpp"
#include "platform/platform.hpp"

namespace {

using namespace std::chrono_literals;

}  // namespace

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

// Runs the PHP executable `php` once to see that it starts and has SQLite; logs its version
// on success.
Hata phpDogrula(const std::string& php) {
  Komut komut = gizliKomut(
      php, {"-r", "echo PHP_VERSION, extension_loaded('pdo_sqlite') ? ' sqlite' : ' SQLITE-YOK';"});
  komut.Bagli = true;
  // PHP says why it cannot start ("PHP Startup: Unable to load dynamic library …") on
  // standard error: the user must see that with the rest of its output.
  komut.HataCiktiya = true;
  // A runtime that hangs must not keep the preparation running for ever.
  KomutSonucu s = komutCalistir(komut, {}, 2min);
  const std::string cikti = bosluklariKirp(s.Cikti);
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

// Verifies the PHP executable `php`; one of our own data folder that fails is removed, so that
// it is never found present (and started) again and the next preparation starts afresh. A
// PHP of the program folder or of the system is only reported.
Hata dogrulaYaDaKaldir(const std::string& php) {
  Hata h = phpDogrula(php);
  const std::string bizim = yol(veriKlasoru(), "php");
  if (h && php == yol(bizim, phpCalistirilabilirAdi())) {
    tumunuSil(bizim);
    gunluk("çalışmayan php çalışma zamanı kaldırıldı: %s", bizim);
  }
  return h;
}

}  // namespace

bool indirmeAdresiUygun(const std::string& adres) {
  const std::string a = kucukHarf(adres);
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

Hata phpSurumBul(std::string& adres, std::string& ozet, Hazirlik& hz) {
  hz.yaz("PHP sürümü denetleniyor", 2);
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
           const std::string& etiket, int ilk, int son, Hazirlik& hz) {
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
      hz.yaz(etiket + " (" + std::to_string(alinan / mb) + " / " + std::to_string(uz / mb) + " MB)",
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
  if (!ozet.empty() && sha.hex() != kucukHarf(ozet)) {
    dosyaSil(hedef);
    return Hata(etiket + ": dosya doğrulanamadı (SHA-256 tutmadı)");
  }
  return {};
}

Hata phpKur(Hazirlik& hz) {
  if (const std::string var = phpYolu(); !var.empty()) {
    // A runtime found present may be one whose verification failed before: it is checked
    // like a new one, or the product would start on a PHP that cannot run it.
    hz.yaz("PHP denetleniyor", 95);
    return dogrulaYaDaKaldir(var);
  }
  if (Hata h = vcRuntimeDenetle(hz)) return h;

  std::string arsiv;
  SilinecekDosya indirilen;
  const std::vector<std::string> paketler = yanPaketler();
  if (!paketler.empty()) {
    arsiv = paketler.back();
    hz.yaz("PHP paketi kurulum dosyasından alınıyor", 20);
  } else {
    std::string adres, ozet;
    if (Hata h = phpSurumBul(adres, ozet, hz)) return h;
    arsiv = yol(veriKlasoru(), "php-indirilen.zip");
    if (Hata h = indir(adres, arsiv, ozet, "PHP indiriliyor", 5, 80, hz)) return h;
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
  return dogrulaYaDaKaldir(yol(phpKlasoru, phpCalistirilabilirAdi()));
}

void bilesenHazirla(Hazirlik& h) {
  {
    std::lock_guard<std::mutex> k(h.kilit);
    if (h.calisiyor || h.tamam) return;
    h.calisiyor = true;
    h.hata.clear();
  }
  Hata sonuc;
  try {
    sonuc = phpKur(h);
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

const std::vector<PhpAyari>& phpAyarlari() {
  static const std::vector<PhpAyari> ayarlar = {
      {"memory_limit", "512M"},
      {"upload_max_filesize", "64M"},
      {"post_max_size", "64M"},
      {"max_execution_time", "300"},
      {"date.timezone", "Europe/Istanbul"},
      {"default_charset", "UTF-8"},
      {"display_errors", "Off"},
      {"log_errors", "On"},
      {"opcache.enable", "1"},
      {"opcache.enable_cli", "0"},
  };
  return ayarlar;
}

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
  for (const PhpAyari& a : phpAyarlari()) satir(a.Ad + " = " + a.Deger);
  if (var("opcache")) satir("zend_extension=opcache");
  return dosyaYaz(yol(klasor, "php.ini"), m, 0644);
}
