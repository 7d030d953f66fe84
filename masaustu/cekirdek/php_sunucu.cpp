// The PHP server controller and the application's command channel.
#include "cekirdek/php_sunucu.hpp"

#include <chrono>
#include <condition_variable>
#include <thread>

#include "cekirdek/ortam.hpp"
#include "cekirdek/php_yolu.hpp"
#include "cekirdek/urun.hpp"
#include "platform/platform.hpp"

namespace {

using namespace std::chrono_literals;

std::string routerBetigi() { return yol(uygulamaKlasoru(), "tulvik-router.php"); }
std::string komutBetigi() { return yol(uygulamaKlasoru(), "cli", "masaustu.php"); }

std::string adresMetni(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

// An application folder without a file of its contract: PHP would only say "exit status 1",
// so the screen and the log name the file (`ad`, as the application folder holds it) instead.
Hata sozlesmeDosyasi(const std::string& yolu, const std::string& ad) {
  if (dosyaVar(yolu)) return {};
  gunluk("uygulama klasöründe %s yok: %s", ad, yolu);
  return Hata("Uygulama klasörü eksik: " + ad + " bulunamadı (" + yolu + ")");
}

// "5 dakika", "90 saniye": a limit as the user reads it.
std::string sureMetni(std::chrono::milliseconds s) {
  const long long sn = std::chrono::duration_cast<std::chrono::seconds>(s).count();
  if (sn >= 120 && sn % 60 == 0) return std::to_string(sn / 60) + " dakika";
  if (sn >= 1) return std::to_string(sn) + " saniye";
  return std::to_string(s.count()) + " milisaniye";
}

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
          "-d", "error_log=" + iniMetni(yol(depoKlasoru(), "logs", "php-hata.log"))};
}

