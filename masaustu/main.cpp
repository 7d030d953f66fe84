// Entry point, run modes, request files and the application watchdog.
#include "main.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "dosya.hpp"
#include "guncelle.hpp"
#include "ortam.hpp"
#include "pencere.hpp"
#include "php_kurulum.hpp"
#include "php_sunucu.hpp"
#include "platform.hpp"
#include "secenek.hpp"
#include "sihirbaz.hpp"
#include "urun.hpp"

namespace {

// Closed once to tell the watchdog that the run ends; closed under the quit queue's lock, on
// whose condition the watchdog waits.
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

// Writes a request file whole: a reader finds either nothing or all of it. A failure is
// logged only: the running instance is not told (the second start ends either way).
void istekYaz(const std::string& ad, const std::string& icerik) {
  if (Hata h = atomikYaz(yol(veriKlasoru(), ad), icerik, 0600)) {
    gunluk("istek dosyası yazılamadı (%s): %v", ad, h);
  }
}

void istekYoklama() {
  const std::string dosya = yol(veriKlasoru(), "one.istek");
  dosyaSil(dosya);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    if (dosyaVar(dosya)) {
      dosyaSil(dosya);
      pencereOne();
    }
  }
}

void postaDevri(std::string taban) {
  const std::string dosya = yol(veriKlasoru(), "mailto.istek");
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::string icerik, neden;
    const KucukDosyaSonucu okuma = kucukDosyaOku(dosya, icerik, &neden);
    if (okuma == KucukDosyaSonucu::Uygunsuz) {
      // A link, a folder or an oversized file in the request's place is no request; it is
      // dropped once rather than tried every second.
      gunluk("posta isteği okunamadı: %s", neden);
      dosyaSil(dosya);
      continue;
    }
    if (okuma != KucukDosyaSonucu::Okundu) continue;
    dosyaSil(dosya);
    const std::string adres = quendaYaz(taban, bosluklariKirp(icerik));
    betikCalistir("location.href=" + nlohmann::json(adres).dump());
  }
}

// Restarts a dead server every 2 s on the same port and closes the window on a quit request.
void bekci(Sunucu& sunucu, BitisSinyali& bitis, CikisKuyrugu& cikis) {
  auto sonraki = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    {
      std::unique_lock<std::mutex> k(cikis.m);
      cikis.cv.wait_until(k, sonraki, [&] { return cikis.istek || bitis.kapali; });
      if (bitis.kapali) return;
      if (cikis.istek) {
        cikis.istek = false;
        k.unlock();
        pencereKapat();
        return;
      }
    }
    if (std::chrono::steady_clock::now() < sonraki) continue;
    sonraki += std::chrono::seconds(2);
    if (!sunucu.calisiyor()) {
      gunluk("yerel sunucu yeniden başlatılıyor");
      std::string adres;
      if (Hata h = sunucu.baslat(true, adres)) gunluk("yerel sunucu başlatılamadı: %v", h.metin());
    }
    // A restart that took long does not make the ticks pile up.
    auto simdi = std::chrono::steady_clock::now();
    if (sonraki < simdi) sonraki = simdi + std::chrono::seconds(2);
  }
}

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
  std::string adres = u.BulutAdres + u.Baslangic;
  const auto ortamAdresi = ortamDegiskeni("VORLEK_BULUT_ADRES");
  const bool ortamVar = ortamAdresi && !ortamAdresi->empty();
  if (ortamVar) adres = *ortamAdresi;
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
  if (!bilesenHazirMi() || !dosyaVar(configDosyasi())) {
    if (!sihirbazAc("kurulum")) return;
  }
  Sunucu& s = sunucu();
  std::string adres;
  // PHP starts on a task of its own while the web view and its processes start here, so the
  // window waits for whichever is slower instead of for both in turn.
  Hata baslatHatasi;
  std::thread baslatici([&] { baslatHatasi = s.baslat(false, adres); });
  // Where the view starts here, ahead of its window, its running marker is written first.
  if (pencereHazirlanir() && yerlesikBaslat()) pencereHazirla("uygulama");
  baslatici.join();
  if (baslatHatasi) {
    calisiyorIsaretiniSil();
    mesajKutusu(u.Ad, "Program başlatılamadı: " + baslatHatasi.metin());
    return;
  }
  gunluk("uygulama açıldı %s", adres);
  BitisSinyali bitis;
  std::thread bekciGorevi(bekci, std::ref(s), std::ref(bitis), std::ref(cikisKuyrugu()));
  Hata h = uygulamaPenceresi(uygulamaAyari(adres));
  if (h) mesajKutusu(u.Ad, h.metin());
  gunluk("pencere kapatıldı");
  bitis.kapat(cikisKuyrugu());
  bekciGorevi.join();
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

int girisNoktasi(const std::vector<std::string>& a) {
  argumanlariAyarla(a);
  cikisKuyrugu();
  const Urun u = urun();

  if (arg("--surum") || arg("-v")) {
    standartCikti(u.Ad + " " + SURUM + "\n");
    return 0;
  }

  if (Hata h = klasorleriHazirla()) {
    mesajKutusu(u.Ad, "Veri klasörü hazırlanamadı: " + h.metin());
    return 1;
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
    if (!tekOrnek()) {
      istekYaz("one.istek", "1");
      return 0;
    }
    std::thread(istekYoklama).detach();
    gunluk("%s %s başlatıldı (%s)", u.Ad, SURUM, isletimAdi());
    urunuCalistir();
    return 0;
  }

  if (tekOrnek()) {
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
