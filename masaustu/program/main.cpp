// Entry point, run modes, request files and the application watchdog.
#include "program/main.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/dosya.hpp"
#include "kurulum/guncelle.hpp"
#include "pencere/mesaj_kutusu.hpp"
#include "platform/http_istemci.hpp"
#include "cekirdek/ortam.hpp"
#include "kopru/kopru.hpp"
#include "pencere/pencere.hpp"
#include "cekirdek/php_kurulum.hpp"
#include "cekirdek/php_sunucu.hpp"
#include "platform/platform.hpp"
#include "cekirdek/secenek.hpp"
#include "kurulum/sihirbaz.hpp"
#include "kurulum/sihirbaz_islem.hpp"
#include "cekirdek/urun.hpp"

namespace {

// Writes a request file whole: a reader finds either nothing or all of it. A failure is
// logged only: the running instance is not told (the second start ends either way).
void istekYaz(const std::string& ad, const std::string& icerik) {
  if (Hata h = atomikYaz(yol(veriKlasoru(), ad), icerik, 0600)) {
    gunluk("istek dosyası yazılamadı (%s): %v", ad, h);
  }
}

// An installer's notice that it will close the program ("guncelleme.istek", the seconds
// left): shown at once, so that a sale in progress can be finished.
void guncellemeBildir(const std::string& icerik) {
  const std::string metin = bosluklariKirp(icerik);
  std::string saniye;
  for (char c : metin) {
    if (c < '0' || c > '9' || saniye.size() >= 4) return;  // a number of seconds, or nothing
    saniye += c;
  }
  if (saniye.empty()) return;
  const Urun u = urun();
  const std::string yazi =
      "Güncelleme için " + u.Ad + " " + std::to_string(std::stoi(saniye)) + " saniye içinde kapanacak";
  gunluk("güncelleme bildirildi: %s", yazi);
  bildirimGoster(u.Ad, yazi);
}

// An installer's exit request ("cikis.istek"): the program ends as when the user chose to
// quit (a tray product too), never as a crash. How it was started is left in "yeniden.arg"
// for the installer that starts it again.
void cikisIstegi() {
  std::string arglar;
  if (arg("--kiosk")) {
    arglar = "--kiosk\n";
  } else if (arg("--pencere")) {
    arglar = "--pencere\n";
  }
  istekYaz("yeniden.arg", arglar);
  gunluk("kurulum programı çıkış istedi; program kapanıyor");
  pencereKapat();
  sihirbazBitir();  // the set-up screen of a first start, which has no window of the product
}

void istekYoklama() {
  const std::string dosya = yol(veriKlasoru(), "one.istek");
  // A folder by the request's name is no request: the poll below would find it every 0.7 s,
  // bring the window forward and keep every later start's request out.
  if (const YerdekiKlasor k = yerdekiKlasoruKaldir(dosya); k != YerdekiKlasor::Yok) {
    gunluk("one.istek bir klasör, istek değil: %v", yerdekiKlasorMetni(k));
  }
  dosyaSil(dosya);
  // What an installer asked of an earlier run is no request to this one.
  const std::string cikis = yol(veriKlasoru(), "cikis.istek");
  const std::string bildirim = yol(veriKlasoru(), "guncelleme.istek");
  dosyaSil(cikis);
  dosyaSil(bildirim);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // Deleting it is the test: a folder in its place is never taken for a request.
    if (dosyaSil(dosya)) pencereOne();
    std::string icerik;
    if (kucukDosyaOku(bildirim, icerik) == KucukDosyaSonucu::Okundu) {
      dosyaSil(bildirim);
      guncellemeBildir(icerik);
    }
    if (kucukDosyaOku(cikis, icerik) == KucukDosyaSonucu::Okundu) {
      dosyaSil(cikis);
      cikisIstegi();
    }
  }
}