std::string iniMetni(const std::string& deger) {
  // PHP's INI parser reads a bare value only up to its first special character (', (, !, ~,
  // &, ^ ...) and folds "\\" to one backslash; inside double quotes only \", \\ and \$ are
  // escapes, and "${" would expand a variable.
  std::string s = "\"";
  for (char c : deger) {
    if (c == '\\' || c == '"' || c == '$') s += '\\';
    s += c;
  }
  s += '"';
  return s;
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
  const bool oncekiVardi = komut_ != nullptr;
  durdurKilitsiz();
  if (!yeniden || port_ == 0) port_ = sabitPort();
  const std::string php = phpYolu();
  if (php.empty()) return Hata("PHP hazır değil");
  if (Hata h = sozlesmeDosyasi(routerBetigi(), "tulvik-router.php")) return h;
  // Without the folder PHP only loses its error log; the server itself still runs.
  if (Hata h = klasorOlustur(yol(depoKlasoru(), "logs"))) {
    gunluk("php hata günlüğü klasörü oluşturulamadı: %v", h);
  }

  // PHP bound to a port that another program holds would exit at once while the other
  // program answers the readiness probe: such a start must fail, not report success.
  // The port of a server just ended is free once the last of its workers has gone, a moment
  // after the process that forked them.
  if (oncekiVardi && port_ > 0) {
    const auto sinir = std::chrono::steady_clock::now() + 500ms;
    while (!portDinlenebilir(port_) && std::chrono::steady_clock::now() < sinir) {
      std::this_thread::sleep_for(5ms);
    }
  }
  if (port_ <= 0 || !portDinlenebilir(port_)) {
    gunluk("yerel sunucu başlatılamadı: port %d kullanımda", port_);
    return Hata("Yerel sunucu başlatılamadı");
  }

  for (int deneme = 0;; ++deneme) {
    std::vector<std::string> arg = phpArg();
    for (std::string& a : phpAyarArg(true)) arg.push_back(std::move(a));
    arg.push_back("-S");
    arg.push_back("127.0.0.1:" + std::to_string(port_));
    arg.push_back(routerBetigi());
    Komut komut = gizliKomut(php, arg);
    komut.Klasor = uygulamaKlasoru();
    komut.EkOrtam = ortam();
    for (std::string& e : sunucuEkOrtami()) komut.EkOrtam.push_back(std::move(e));
    komut.Bagli = true;
    // PHP's workers outlive a forced end of the process that forked them: the group takes them
    // along (a restart, durdur, the launcher's own death), so none keeps the port.
    komut.Grup = true;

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
    bool bitti = false;
    while (std::chrono::steady_clock::now() < sinir) {
      {
        std::lock_guard<std::mutex> b(kayit->m);
        if (kayit->bitti) {
          bitti = true;
          break;
        }
      }
      // Finer steps than portHazirMi's: PHP listens some tens of milliseconds after its
      // start, and a refused connect on the loopback interface costs microseconds.
      // What answers must be this PHP: another program that took the port meanwhile answers
      // as well, while this PHP fails to bind it and ends.
      if (tcpBaglan(port_, 200ms) && portunDinleyicisi(port_, kayit->surec->kimlik())) {
        std::lock_guard<std::mutex> b(kayit->m);
        if (kayit->bitti) {
          bitti = true;
          break;
        }
        adres = adresMetni(port_);
        return {};
      }
      std::this_thread::sleep_for(5ms);
    }
    // PHP that ended at once on a first start is started once more: on a free port (saved, as
    // when the saved one is taken) if another program took its port between the check above
    // and PHP's bind, else on the same port (a program that checked the port by binding it
    // for a moment). A restart keeps its port (the open page's address, and its storage,
    // belong to it).
    if (bitti && !yeniden && deneme == 0) {
      const int eski = port_;
      if (!portDinlenebilir(port_)) port_ = bosPortKaydet();
      if (port_ <= 0) break;
      if (port_ != eski) {
        gunluk("yerel sunucu port %d kullanımda olduğundan port %d ile başlatılıyor", eski, port_);
      } else {
        gunluk("yerel sunucu hemen kapandı, bir kez daha başlatılıyor");
      }
      continue;
    }
    break;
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

bool Sunucu::iscileriEksik() {
  std::lock_guard<std::mutex> k(kilit_);
  if (!komut_) return false;
  const CocukSurecler c = cocukSurecleri(komut_->surec->kimlik());
  if (c.Biten == 0) return false;
  return c.Calisan == 0 || !portaBaglantiVar(port_);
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

std::chrono::milliseconds Sunucu::cliSiniri(const std::string& komut) {
  using namespace std::chrono;
  // A backup copies the whole database (a large one on a slow disk); the set-up makes it.
  if (komut == "yedek") return duration_cast<milliseconds>(minutes(30));
  if (komut == "kur") return duration_cast<milliseconds>(minutes(3));
  if (komut == "vt-denetle") return duration_cast<milliseconds>(seconds(90));
  return duration_cast<milliseconds>(minutes(5));
}

nlohmann::json Sunucu::cli(const std::string& komutAdi, const nlohmann::json& istek,
                           std::chrono::milliseconds sinir) {
  const std::string php = phpYolu();
  if (php.empty()) return {{"ok", false}, {"mesaj", "PHP hazır değil."}};
  if (Hata h = sozlesmeDosyasi(komutBetigi(), yol("cli", "masaustu.php"))) {
    return {{"ok", false}, {"mesaj", h.metin()}};
  }
  if (sinir.count() <= 0) sinir = cliSiniri(komutAdi);
  // nlohmann's objects keep their keys in byte order; dump() writes no blanks. Text that is
  // not valid UTF-8 (typed by a user) is replaced rather than thrown on.
  const std::string girdi =
      istek.is_null() ? std::string("{}")
                      : istek.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

  std::vector<std::string> arg = phpArg();
  for (std::string& a : phpAyarArg(false)) arg.push_back(std::move(a));
  arg.push_back(komutBetigi());
  arg.push_back(komutAdi);
  Komut komut = gizliKomut(php, arg);
  komut.Klasor = uygulamaKlasoru();
  komut.EkOrtam = ortam();
  komut.Bagli = true;
  KomutSonucu s = komutCalistir(komut, girdi, sinir);
  if (s.hata && s.hata.kod() == kHataSureDoldu) {
    gunluk("uygulama komutu %s %s içinde bitmedi, durduruldu", komutAdi, sureMetni(sinir));
    return {{"ok", false},
            {"mesaj", "İşlem süre sınırını aştı: uygulamanın \"" + komutAdi + "\" komutu " +
                          sureMetni(sinir) + " içinde bitmedi ve durduruldu."}};
  }

  const std::string cikti = bosluklariKirp(s.Cikti);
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
