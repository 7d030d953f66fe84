// Folders, the monthly log, the state file, the single-instance rule and local ports.
#include "cekirdek/ortam.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "cekirdek/urun.hpp"
#include "platform/dosya.hpp"
#include "platform/http_istemci.hpp"
#include "platform/metin.hpp"
#include "platform/sistem_bilgisi.hpp"
#include "platform/surec.hpp"
#include "platform/tek_ornek.hpp"
#include "platform/yerel_port.hpp"

namespace {

// Set once by klasorleriHazirla (or a test) before other tasks start; read-only afterwards.
std::string programYolu = ".";
std::string veriYolu;
std::string servisTabani = VORLEK_SERVIS_ADRES;

std::optional<std::string> doluDegisken(const char* ad) {
  auto d = ortamDegiskeni(ad);
  if (d && d->empty()) return std::nullopt;
  return d;
}

}  // namespace

// ---- Folders ----

Hata klasorleriHazirla() {
  std::string exe;
  if (Hata h = calistirilabilirYolu(exe)) return h;
  programYolu = exe.empty() ? "." : yolMetni(fsYol(exe).parent_path());
  if (programYolu.empty()) programYolu = ".";
  if (auto p = doluDegisken("VORLEK_PROGRAM")) programYolu = *p;

  if (auto v = doluDegisken("VORLEK_VERI")) {
    veriYolu = *v;
  } else {
    std::string kok;
    if (Hata h = veriKoku(kok)) return h;
    veriYolu = yol(kok, "Vorlek", urun().Klasor);
  }
  httpAjaniAyarla(std::string("Vorlek/") + SURUM);

  if (auto s = doluDegisken("VORLEK_SUNUCU")) {
    std::string t = *s;
    while (!t.empty() && t.back() == '/') t.pop_back();
    servisTabani = t;
  }

  for (const std::string& k :
       {veriYolu, yol(veriYolu, "depo"), yol(veriYolu, "yedekler"), yol(veriYolu, "gunluk")}) {
    if (Hata h = klasorOlustur(k)) return h;
  }
  return {};
}

void klasorleriAyarla(const std::string& program, const std::string& veri) {
  programYolu = program;
  veriYolu = veri;
}

std::string programKlasoru() { return programYolu; }
std::string veriKlasoru() { return veriYolu; }
std::string servisAdresi() { return servisTabani; }

std::string uygulamaKlasoru() {
  if (auto u = doluDegisken("VORLEK_UYGULAMA")) return *u;
  return yol(programYolu, "app");
}

std::string depoKlasoru() { return yol(veriYolu, "depo"); }
std::string configDosyasi() { return yol(veriYolu, "config.php"); }

// ---- Log ----

namespace gunluk_ic {

std::string deger(const std::string& s) { return s; }
std::string deger(const char* s) { return s ? s : ""; }
std::string deger(bool b) { return b ? "true" : "false"; }
std::string deger(const Hata& h) { return h ? h.metin() : "<nil>"; }

std::string bicimle(const char* bicim, const std::vector<std::string>& degerler) {
  std::string sonuc;
  size_t sira = 0;
  for (const char* p = bicim; *p; ++p) {
    if (*p != '%') {
      sonuc += *p;
      continue;
    }
    char c = p[1];
    if (c == '%') {
      sonuc += '%';
      ++p;
    } else if (c == 's' || c == 'd' || c == 'v') {
      sonuc += sira < degerler.size() ? degerler[sira] : "%!" + std::string(1, c) + "(EKSIK)";
      ++sira;
      ++p;
    } else {
      sonuc += '%';
    }
  }
  return sonuc;
}

namespace {
std::mutex gunlukKilidi;
}

std::string ayinDosyasi(const YerelZaman& z) {
  char ad[16];
  std::snprintf(ad, sizeof ad, "%04d-%02d.log", z.Yil, z.Ay);
  return yol(veriYolu, "gunluk", ad);
}

// One clock reading under the lock gives the stamp and the month's file, so that lines stay
// in time order and a line stamped on the last second of a month lands in that month's file.
void yaz(const std::string& mesaj) {
  std::lock_guard<std::mutex> kilit(gunlukKilidi);
  const YerelZaman z = yerelZaman();
  char damga[32];
  std::snprintf(damga, sizeof damga, "%04d-%02d-%02d %02d:%02d:%02d ", z.Yil, z.Ay, z.Gun, z.Saat,
                z.Dakika, z.Saniye);
  dosyayaEkle(ayinDosyasi(z), damga + mesaj + "\n");  // a line that cannot be written is dropped
}

}  // namespace gunluk_ic

