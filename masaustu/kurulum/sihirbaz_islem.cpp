// The setup screen's operations (the picture of the system, set-up, backup, data import,
// database check, logs, kiosk, updates) behind a name -> handler table.
#include "kurulum/sihirbaz_islem.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/dosya.hpp"
#include "pencere/dosya_secici.hpp"
#include "pencere/pencere.hpp"
#include "kurulum/guncelle.hpp"
#include "cekirdek/ortam.hpp"
#include "cekirdek/php_kurulum.hpp"
#include "cekirdek/php_sunucu.hpp"
#include "cekirdek/php_yolu.hpp"
#include "platform/platform.hpp"
#include "cekirdek/secenek.hpp"
#include "cekirdek/urun.hpp"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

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

bool configVar() { return dosyaVar(configDosyasi()); }

}  // namespace

namespace {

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
  const PencereBileseni pb = pencereBileseni();
  return {{"ok", true},
          {"urun", u.Ad},
          {"surum", SURUM},
          {"donanim", donanimKimligi().substr(0, 16) + "…"},
          {"cihaz", bilgisayarAdi()},
          {"isletim", isletim},
          {"kurulu", configVar()},
          {"sunucu", servisAdresi()},
          {"bilesen_hazir", bilesenHazirMi()},
          {"pencere_bileseni", {{"ad", pb.Ad}, {"surum", pb.Surum}}},
          {"hazirlik", h},
          {"indirme", indirmeDurumuJson()},
          {"kiosk", kioskAcik()}};
}