void postaDevri(std::string taban) {
  const std::string dosya = yol(veriKlasoru(), "mailto.istek");
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::string icerik;
    // Only a small regular file is a request: a link, a pipe or a folder in its place is not
    // followed, opened or waited on.
    const KucukDosyaSonucu okuma = kucukDosyaOku(dosya, icerik);
    if (okuma != KucukDosyaSonucu::Okundu) continue;
    dosyaSil(dosya);
    const std::string adres = quendaYaz(taban, bosluklariKirp(icerik));
    betikCalistir("location.href=" + nlohmann::json(adres).dump());
  }
}

// Raised once to tell the service screen's quit task that the screen has ended; raised under
// the quit queue's lock, on whose condition the task waits.
struct BitisSinyali {
  std::atomic<bool> kapali{false};
  void kapat(CikisKuyrugu& kuyruk) {
    {
      std::lock_guard<std::mutex> k(kuyruk.m);
      kapali = true;
    }
    kuyruk.cv.notify_all();
  }
};

// Closes the service screen's window on a quit request: while the screen is the only window
// of its process no watchdog takes one, and an update installer that has just started must
// find the program ended, not still running from the files it replaces.
void servisCikisi(CikisKuyrugu& cikis, BitisSinyali& bitis) {
  std::unique_lock<std::mutex> k(cikis.m);
  cikis.cv.wait(k, [&] { return cikis.istek || bitis.kapali; });
  if (bitis.kapali) return;
  cikis.istek = false;
  k.unlock();
  pencereKapat();
  sihirbazBitir();  // a screen whose browser handed the page on has no window to close
}

PencereAyar uygulamaAyari(const std::string& adres) {
  PencereAyar a;
  a.Adres = adres;
  a.Profil = "uygulama";
  a.TamEkr = urun().TamEkran;
  a.Kiosk = kioskAcik();
  return a;
}

void bulutCalistir() {
  const Urun u = urun();
  std::string adres = bulutAcilisAdresi(u);
  const auto ortamAdresi = ortamDegiskeni("VORLEK_BULUT_ADRES");
  const bool ortamVar = ortamAdresi && !ortamAdresi->empty();
  if (u.Kod == "quenda") {
    const std::string posta = mailtoArg();
    if (!posta.empty()) adres = quendaYaz(ortamVar ? *ortamAdresi : u.BulutAdres, posta);
    std::thread(postaDevri, u.BulutAdres).detach();
  }
  if (Hata h = uygulamaPenceresi(uygulamaAyari(adres))) mesajKutusu(u.Ad, h.metin());
}

void yerelCalistir() {
  const Urun u = urun();
  std::thread(arkaPlanGuncellemeDenetimi).detach();
  // What a backup or an import cut off by a kill left behind (up to the database's size).
  yarimKalanlariSil();
  if (!bilesenHazirMi() || !dosyaVar(configDosyasi())) {
    if (!sihirbazAc("kurulum")) return;
  }
  Sunucu& s = sunucu();
  std::string adres;
  // PHP starts on a task of its own while the web view and its processes start here, so the
  // window waits for whichever is slower instead of for both in turn.
  Hata baslatHatasi;
  std::atomic<bool> yanitliyor{false};  // set once `adres` holds the answering server's address
  std::thread baslatici([&] {
    baslatHatasi = s.baslat(false, adres);
    if (!baslatHatasi) yanitliyor = true;
  });
  // Where the view starts here, ahead of its window, its running marker is written first. A
  // server that already answers when the view is made is loaded at once.
  if (pencereHazirlanir() && yerlesikBaslat()) {
    pencereHazirla("uygulama", [&] { return yanitliyor ? adres : std::string(); });
  }
  baslatici.join();
  if (baslatHatasi) {
    calisiyorIsaretiniSil();
    gunluk("program başlatılamadı: %v", baslatHatasi.metin());
    mesajKutusu(u.Ad, "Program başlatılamadı: " + baslatHatasi.metin());
    return;
  }
  gunluk("uygulama açıldı %s", adres);
  Hata h;
  {
    UygulamaBekcisi bekci(s);
    h = uygulamaPenceresi(uygulamaAyari(adres));
    if (h) mesajKutusu(u.Ad, h.metin());
    gunluk("pencere kapatıldı");
  }  // the watchdog ends here, before the server stops
  s.durdur();
}