std::string gunlukDosyasi() { return gunluk_ic::ayinDosyasi(yerelZaman()); }

// ---- State file ----

namespace {

// Serialises the state's readers and writers within this process; the lock file does so
// between the product's processes (a till and its service panel beside it).
std::mutex durumKilidi;

std::string durumYolu() { return yol(veriYolu, "durum.json"); }
std::string durumKilitYolu() { return yol(veriYolu, "durum.json.lock"); }

std::mutex uyariKilidi;
std::set<std::string> uyarilanlar;

// Logs an unusable small file once per process and path, so that a planted pipe or a huge
// file does not fill the log at every poll.
void birKezUyar(const std::string& dosya, const std::string& neden) {
  {
    std::lock_guard<std::mutex> k(uyariKilidi);
    if (!uyarilanlar.insert(dosya).second) return;
  }
  gunluk("%s okunamadı, yok sayılıyor: %s", dosya, neden);
}

// Reads the state file; `neden` gets why an unusable one was not read, for the log once the
// state lock is released (no other lock is taken while it is held).
Durum durumOkuKilitsiz(std::string& neden) {
  std::string metin;
  const KucukDosyaSonucu s = kucukDosyaOku(durumYolu(), metin, &neden);
  if (s != KucukDosyaSonucu::Okundu) {
    if (s == KucukDosyaSonucu::Yok) neden.clear();
    return {};
  }
  return durumCoz(metin);
}

void durumUyarisi(const std::string& neden) {
  if (!neden.empty()) birKezUyar(durumYolu(), neden);
}

Hata durumYazKilitsiz(const Durum& d) { return atomikYaz(durumYolu(), durumMetni(d), 0600); }

// Takes the state lock of this process and then the one across processes.
struct DurumKilidi {
  std::unique_lock<std::mutex> yerel{durumKilidi};
  DosyaKilidi ortak;
  Hata al() {
    if (Hata h = ortak.al(durumKilitYolu()))
      return Hata("durum dosyası kilitlenemedi: " + h.metin(), h.kod());
    return {};
  }
};

}  // namespace

bool kucukDosyaOkuGunluklu(const std::string& dosya, std::string& icerik) {
  std::string neden;
  switch (kucukDosyaOku(dosya, icerik, &neden)) {
    case KucukDosyaSonucu::Okundu:
      return true;
    case KucukDosyaSonucu::Yok:
      return false;
    default:
      birKezUyar(dosya, neden);
      return false;
  }
}

std::string durumMetni(const Durum& d) {
  std::vector<std::string> satirlar;
  auto ekle = [&](const char* anahtar, const nlohmann::json& deger) {
    satirlar.push_back(std::string(" \"") + anahtar + "\": " + deger.dump());
  };
  if (!d.SonGuncelleme.empty()) ekle("son_guncelleme_denetim", d.SonGuncelleme);
  if (d.Kiosk) ekle("kiosk", *d.Kiosk);
  if (d.TamEkran) ekle("tam_ekran", *d.TamEkran);
  if (d.TamEkrBaslat) ekle("tam_ekran_baslat", *d.TamEkrBaslat);
  if (d.Port != 0) ekle("port", d.Port);
  if (satirlar.empty()) return "{}";
  std::string metin = "{\n";
  for (size_t i = 0; i < satirlar.size(); ++i) {
    metin += satirlar[i];
    metin += i + 1 < satirlar.size() ? ",\n" : "\n";
  }
  metin += "}";
  return metin;
}

Durum durumCoz(const std::string& metin) {
  Durum d;
  nlohmann::json j = nlohmann::json::parse(metin, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return d;
  auto mantiksal = [](const nlohmann::json& v) -> std::optional<bool> {
    if (v.is_boolean()) return v.get<bool>();
    return std::nullopt;
  };
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string anahtar = kucukHarf(it.key());
    const nlohmann::json& v = it.value();
    if (anahtar == "son_guncelleme_denetim") {
      d.SonGuncelleme = v.is_string() ? v.get<std::string>() : "";
    } else if (anahtar == "kiosk") {
      d.Kiosk = mantiksal(v);
    } else if (anahtar == "tam_ekran") {
      d.TamEkran = mantiksal(v);
    } else if (anahtar == "tam_ekran_baslat") {
      d.TamEkrBaslat = mantiksal(v);
    } else if (anahtar == "port") {
      d.Port = v.is_number_integer() ? v.get<long long>() : 0;
    }
  }
  return d;
}

