// The browser application-mode window, portable over the platform's processes.
#include "pencere/pencere_tarayici.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "cekirdek/ortam.hpp"
#include "kopru/tam_ekran.hpp"
#include "cekirdek/urun.hpp"

namespace {

// One browser run; `kapatildi` tells the waiting run that tarayiciKapat ended it, since
// the forced end leaves the same status as a browser that fails by itself.
struct TarayiciCalismasi {
  std::shared_ptr<Surec> surec;
  std::atomic<bool> kapatildi{false};
  std::mutex kilit;  // with `uyandir`: tarayiciKapat ends the wait for a handed-over page
  std::condition_variable uyandir;
};

// A browser whose profile is held by one of its processes already running hands it the
// address and ends with 0 within this time (the setup screen's rule as well).
constexpr std::chrono::seconds kDevirSuresi{8};
constexpr std::chrono::milliseconds kProfilYoklama{500};

std::mutex yuvaKilidi;
std::shared_ptr<TarayiciCalismasi> yuva;

}  // namespace

std::vector<std::string> tarayiciArgumanlari(const std::string& adres,
                                             const std::string& profilKlasoru,
                                             const std::string& sinif, bool tamEkran) {
  std::vector<std::string> a = {
      "--app=" + adres,
      "--user-data-dir=" + profilKlasoru,
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-sync",
      "--disable-translate",
      "--disable-features=Translate,msEdgeSidebarV2,msHubApps,msUndersideButton,EdgeCollections,"
      "AutofillServerCommunication",
      "--kiosk-printing",
      "--autoplay-policy=no-user-gesture-required",
      "--lang=tr",
      "--class=" + sinif,
      "--window-size=1366,820",
  };
  if (tamEkran) {
    a.push_back("--kiosk");
    a.push_back("--start-fullscreen");
  }
  return a;
}

std::string windowsKomutSatiri(const std::string& program,
                               const std::vector<std::string>& argumanlar) {
  auto tirnakla = [](const std::string& s) {
    if (!s.empty() && s.find_first_of(" \t\n\v\"") == std::string::npos) return s;
    std::string t = "\"";
    size_t ters = 0;
    for (char c : s) {
      if (c == '\\') {
        ++ters;
        continue;
      }
      t.append(c == '"' ? ters * 2 + 1 : ters, '\\');
      ters = 0;
      t += c;
    }
    t.append(ters * 2, '\\');
    return t + "\"";
  };
  std::string satir = tirnakla(program);
  for (const std::string& a : argumanlar) {
    satir += ' ';
    satir += tirnakla(a);
  }
  return satir;
}

std::string tarayiciProfili(const std::string& profil) {
  return yol(veriKlasoru(), "pencere-" + profil);
}

Hata pencereAc(const std::string& adres, const std::string& profil, bool tamEkran,
               std::shared_ptr<Surec>& surec) {
  const std::string program = tarayiciBul();
  if (program.empty()) {
    return Hata(
        "Pencere bileşeni bulunamadı. Microsoft Edge WebView2 çalışma zamanını kurup tekrar "
        "deneyin.");
  }
  const std::string profilKlasoru = tarayiciProfili(profil);
  return tarayiciBaslat(program, tarayiciArgumanlari(adres, profilKlasoru, urun().Klasor, tamEkran),
                        surec);
}

Hata tarayiciPenceresi(const PencereAyar& ayar) {
  const bool tamEkran = ayar.Kiosk || tamEkranTercihi(ayar);
  auto calisma = std::make_shared<TarayiciCalismasi>();
  if (Hata h = pencereAc(ayar.Adres, ayar.Profil, tamEkran, calisma->surec)) return h;
  {
    std::lock_guard<std::mutex> k(yuvaKilidi);
    yuva = calisma;
  }
  const auto acilis = std::chrono::steady_clock::now();
  const int durum = calisma->surec->bekle();
  if (durum == 0 && !calisma->kapatildi &&
      std::chrono::steady_clock::now() - acilis < kDevirSuresi) {
    // The page went to a browser that already ran (one left by a launcher that died, say):
    // the window is that browser's now, so the run lasts while it holds the profile.
    const std::string profil = tarayiciProfili(ayar.Profil);
    if (tarayiciProfiliKullanimda(profil)) {
      gunluk("tarayıcı sayfayı açık olan tarayıcıya devretti; o kapanana kadar bekleniyor");
      std::unique_lock<std::mutex> k(calisma->kilit);
      while (!calisma->kapatildi && tarayiciProfiliKullanimda(profil)) {
        calisma->uyandir.wait_for(k, kProfilYoklama, [&] { return calisma->kapatildi.load(); });
      }
    }
  }
  {
    std::lock_guard<std::mutex> k(yuvaKilidi);
    if (yuva == calisma) yuva.reset();
  }
  if (calisma->kapatildi || durum == 0) return {};
#ifdef _WIN32
  // Windows exit codes are unsigned: a crash is 3221225477 (0xC0000005), not a negative number.
  // The cashier reads it in the message box, so it is said in Turkish.
  return Hata("Tarayıcı penceresi açılamadı (çıkış kodu " +
              std::to_string(static_cast<std::uint32_t>(durum)) + ")");
#else
  return Hata("exit status " + std::to_string(durum));
#endif
}

void tarayiciKapat() {
  std::shared_ptr<TarayiciCalismasi> c;
  {
    std::lock_guard<std::mutex> k(yuvaKilidi);
    c = yuva;
  }
  if (!c) return;
  {
    std::lock_guard<std::mutex> k(c->kilit);
    c->kapatildi = true;
  }
  c->uyandir.notify_all();
  c->surec->sonlandir();
}