void urunuCalistir() {
  if (urun().Kip == "bulut") {
    bulutCalistir();
  } else {
    yerelCalistir();
  }
}

}  // namespace

// ---- The application watchdog ----

// The light request of the watchdog: the server's own answer now and then, on a task of its
// own, since a stopped PHP (or one stuck in the application's code) still accepts connections.
struct UygulamaBekcisi::Yoklama {
  std::mutex m;
  std::uint64_t nesil = 0;  // raised at each restart: an answer of the old process is not counted
  bool suruyor = false;
  std::chrono::steady_clock::time_point sonYanit;  // the last answer, or when watching began
  std::chrono::steady_clock::time_point sonraki;   // no request before this
  // Ticks seen since the last answer: time that passed while the machine slept (which a
  // steady clock may count) is not time the server failed to answer in.
  long long tikler = 0;
};

UygulamaBekcisi::UygulamaBekcisi(Sunucu& sunucu, BekciZamanlari z)
    : sunucu_(sunucu), z_(z), yoklama_(std::make_shared<Yoklama>()) {
  yoklamayiSifirla();
  gorev_ = std::thread([this] { calis(); });
}

UygulamaBekcisi::~UygulamaBekcisi() {
  CikisKuyrugu& k = cikisKuyrugu();
  {
    // Raised under the quit queue's lock, on whose condition the task waits.
    std::lock_guard<std::mutex> l(k.m);
    bitti_ = true;
  }
  k.cv.notify_all();
  gorev_.join();
}

void UygulamaBekcisi::yoklamayiSifirla() {
  std::lock_guard<std::mutex> k(yoklama_->m);
  ++yoklama_->nesil;
  yoklama_->suruyor = false;
  yoklama_->tikler = 0;
  yoklama_->sonYanit = yoklama_->sonraki = std::chrono::steady_clock::now();
}

bool UygulamaBekcisi::yanitsiz() {
  const auto simdi = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> k(yoklama_->m);
  if (!yoklama_->suruyor && simdi >= yoklama_->sonraki) {
    yoklama_->suruyor = true;
    HttpIstek istek;
    istek.Adres = "http://127.0.0.1:" + std::to_string(sunucu_.port()) + "/favicon.ico";
    istek.Sinir = z_.YanitSiniri;
    // Holds the record, not the watchdog: a request may outlive the watchdog by its limit.
    std::thread([y = yoklama_, nesil = yoklama_->nesil, aralik = z_.Yoklama, istek] {
      HttpYanit yanit;
      const Hata h = httpGonder(istek, yanit);
      const auto son = std::chrono::steady_clock::now();
      std::lock_guard<std::mutex> k(y->m);
      if (y->nesil != nesil) return;
      y->suruyor = false;
      // Any status is an answer, however slow, and whatever the page.
      if (!h || yanit.Durum > 0) {
        y->sonYanit = son;
        y->sonraki = son + aralik;
        y->tikler = 0;
      } else {
        y->sonraki = son;
      }
    }).detach();
  }
  ++yoklama_->tikler;
  return simdi - yoklama_->sonYanit >= z_.YanitSiniri &&
         yoklama_->tikler * z_.Tik >= z_.YanitSiniri;
}

void UygulamaBekcisi::calis() {
  CikisKuyrugu& cikis = cikisKuyrugu();
  auto sonraki = std::chrono::steady_clock::now() + z_.Tik;
  for (;;) {
    {
      std::unique_lock<std::mutex> k(cikis.m);
      cikis.cv.wait_until(k, sonraki, [&] { return cikis.istek || bitti_; });
      if (bitti_) return;
      if (cikis.istek) {
        cikis.istek = false;
        k.unlock();
        pencereKapat();
        return;
      }
    }
    if (std::chrono::steady_clock::now() < sonraki) continue;
    sonraki += z_.Tik;
    const char* neden = nullptr;
    if (!sunucu_.calisiyor()) {
      neden = "yerel sunucu yeniden başlatılıyor";
    } else if (sunucu_.iscileriEksik()) {
      neden = "yerel sunucunun bir işçisi kapandı; yeniden başlatılıyor";
    } else if (yanitsiz()) {
      neden = "yerel sunucu yanıt vermiyor; yeniden başlatılıyor";
    }
    if (neden) {
      gunluk("%s", std::string(neden));
      std::string adres;
      // The restart keeps the port, so the page's address stays valid; a failure is tried
      // again at the next tick.
      (void)sunucu_.baslat(true, adres);
      yoklamayiSifirla();
    }
    // A restart that took long does not make the ticks pile up.
    const auto simdi = std::chrono::steady_clock::now();
    if (sonraki < simdi) sonraki = simdi + z_.Tik;
  }
}