Durum durumOku() {
  std::string neden;
  Durum d;
  {
    // A reader needs no lock across processes: every writer replaces the file whole.
    std::lock_guard<std::mutex> kilit(durumKilidi);
    d = durumOkuKilitsiz(neden);
  }
  durumUyarisi(neden);
  return d;
}

Hata durumYaz(const Durum& d) {
  DurumKilidi kilit;
  if (Hata h = kilit.al()) return h;
  return durumYazKilitsiz(d);
}

Hata durumDegistir(const std::function<void(Durum&)>& degistir) {
  std::string neden;
  Hata sonuc;
  {
    DurumKilidi kilit;
    sonuc = kilit.al();
    if (!sonuc) {
      Durum d = durumOkuKilitsiz(neden);
      degistir(d);
      sonuc = durumYazKilitsiz(d);
    }
  }
  durumUyarisi(neden);
  return sonuc;
}

// ---- Single instance ----

namespace {

std::string tekOrnekAdi() { return "Vorlek-" + urun().Kod; }

// The folders of the lock file, in the order they are tried: the session's runtime folder,
// then the data folder.
std::vector<std::string> tekOrnekKlasorleri() {
  std::vector<std::string> k;
  if (auto r = ortamDegiskeni("XDG_RUNTIME_DIR"); r && !r->empty()) k.push_back(*r);
  if (k.empty() || k.front() != veriKlasoru()) k.push_back(veriKlasoru());
  return k;
}

}  // namespace

Hata tekOrnek(bool& ilk) {
  ilk = false;
  const std::vector<std::string> klasorler = tekOrnekKlasorleri();
  std::string nedenler;
  for (std::size_t i = 0; i < klasorler.size(); ++i) {
    std::string neden;
    switch (tekOrnekAl(tekOrnekAdi(), klasorler[i], neden)) {
      case TekOrnekSonucu::Baska:
        return {};
      case TekOrnekSonucu::Ilk:
        // A launcher that made its lock in the other place (a start with another
        // XDG_RUNTIME_DIR) runs already.
        for (std::size_t j = 0; j < klasorler.size(); ++j) {
          if (j != i && tekOrnekBaskasinda(tekOrnekAdi(), klasorler[j])) return {};
        }
        if (i > 0) gunluk("tek örnek kilidi veri klasöründe yapıldı");
        ilk = true;
        return {};
      case TekOrnekSonucu::Olmadi:
        gunluk("tek örnek kilidi yapılamadı: %s", neden);
        nedenler += (nedenler.empty() ? "" : "; ") + neden;
        break;
    }
  }
  return Hata("Tek örnek kilidi yapılamadı: " + nedenler);
}

bool baskaOrnekCalisiyor() {
  for (const std::string& k : tekOrnekKlasorleri()) {
    if (tekOrnekBaskasinda(tekOrnekAdi(), k)) return true;
  }
  return false;
}

// ---- Local ports ----

int onAyarliPort() {
  const std::string kod = urun().Kod;
  return kod == "orbeno" ? 47811 : kod == "tulvik" ? 47812 : 0;
}

int sabitPort() {
  long long aday = durumOku().Port;
  if (aday <= 0) aday = onAyarliPort();
  if (aday > 0 && aday < 65536 && portDinlenebilir(static_cast<int>(aday))) {
    return static_cast<int>(aday);
  }
  return bosPortKaydet();
}

int bosPort() { return sistemPortu(); }

int bosPortKaydet() {
  const int yeni = bosPort();
  if (Hata h = durumDegistir([yeni](Durum& d) { d.Port = yeni; })) {
    gunluk("port kaydedilemedi: %v", h.metin());  // this start still uses it
  }
  return yeni;
}

bool portHazirMi(int port, std::chrono::milliseconds sure) {
  const auto son = std::chrono::steady_clock::now() + sure;
  while (std::chrono::steady_clock::now() < son) {
    if (tcpBaglan(port, std::chrono::milliseconds(200))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}
