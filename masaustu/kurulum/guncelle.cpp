// The maker's update service: the API client (api, cihazBilgisi), the update check, the
// installer's download, verification and start, and the background check of a local start.
#include "kurulum/guncelle.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/dosya.hpp"
#include "platform/kalici.hpp"
#include "platform/metin.hpp"
#include "cekirdek/ortam.hpp"
#include "cekirdek/php_kurulum.hpp"
#include "platform/platform.hpp"
#include "cekirdek/urun.hpp"

using nlohmann::json;

namespace {

const char* const ULASILAMADI = "İnternete ya da VORLEK sunucusuna ulaşılamadı.";
const char* const BAKIMDA = "Sunucu bakımda; program çevrimdışı çalışmaya devam eder.";
const char* const DOGRULANAMADI = "İndirilen güncelleme doğrulanamadı (SHA-256 tutmadı).";

std::string buyukHarf(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// The system's name costs a child process on Windows; it does not change while we run.
const std::string& isletim() {
  static std::once_flag bir;
  static std::string ad;
  std::call_once(bir, [] { ad = isletimAdi(); });
  return ad;
}

// Returns the text under `ad`, or "" when it is missing or not a text.
std::string metinAl(const json& o, const char* ad) {
  if (!o.is_object()) return "";
  auto it = o.find(ad);
  return it != o.end() && it->is_string() ? it->get<std::string>() : "";
}

bool dogruMu(const json& o, const char* ad) {
  if (!o.is_object()) return false;
  auto it = o.find(ad);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

// Host names and system names may hold bytes that are no UTF-8; they go out replaced.
std::string jsonMetni(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

struct IndirmeKaydi {
  std::mutex kilit;
  IndirmeDurumu durum;
};
IndirmeKaydi& indirmeKaydi() {
  static Kalici<IndirmeKaydi> k;  // read by screen tasks to the process's end
  return *k;
}

// Marks the download as running for as long as it lives.
struct IndirmeSuruyor {
  IndirmeSuruyor() {
    std::lock_guard<std::mutex> k(indirmeKaydi().kilit);
    indirmeKaydi().durum = IndirmeDurumu{true, 0, 0};
  }
  ~IndirmeSuruyor() {
    std::lock_guard<std::mutex> k(indirmeKaydi().kilit);
    indirmeKaydi().durum.Calisiyor = false;
  }
  void yaz(long long alinan, long long toplam) {
    std::lock_guard<std::mutex> k(indirmeKaydi().kilit);
    indirmeKaydi().durum.Alinan = alinan;
    indirmeKaydi().durum.Toplam = toplam;
  }
};

// One installation at a time: two would write the same installer file.
std::mutex& uygulamaKilidi() {
  static Kalici<std::mutex> m;
  return *m;
}

// Raised by guncellemeVazgec, read by the download; lowered as an installation begins.
std::atomic<bool>& vazgecildi() {
  static Kalici<std::atomic<bool>> v;
  return *v;
}

// The file in which the update file says that it took over ("basladi") or why it could not
// ("hata" and the reason on the next line).
std::string kurucuDurumDosyasi() { return yol(veriKlasoru(), "guncelleme.durum"); }

// Waits until the started installer has taken over or has ended. An end with a failure
// before it took over is the installer's error: its reason, or its exit status.
Hata kurucuyuBekle(const std::shared_ptr<Surec>& surec) {
  const auto son = std::chrono::steady_clock::now() + guncelleAyar().KurucuSiniri;
  for (;;) {
    // The process's end is read before the file, so a file written just before the end counts.
    const bool bitti = surec->bitti();
    std::string durum;
    if (kucukDosyaOku(kurucuDurumDosyasi(), durum) == KucukDosyaSonucu::Okundu &&
        durum.rfind("basladi", 0) == 0) {
      return {};
    }
    if (bitti) {
      const int cikis = surec->bekle();
      if (cikis == 0) return {};  // done already, or an installer that says nothing
      std::string neden;
      if (durum.rfind("hata\n", 0) == 0) neden = bosluklariKirp(durum.substr(5));
      if (neden.empty()) {
        neden = "Güncelleme dosyası çalıştırılamadı (çıkış kodu " + std::to_string(cikis) + ").";
      }
      gunluk("güncelleme başlatılamadı: %s", neden);
      return Hata(neden);
    }
    if (std::chrono::steady_clock::now() >= son) {
      gunluk("güncelleme dosyası %d saniyedir yanıt vermiyor; çalışıyor sayıldı",
             std::chrono::duration_cast<std::chrono::seconds>(guncelleAyar().KurucuSiniri).count());
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

GuncelleAyar& guncelleAyar() {
  static Kalici<GuncelleAyar> a;  // the background check may still read it while we end
  return *a;
}

// ---- Service API client ----

json cihazBilgisi() {
  return {{"donanim", donanimKimligi()},
          {"cihaz_adi", bilgisayarAdi()},
          {"isletim", isletim()},
          {"surum", SURUM},
          {"urun", urun().Kod}};
}

std::string servisKullaniciAjani() {
  return "VORLEK-" + buyukHarf(urun().Kod) + "/" + SURUM + " (" + isletim() + ")";
}

// The same rule as for the other download sites that the environment may override.
bool servisAdresiUygun(const std::string& taban) { return indirmeAdresiUygun(taban); }

namespace {

// Refuses a base address that would send the device's description, or fetch an installer,
// over plain HTTP to another machine.
Hata tabanDenetle(const std::string& taban) {
  if (servisAdresiUygun(taban)) return {};
  return Hata("Güncelleme sunucusunun adresi güvenli değil: " + taban);
}

}  // namespace

Hata api(const std::string& yol, const json& govde, json& yanit) {
  yanit = json();
  const std::string taban = servisAdresi();
  if (Hata h = tabanDenetle(taban)) return h;
  const GuncelleAyar& ayar = guncelleAyar();

  HttpIstek istek;
  istek.Yontem = "POST";
  istek.Adres = taban + yol;
  istek.Basliklar = {{"Content-Type", "application/json"},
                     {"Accept", "application/json"},
                     {"User-Agent", servisKullaniciAjani()}};
  istek.Govde = jsonMetni(govde);
  istek.Sinir = ayar.ApiSiniri;
  // The device's description goes to the service and nowhere else.
  istek.Yon = Yonlendirme::AyniKaynak;

  std::string metin;
  bool fazla = false;
  auto parca = [&](const HttpYanit&, std::string_view p) {
    if (metin.size() + p.size() > ayar.OkumaSiniri) {
      fazla = true;
      return false;
    }
    metin.append(p);
    return true;
  };
  HttpYanit y;
  const Hata aktarim = httpGonder(istek, y, parca);
  if (y.Durum == 0) return Hata(ULASILAMADI);

  // A body that broke off, or ran past the limit, gives no object.
  json nesne;
  if (!aktarim && !fazla) {
    nesne = json::parse(metin, nullptr, false);
    if (nesne.is_discarded() || !nesne.is_object()) nesne = json();
  }
  if (y.Durum == 503 || dogruMu(nesne, "bakim")) return Hata(BAKIMDA);
  if (nesne.is_object()) {
    yanit = std::move(nesne);
    return {};
  }
  return Hata("Sunucudan beklenmeyen yanıt (HTTP " + std::to_string(y.Durum) + ").");
}

// ---- Update check ----

json guncellemeJson(const GuncellemeBilgisi& b) {
  json j = {{"var", b.Var}};
  if (!b.Surum.empty()) j["surum"] = b.Surum;
  if (!b.Baslik.empty()) j["baslik"] = b.Baslik;
  if (!b.Notlar.empty()) j["notlar"] = b.Notlar;
  if (b.Zorunlu) j["zorunlu"] = true;
  if (!b.Mesaj.empty()) j["mesaj"] = b.Mesaj;
  if (!b.Sha256.empty()) j["sha256"] = b.Sha256;
  if (b.Boyut > 0) j["boyut"] = b.Boyut;
  return j;
}

json guncellemeIstegi() { return cihazBilgisi(); }

std::string rfc3339(int yil, int ay, int gun, int saat, int dakika, int saniye, int ofset) {
  char tampon[40];
  std::snprintf(tampon, sizeof tampon, "%04d-%02d-%02dT%02d:%02d:%02d", yil, ay, gun, saat,
                dakika, saniye);
  std::string s = tampon;
  if (ofset == 0) return s + "Z";
  const int mutlak = ofset < 0 ? -ofset : ofset;
  std::snprintf(tampon, sizeof tampon, "%c%02d:%02d", ofset < 0 ? '-' : '+', mutlak / 60,
                mutlak % 60);
  return s + tampon;
}

Hata guncellemeDenetle(GuncellemeBilgisi& bilgi) {
  bilgi = GuncellemeBilgisi{};
  json y;
  if (Hata h = api("/api/surum", guncellemeIstegi(), y)) return h;
  if (!dogruMu(y, "ok")) return Hata(metinAl(y, "mesaj"));
  bilgi.Var = dogruMu(y, "guncelleme");
  bilgi.Surum = metinAl(y, "surum");
  bilgi.Baslik = metinAl(y, "baslik");
  bilgi.Notlar = metinAl(y, "notlar");
  bilgi.Mesaj = metinAl(y, "mesaj");
  bilgi.Sha256 = metinAl(y, "sha256");
  bilgi.Zorunlu = dogruMu(y, "zorunlu");
  if (auto it = y.find("boyut"); it != y.end() && it->is_number_integer() && it->get<long long>() > 0) {
    bilgi.Boyut = it->get<long long>();
  }
  const YerelZaman z = yerelZaman();
  const std::string zaman =
      rfc3339(z.Yil, z.Ay, z.Gun, z.Saat, z.Dakika, z.Saniye, z.OfsetDakika);
  // Only this field changes; a choice another task saves at the same moment stays.
  (void)durumDegistir([&](Durum& d) { d.SonGuncelleme = zaman; });
  return {};
}

// ---- Installation ----

bool surumAdiUygun(const std::string& surum) {
  if (surum.empty() || surum.size() > 64 || surum[0] == '.') return false;
  for (char c : surum) {
    const bool uygun = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                       (c >= 'A' && c <= 'Z') || c == '.' || c == '-' || c == '_' || c == '+';
    if (!uygun) return false;
  }
  return true;
}

std::string kurucuDosyasi(const std::string& surum) {
  return yol(veriKlasoru(), "guncelleme-" + surum + kurucuUzantisi());
}

IndirmeDurumu guncellemeIndirmeDurumu() {
  std::lock_guard<std::mutex> k(indirmeKaydi().kilit);
  return indirmeKaydi().durum;
}

json indirmeDurumuJson() {
  const IndirmeDurumu d = guncellemeIndirmeDurumu();
  long long yuzde = 0;
  if (d.Toplam > 0) yuzde = d.Alinan >= d.Toplam ? 100 : d.Alinan * 100 / d.Toplam;
  return {{"calisiyor", d.Calisiyor}, {"alinan", d.Alinan}, {"toplam", d.Toplam},
          {"yuzde", yuzde}};
}

void guncellemeVazgec() {
  // Only an installation that runs is stopped: a stop asked for before one would end it.
  std::unique_lock<std::mutex> bos(uygulamaKilidi(), std::try_to_lock);
  if (!bos.owns_lock()) vazgecildi() = true;
}

long long indirmeBoyutSiniri(long long boyut) {
  if (boyut <= 0) return guncelleAyar().EnBuyukIndirme;
  // A tenth more and a megabyte: a size the service rounded stays within it.
  return boyut + boyut / 10 + 1024 * 1024;
}

Hata guncellemeUygula() {
  std::unique_lock<std::mutex> tek(uygulamaKilidi(), std::try_to_lock);
  if (!tek.owns_lock()) return Hata("Güncelleme zaten indiriliyor.");
  vazgecildi() = false;

  GuncellemeBilgisi b;
  if (Hata h = guncellemeDenetle(b)) return h;
  if (!b.Var) return Hata("Program güncel.");
  if (vazgecildi()) return Hata("Güncelleme indirmesinden vazgeçildi.");
  // The version names the installer file: a path in it would write outside the data folder.
  if (!surumAdiUygun(b.Surum)) return Hata("Sunucunun bildirdiği sürüm numarası geçersiz.");

  json govde = guncellemeIstegi();
  govde["surum"] = b.Surum;
  const std::string taban = servisAdresi();
  if (Hata h = tabanDenetle(taban)) return h;
  HttpIstek istek;
  istek.Yontem = "POST";
  istek.Adres = taban + "/api/surum-indir";
  istek.Basliklar = {{"Content-Type", "application/json"}};
  istek.Govde = jsonMetni(govde);
  istek.Sinir = guncelleAyar().IndirmeSiniri;
  // Every hop stays on the service's site: the device's description goes nowhere else, and
  // the digest of the header comes from the service alone.
  istek.Yon = Yonlendirme::AyniKaynak;
  istek.EnDusukHiz = guncelleAyar().EnDusukHiz;
  istek.HizSuresi = guncelleAyar().HizSuresi;
  istek.Vazgec = [] { return vazgecildi().load(); };
  const long long boyutSiniri = indirmeBoyutSiniri(b.Boyut);

  const std::string dosyaYolu = kurucuDosyasi(b.Surum);
  const std::size_t okumaSiniri = guncelleAyar().OkumaSiniri;
  IndirmeSuruyor ilerleme;
  bool karar = false;   // whether the answer is a file is decided at its first piece
  bool dosyaMi = false;
  std::string ret;      // the body of a refusal, read up to the limit
  // The installer is written to a temporary file of its own (never inherited by a child
  // that starts meanwhile, which would keep it busy) and takes its name only once verified.
  AtomikDosya dosya;
  bool acildi = false;
  Hata yerelHata;
  Sha256 ozet;
  long long alinan = 0;
  bool fazla = false;  // more than the size limit came, or was announced

  auto parca = [&](const HttpYanit& y, std::string_view p) -> bool {
    if (!karar) {
      karar = true;
      dosyaMi = y.Durum == 200 &&
                kucukHarf(y.baslik("Content-Type")).find("json") == std::string::npos;
    }
    if (!dosyaMi) {
      if (ret.size() + p.size() > okumaSiniri) return false;
      ret.append(p);
      return true;
    }
    const long long gelen = alinan + static_cast<long long>(p.size());
    if (gelen > boyutSiniri || y.Uzunluk.value_or(0) > boyutSiniri) {
      fazla = true;
      return false;
    }
    if (!acildi) {
      if (Hata h = dosya.ac(dosyaYolu, 0600)) {
        yerelHata = Hata(dosyaYolu + ": " + h.metin());
        return false;
      }
      acildi = true;
    }
    if (p.empty()) return true;
    if (Hata h = dosya.yaz(p)) {
      yerelHata = Hata(dosyaYolu + ": " + h.metin());
      return false;
    }
    ozet.ekle(p.data(), p.size());
    alinan += static_cast<long long>(p.size());
    ilerleme.yaz(alinan, y.Uzunluk.value_or(0));
    return true;
  };

  HttpYanit yanit;
  const Hata aktarim = httpGonder(istek, yanit, parca);
  // Whatever came of a download that stopped for one of these stays no installer.
  auto durdu = [&](const std::string& metin) {
    dosyaSil(dosyaYolu);
    gunluk("%s", "g" + metin.substr(1));  // the log's lines begin in lower case
    return Hata(metin);
  };
  if (fazla) return durdu("Güncelleme indirilemedi: dosya bildirilen boyuttan büyük.");
  if (aktarim.kod() == kHataVazgecildi) return durdu("Güncelleme indirmesinden vazgeçildi.");
  if (aktarim.kod() == kHataYavas) {
    return durdu("Güncelleme indirilemedi: bağlantı çok yavaş (saniyede " +
                 std::to_string(guncelleAyar().EnDusukHiz / 1024) + " KB altında).");
  }
  if (aktarim.kod() == kHataYonlendirme) {
    return durdu("Güncelleme indirilemedi: sunucu başka bir adrese yönlendirdi" +
                 (aktarim.metin().empty() ? std::string(".") : " (" + aktarim.metin() + ")."));
  }
  if (yanit.Durum == 0) return Hata("Güncelleme indirilemedi: bağlantı yok.");
  if (!karar) {
    // A status with neither body nor piece call (the client gave up after the headers).
    dosyaMi = yanit.Durum == 200 &&
              kucukHarf(yanit.baslik("Content-Type")).find("json") == std::string::npos;
  }
  if (!dosyaMi) {
    const json j = json::parse(ret, nullptr, false);
    return Hata("Güncelleme indirilemedi: " + metinAl(j, "mesaj"));
  }

  // On a failure no installer of this version stays behind: the temporary file goes with
  // `dosya`, and an earlier download under the same name is removed as the new one replaces it.
  auto vazgec = [&](Hata h) {
    dosyaSil(dosyaYolu);
    return h;
  };
  if (yerelHata) return vazgec(yerelHata);
  if (aktarim) return vazgec(Hata("Güncelleme indirme yarıda kesildi."));
  if (!acildi) {
    // An empty body still makes an (empty) file, which no digest but the empty one matches.
    if (Hata h = dosya.ac(dosyaYolu, 0600)) return vazgec(Hata(dosyaYolu + ": " + h.metin()));
  }

  const std::string hesaplanan = ozet.hex();
  std::string beklenen = bosluklariKirp(yanit.baslik("X-Content-SHA256"));
  if (beklenen.empty()) beklenen = b.Sha256;
  // An installer without a digest is never started: downloaded code runs verified or not at all.
  if (beklenen.empty() || kucukHarf(beklenen) != hesaplanan) return vazgec(Hata(DOGRULANAMADI));
  if (Hata h = dosya.tamamla()) return vazgec(Hata(dosyaYolu + ": " + h.metin()));

  gunluk("güncelleme indirildi %s %s", b.Surum, hesaplanan);
  if (Hata h = kurucuHazirla(dosyaYolu)) return h;
  dosyaSil(kurucuDurumDosyasi());  // a word of an earlier installer is not this one's
  std::shared_ptr<Surec> surec;
  if (Hata h = surecBaslat(gizliKomut(dosyaYolu, {"/S", "/GUNCELLEME"}), surec)) return h;
  const Hata baslama = kurucuyuBekle(surec);
  // Not waited for further; a task of its own only collects its end, so no defunct entry
  // stays, and logs an end with a failure that the installer itself may not have written.
  std::thread([surec, bildirildi = static_cast<bool>(baslama)] {
    if (const int cikis = surec->bekle(); cikis != 0 && !bildirildi) {
      gunluk("güncelleme dosyası %d çıkış koduyla bitti", cikis);
    }
  }).detach();
  return baslama;
}

void arkaPlanGuncellemeDenetimi() {
  std::this_thread::sleep_for(guncelleAyar().ArkaPlanGecikmesi);
  GuncellemeBilgisi b;
  if (guncellemeDenetle(b) || !b.Var) return;
  gunluk("güncelleme var: %s", b.Surum);
}