int girisNoktasi(const std::vector<std::string>& a) {
  argumanlariAyarla(a);
  cikisKuyrugu();
  const Urun u = urun();

  // An unknown option is said once and otherwise passed over: the program still starts.
  for (const std::string& b : bilinmeyenArgumanlar()) {
    // A long argument is cut: nobody reads a page of it, and a full pipe would hold the start.
    const std::string ad = b.size() > 200 ? utf8Kes(b, 200) + "…" : b;
    standartHata("Bilinmeyen seçenek yok sayıldı: " + ad + " (seçenekler için --yardim)\n");
  }
  if (arg("--surum") || arg("-v")) {
    standartCikti(u.Ad + " " + SURUM + "\n");
    return 0;
  }
  if (arg("--yardim") || arg("--help")) {
    standartCikti(yardimMetni());
    return 0;
  }

  if (Hata h = klasorleriHazirla()) {
    mesajKutusu(u.Ad, "Veri klasörü hazırlanamadı: " + h.metin());
    return 1;
  }
  // A data folder that is there but takes no file (a read-only disk, a full one) would let the
  // program run without its log, its state or its sales: it says so before anything else.
  {
    const std::string deneme = yol(veriKlasoru(), ".yazma-denemesi");
    Hata h = atomikYaz(deneme, "");
    if (!h) dosyaSil(deneme);
    if (h) {
      mesajKutusu(u.Ad, "Veri klasörüne yazılamıyor: " + veriKlasoru() + " (" + h.metin() +
                            "). Klasörün izinlerini ve diskteki boş yeri denetleyin.");
      return 1;
    }
  }

  if (arg("--servis")) {
    gunluk("servis ekranı açıldı");
    // Opened while the till is open, the panel's window is no run of the product's window.
    yanSurecKipi(baskaOrnekCalisiyor());
    BitisSinyali servisBitti;
    std::thread cikisGorevi(servisCikisi, std::ref(cikisKuyrugu()), std::ref(servisBitti));
    const bool baslasin = sihirbazAc("servis");
    servisBitti.kapat(cikisKuyrugu());
    cikisGorevi.join();
    if (!baslasin) return 0;
    // "Programı aç" on the service panel: bring up the product, or the running one.
    yanSurecKipi(false);
    bool ilk = false;
    if (Hata h = tekOrnek(ilk)) {
      mesajKutusu(u.Ad, "Program başlatılamadı: " + h.metin());
      return 1;
    }
    if (!ilk) {
      istekYaz("one.istek", "1");
      return 0;
    }
    std::thread(istekYoklama).detach();
    gunluk("%s %s başlatıldı (%s)", u.Ad, SURUM, isletimAdi());
    urunuCalistir();
    return 0;
  }

  bool ilk = false;
  if (Hata h = tekOrnek(ilk)) {
    // Two launchers on one data folder would serve one database twice.
    mesajKutusu(u.Ad, "Program başlatılamadı: " + h.metin());
    return 1;
  }
  if (ilk) {
    std::thread(istekYoklama).detach();
    gunluk("%s %s başlatıldı (%s)", u.Ad, SURUM, isletimAdi());
    urunuCalistir();
    return 0;
  }

  const std::string posta = mailtoArg();
  if (!posta.empty()) {
    istekYaz("mailto.istek", posta);
  } else {
    istekYaz("one.istek", "1");
  }
  return 0;
}