json firmaKur(const json& a) {
  if (configVar()) return {{"ok", true}, {"mesaj", "Kurulum zaten yapılmış."}};
  json istek = {{"kip", "masaustu"}, {"urun", urun().Kod}};
  for (const char* ad : {"firma", "ad", "eposta", "parola", "telefon"}) {
    istek[ad] = bosluklariKirp(metinArg(a, ad));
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
  if (Hata h = klasorOlustur(klasor)) return basarisiz("Yedek klasörü hazırlanamadı: " + h.metin());
  yarimKalanlariSil();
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

// Folds the write-ahead log of the SQLite database `vt` into it, through the runtime's own
// SQLite: the last connection to close checkpoints the log and removes it. Best effort: a
// database PHP cannot open keeps its log, which the caller then keeps beside its backup.
void vtGunluguBirlestir(const std::string& vt) {
  if (!dosyaVar(vt + "-wal")) return;
  const std::string php = phpYolu();
  if (php.empty()) return;
  std::vector<std::string> arg = Sunucu::phpArg();
  arg.push_back("-r");
  // The path comes through the environment, never as a part of the code.
  arg.push_back(
      "$vt = new PDO('sqlite:' . getenv('VORLEK_VT'));"
      "$vt->exec('PRAGMA wal_checkpoint(TRUNCATE)'); $vt = null; echo 'tamam';");
  Komut k = gizliKomut(php, arg);
  k.EkOrtam = {"VORLEK_VT=" + vt};
  k.Bagli = true;
  const KomutSonucu s = komutCalistir(k, {}, std::chrono::minutes(2));
  if (s.hata || s.Durum != 0 || s.Cikti.find("tamam") == std::string::npos) {
    gunluk("veritabanı günlüğü birleştirilemedi: %s",
           s.hata ? s.hata.metin() : "çıkış kodu " + std::to_string(s.Durum));
  }
}

// The service panel also opens while the product runs in a process of its own. Its server
// keeps the database open: replaced under it, it would go on writing into the old file and
// those sales would be lost.
// The running product is known by its single-instance lock, and by an answer on the port
// it saved. Any program may hold the product's preset port (another user's till, say):
// an answer there tells nothing about this product.
bool programAcikMi() {
  const auto portAciyor = [](long long p) {
    return p > 0 && p < 65536 && tcpBaglan(static_cast<int>(p), std::chrono::milliseconds(300));
  };
  return baskaOrnekCalisiyor() || portAciyor(durumOku().Port);
}

// The words of the two operations that replace the live database with another file: an import
// of an old installation's database and the restore of one of our backups.
struct Degistirme {
  const char* FirmaYok;
  const char* ProgramAcik;
  const char* Basarisiz;  // the start of every failure after the copy began
  const char* Gunluk;     // the log line, with the source and the backup
  const char* Tamam;
};
constexpr Degistirme AKTARIM = {
    "Önce firma kurulumunu tamamlayın; ardından eski veri aktarılır.",
    "Program açıkken eski veri aktarılamaz. Programı kapatıp servis panelini yeniden açın.",
    "Aktarım başarısız", "SERVİS eski veri aktardı: %s (önceki yedek %s)",
    "Eski veri aktarıldı. Önceki veri yedeklendi: "};
constexpr Degistirme GERI_YUKLEME = {
    "Önce firma kurulumunu tamamlayın; ardından yedek geri yüklenir.",
    "Program açıkken yedek geri yüklenemez. Programı kapatıp servis panelini yeniden açın.",
    "Geri yükleme başarısız", "SERVİS yedeği geri yükledi: %s (önceki yedek %s)",
    "Yedek geri yüklendi. Önceki veri yedeklendi: "};

json veritabaniniDegistir(const std::string& kaynak, const Degistirme& d);

json veriAktar(const json& a) {
  const std::string kaynak = tirnakSil(bosluklariKirp(metinArg(a, "yol")));
  if (kaynak.empty()) {
    return basarisiz("Eski veritabanı dosyasının yolunu yazın ya da “Gözat…” ile seçin.");
  }
  return veritabaniniDegistir(kaynak, AKTARIM);
}

// Replaces the live database with the SQLite file `kaynak`, after a backup of it; a failure
// puts the live database back as it was.
json veritabaniniDegistir(const std::string& kaynak, const Degistirme& d) {
  if (!configVar()) return basarisiz(d.FirmaYok);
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
  if (programAcikMi()) return basarisiz(d.ProgramAcik);
  const std::string canli = yol(depoKlasoru(), "tulvik.sqlite");
  const std::string klasor = yol(veriKlasoru(), "yedekler");
  if (Hata h = klasorOlustur(klasor)) return basarisiz("Mevcut veri yedeklenemedi: " + h.metin());
  yarimKalanlariSil();
  // A server that was stopped leaves committed rows in the write-ahead log: folded into the
  // database first, they are in the backup and in the live file alike.
  vtGunluguBirlestir(canli);
  const std::string yedek = yedekYolu(klasor, "aktarim-oncesi-");
  if (Hata h = dosyaKopyala(canli, yedek)) {
    return basarisiz("Mevcut veri yedeklenemedi: " + h.metin());
  }
  // A log that could not be folded in is kept beside the backup, so SQLite opens the pair whole.
  const bool yedekGunlugu = dosyaVar(canli + "-wal");
  if (yedekGunlugu) {
    if (Hata h = dosyaKopyala(canli + "-wal", yedek + "-wal")) {
      dosyaSil(yedek);
      return basarisiz("Mevcut veri yedeklenemedi: " + h.metin());
    }
  }
  // The old log and its index go before the new file takes the live name: SQLite would replay
  // an old log onto the new file, and no moment may leave the two side by side.
  const auto eskiGunluguSil = [&]() -> Hata {
    for (const char* ek : {"-wal", "-shm"}) {
      const std::string f = canli + ek;
      if (dosyaVar(f) && !dosyaSil(f)) return Hata(f + " silinemedi");
    }
    return {};
  };
  if (Hata h = dosyaKopyala(kaynak, canli, eskiGunluguSil)) {
    // The copy replaces the live database whole or not at all, so a copy back that fails
    // (for the same reason, say) may still find it as it was: only a live database that
    // differs from the backup is a roll-back that failed.
    Hata geri = dosyaKopyala(yedek, canli);
    if (geri && !ayniIcerik(yedek, canli)) {
      gunluk("aktarım geri alınamadı: %v (önceki yedek %s)", geri, yedek);
      return basarisiz(std::string(d.Basarisiz) + ": " + h.metin() +
                       "\nEski hâline döndürülemedi: " + geri.metin() +
                       "\nÖnceki veri bu yedekte duruyor: " + yedek);
    }
    // The log may have gone before the copy failed: it comes back from the backup.
    if (yedekGunlugu && !dosyaVar(canli + "-wal")) {
      if (Hata g = dosyaKopyala(yedek + "-wal", canli + "-wal")) {
        gunluk("aktarım geri alınamadı: %v (önceki yedek %s)", g, yedek);
        return basarisiz(std::string(d.Basarisiz) + ": " + h.metin() +
                         "\nEski hâline döndürülemedi: " + g.metin() +
                         "\nÖnceki veri bu yedekte duruyor: " + yedek);
      }
    }
    return basarisiz(std::string(d.Basarisiz) + ", eski hâline döndürüldü: " + h.metin());
  }
  gunluk(d.Gunluk, kaynak, yedek);
  // The imported database was never checked here, and may be years of another till's sales.
  json y = komutYaniti(sunucu().cli("vt-denetle", json::object(), std::chrono::minutes(10)));
  const std::string kendi =
      y.contains("mesaj") && y["mesaj"].is_string() ? y["mesaj"].get<std::string>() : std::string();
  y["mesaj"] = d.Tamam + yedek + "\n" + kendi;
  return y;
}

json gunlukler() {
  const std::string loglar = yol(depoKlasoru(), "logs");
  const std::string program = sonGunluk(yol(veriKlasoru(), "gunluk"));
  const std::string php = yol(loglar, "php-hata.log");
  // PHP's own error log lives beside the application's logs and would sort after names like
  // "2026-12.log"; it has a block of its own, so it is not the newest here.
  const std::string uygulama = sonGunluk(loglar, "php-hata.log");
  // Each block comes with the file it was read from, "" when there is none.
  return {{"ok", true},
          {"program", sonSatirlar(program, 120)},
          {"php", sonSatirlar(php, 120)},
          {"uygulama", sonSatirlar(uygulama, 120)},
          {"program_dosya", program},
          {"php_dosya", dosyaVar(php) ? php : ""},
          {"uygulama_dosya", uygulama}};
}

bool sonuBu(const std::string& s, std::string_view son) {
  return s.size() >= son.size() && s.compare(s.size() - son.size(), son.size(), son) == 0;
}

// A file's modification time as seconds since 1970 (the page shows it in local time).
long long dosyaZamani(const fs::path& p) {
  std::error_code ec;
  const auto t = fs::last_write_time(p, ec);
  if (ec) return 0;
  const auto sistem = std::chrono::system_clock::now() +
                      std::chrono::duration_cast<std::chrono::system_clock::duration>(
                          t - fs::file_time_type::clock::now());
  return std::chrono::duration_cast<std::chrono::seconds>(sistem.time_since_epoch()).count();
}

// The backups kept in "yedekler", newest first: regular files named "*.sqlite" (a copy under
// way has a temporary name of its own, which starts with ".").
json yedekListesi() {
  std::vector<json> liste;
  std::error_code ec;
  for (fs::directory_iterator it(fsYol(yol(veriKlasoru(), "yedekler")), ec), son;
       !ec && it != son; it.increment(ec)) {
    const std::string ad = yolMetni(it->path().filename());
    if (ad.empty() || ad[0] == '.' || !sonuBu(ad, ".sqlite")) continue;
    std::error_code e;
    if (!fs::is_regular_file(it->symlink_status(e)) || e) continue;
    const auto boyut = fs::file_size(it->path(), e);
    liste.push_back({{"ad", ad},
                     {"zaman", dosyaZamani(it->path())},
                     {"boyut", e ? 0 : static_cast<long long>(boyut)}});
  }
  std::sort(liste.begin(), liste.end(), [](const json& a, const json& b) {
    if (a["zaman"] != b["zaman"]) return a["zaman"].get<long long>() > b["zaman"].get<long long>();
    return a["ad"].get<std::string>() > b["ad"].get<std::string>();
  });
  return liste;
}

// The company's name as the application wrote it into "config.php", through the runtime's
// own PHP (the file is the application's, in its own format); "" when it cannot be read.
std::string firmaAdi() {
  const std::string php = phpYolu();
  if (php.empty() || !configVar()) return "";
  std::vector<std::string> arg = Sunucu::phpArg();
  arg.push_back("-r");
  // The path comes through the environment, never as a part of the code.
  arg.push_back(
      "$c = @include getenv('VORLEK_CONFIG');"
      "echo json_encode(['firma' => is_array($c) && is_string($c['firma'] ?? null)"
      " ? $c['firma'] : '']);");
  Komut k = gizliKomut(php, arg);
  k.EkOrtam = {"VORLEK_CONFIG=" + configDosyasi()};
  k.Bagli = true;
  const KomutSonucu s = komutCalistir(k, {}, std::chrono::seconds(15));
  if (s.hata || s.Durum != 0) return "";
  const std::size_t bas = s.Cikti.rfind("{\"firma\"");
  if (bas == std::string::npos) return "";
  try {
    const json j = json::parse(s.Cikti.substr(bas));
    return j.value("firma", "");
  } catch (const std::exception&) {
    return "";
  }
}

// What the service panel's status tab shows besides the summary.
json durumBilgisi() {
  const std::string canli = yol(depoKlasoru(), "tulvik.sqlite");
  long long vtBoyut = -1;
  std::error_code ec;
  const auto b = fs::file_size(fsYol(canli), ec);
  if (!ec) {
    vtBoyut = static_cast<long long>(b);
    // Committed rows not yet folded in are part of the data too.
    const auto w = fs::file_size(fsYol(canli + "-wal"), ec);
    if (!ec) vtBoyut += static_cast<long long>(w);
  }
  json yedekler = yedekListesi();
  return {{"ok", true},
          {"firma", firmaAdi()},
          {"vt_boyut", vtBoyut},
          {"son_yedek", yedekler.empty() ? 0 : yedekler[0]["zaman"].get<long long>()},
          {"yedekler", yedekler},
          {"program_acik", programAcikMi()}};
}

// Puts a kept backup back through the import's own path, so the current data is backed up
// first. Only a backup of the list is accepted: a bare file name in "yedekler".
json geriYukle(const json& a) {
  const std::string ad = metinArg(a, "ad");
  const bool duz = !ad.empty() && ad[0] != '.' && ad.find_first_of("/\\:") == std::string::npos &&
                   sonuBu(ad, ".sqlite");
  const std::string tam = yol(yol(veriKlasoru(), "yedekler"), ad);
  std::error_code ec;
  if (!duz || !fs::is_regular_file(fs::symlink_status(fsYol(tam), ec))) {
    return basarisiz("Seçilen yedek bulunamadı; listeyi yenileyip yeniden deneyin.");
  }
  return veritabaniniDegistir(tam, GERI_YUKLEME);
}

// Lets the user pick the file to import in the system's own chooser. The field's text, when
// it names a file or folder that is there, decides where the chooser opens. Answers "secildi"
// and, when a file was chosen, its full path in "yol".
json dosyaSecIslemi(const json& a, IslemOrtami&) {
  DosyaSecimi s;
  s.Baslik = "Aktarılacak eski veritabanını seçin";
  // The import takes SQLite databases only (it checks the file's header); these are the
  // names the products' databases have had.
  s.Suzgecler = {{"SQLite veritabanı (*.sqlite, *.sqlite3, *.db)", {"*.sqlite", "*.sqlite3", "*.db"}},
                 {"Tüm dosyalar", {"*"}}};
  const std::string yazilan = tirnakSil(bosluklariKirp(metinArg(a, "yol")));
  if (!yazilan.empty() && yazilan.find('\0') == std::string::npos) {
    std::error_code ec;
    const fs::path p = fsYol(yazilan);
    if (fs::is_directory(p, ec)) {
      s.Klasor = yolMetni(p);
    } else if (p.has_parent_path() && fs::is_directory(p.parent_path(), ec)) {
      s.Klasor = yolMetni(p.parent_path());
    }
  }
  DosyaSecimSonucu r = dosyaSec(s);
  if (r.hata) return basarisiz(r.hata.metin());
  json y = {{"ok", true}, {"secildi", r.Secildi}};
  if (r.Secildi) y["yol"] = r.Yol;
  return y;
}

json kiosk(const json& a) {
  auto it = a.find("acik");
  const bool acik = it != a.end() && it->is_boolean() && it->get<bool>();
  if (Hata h = durumDegistir([acik](Durum& d) { d.Kiosk = acik; })) {
    gunluk("kasa kipi tercihi kaydedilemedi: %v", h);
    return basarisiz("Kasa kipi tercihi kaydedilemedi: " + h.metin());
  }
  return {{"ok", true}, {"mesaj", acik ? "Kasa kipi açıldı." : "Kasa kipi kapatıldı."}};
}

json bilesenHazirlaIslemi(const json&, IslemOrtami&) {
  std::thread([] { bilesenHazirla(); }).detach();
  return {{"ok", true}};
}

json baslatIslemi(const json&, IslemOrtami& o) {
  if (urun().Kip != "bulut" && !configVar()) return basarisiz("Kurulum tamamlanmadı.");
  if (o.baslat) o.baslat();
  return {{"ok", true}};
}

json guncelleDenetleIslemi(const json&, IslemOrtami&) {
  GuncellemeBilgisi g;
  if (Hata h = guncellemeDenetle(g)) return basarisiz(h.metin());
  return {{"ok", true}, {"guncelleme", guncellemeJson(g)}};
}

json guncelleUygulaIslemi(const json&, IslemOrtami&) {
  if (Hata h = guncellemeUygula()) return basarisiz(h.metin());
  gecikmeliCikisIste();
  return {{"ok", true}, {"mesaj", "Güncelleme kuruluyor; program yeniden açılacak."}};
}

// Asks the product's running window to end, as an installer does ("cikis.istek": the user's own
// quit, which a kiosk window takes too), and waits up to 15 s for it to be gone.
json programKapat() {
  if (!baskaOrnekCalisiyor()) return {{"ok", true}, {"mesaj", "Program zaten kapalı."}};
  if (Hata h = atomikYaz(yol(veriKlasoru(), "cikis.istek"), "1", 0600)) {
    return basarisiz("Programa kapanma isteği gönderilemedi: " + h.metin());
  }
  gunluk("SERVİS programın kapanmasını istedi");
  for (int i = 0; i < 75; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!baskaOrnekCalisiyor()) return {{"ok", true}, {"mesaj", "Program kapatıldı."}};
  }
  return basarisiz("Program 15 saniye içinde kapanmadı; kasada açık bir pencere ya da işlem "
                   "olabilir.");
}

// Runs one of the application's own commands that changes what the set-up recorded. An
// application that does not know the command says so in its own way: "bilinmeyen_komut", or
// the sample application's older "Bilinmeyen komut" text; the panel then names the limit.
json kurulumDegisikligi(const char* komut, const json& istek, const char* desteklenmiyor,
                        const char* gunlukSatiri) {
  if (!configVar()) return basarisiz("Kurulum yok.");
  json y = komutYaniti(sunucu().cli(komut, istek));
  const std::string m = y.value("mesaj", json()).is_string() ? y["mesaj"].get<std::string>() : "";
  if (y["ok"] != true && (y.value("bilinmeyen_komut", false) == true ||
                          m.rfind("Bilinmeyen komut", 0) == 0)) {
    return basarisiz(desteklenmiyor);
  }
  if (y["ok"] == true) gunluk("%s", std::string(gunlukSatiri));
  return y;
}

const std::map<std::string, IslemIsleyici, std::less<>>& islemTablosu() {
  static const std::map<std::string, IslemIsleyici, std::less<>> tablo = {
      {"bilgi", [](const json&, IslemOrtami&) { return bilgi(); }},
      {"bilesen-hazirla", bilesenHazirlaIslemi},
      {"firma-kur", [](const json& a, IslemOrtami&) { return firmaKur(a); }},
      {"baslat", baslatIslemi},
      {"yedek", [](const json&, IslemOrtami&) { return yedekAl(); }},
      {"vt-denetle",
       [](const json&, IslemOrtami&) {
         return komutYaniti(sunucu().cli("vt-denetle", json::object()));
       }},
      {"veri-aktar", [](const json& a, IslemOrtami&) { return veriAktar(a); }},
      {"gunlukler", [](const json&, IslemOrtami&) { return gunlukler(); }},
      {"kiosk", [](const json& a, IslemOrtami&) { return kiosk(a); }},
      {"durum", [](const json&, IslemOrtami&) { return durumBilgisi(); }},
      {"geri-yukle", [](const json& a, IslemOrtami&) { return geriYukle(a); }},
      {"program-kapat", [](const json&, IslemOrtami&) { return programKapat(); }},
      {"parola-degistir",
       [](const json& a, IslemOrtami&) {
         return kurulumDegisikligi(
             "parola-degistir", {{"parola", metinArg(a, "parola")}},
             "Bu uygulama yönetici parolasının değiştirilmesini desteklemiyor.",
             "SERVİS yönetici parolasını değiştirdi");
       }},
      {"firma-degistir",
       [](const json& a, IslemOrtami&) {
         return kurulumDegisikligi("firma-degistir", {{"firma", metinArg(a, "firma")}},
                                   "Bu uygulama firma adının düzeltilmesini desteklemiyor.",
                                   "SERVİS firma adını düzeltti");
       }},
      {"dosya-sec", dosyaSecIslemi},
      {"guncelle-denetle", guncelleDenetleIslemi},
      {"guncelle-uygula", guncelleUygulaIslemi},
      {"guncelle-vazgec",
       [](const json&, IslemOrtami&) {
         guncellemeVazgec();  // the running "guncelle-uygula" answers with what came of it
         return json{{"ok", true}};
       }},
  };
  return tablo;
}

}  // namespace

IslemIsleyici islemBul(std::string_view ad) {
  const auto& t = islemTablosu();
  auto it = t.find(ad);
  return it == t.end() ? nullptr : it->second;
}

json islemCalistir(std::string_view ad, const json& argumanlar, IslemOrtami& ortam) {
  if (IslemIsleyici f = islemBul(ad)) return f(argumanlar, ortam);
  return basarisiz("Bilinmeyen işlem.");
}
