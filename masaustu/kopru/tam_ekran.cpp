// Full screen of application windows: the start-up choice and its saved preference, the
// state last reported to the page, and the switching rules that every window kind follows.
#include "kopru/tam_ekran.hpp"

#include <atomic>

#include "cekirdek/ortam.hpp"
#include "cekirdek/urun.hpp"

namespace {

// Written on the UI thread, read by page-message tasks.
std::atomic<bool> sonTamEkran{false};
std::atomic<bool> sonKiosk{false};

}  // namespace

bool tamEkranTercihi(const PencereAyar& ayar) {
  if (ayar.Kiosk) return true;
  if (ayar.Profil != "uygulama") return false;
  if (auto t = durumOku().TamEkrBaslat) return *t;
  return ayar.TamEkr;
}

Hata tamEkranKaydet(bool acik) {
  return durumDegistir([acik](Durum& d) { d.TamEkrBaslat = acik; });
}

bool tamEkranBaslatTercihi() { return durumOku().TamEkrBaslat.value_or(urun().TamEkran); }

void tamEkranDurumuKaydet(bool tamEkran, bool kiosk) {
  sonTamEkran = tamEkran;
  sonKiosk = kiosk;
}

TamEkranDurumu sonTamEkranDurumu() { return {sonTamEkran.load(), sonKiosk.load()}; }

std::optional<bool> tamEkranGecisi(const PencereAyar& ayar, bool simdi) {
  if (ayar.Kiosk) return std::nullopt;
  return !simdi;
}

std::optional<bool> sistemTamEkrani(const PencereAyar& ayar, bool simdi, bool yeni) {
  if (ayar.Kiosk) return yeni ? std::nullopt : std::optional<bool>(true);
  if (yeni == simdi) return std::nullopt;
  return yeni;
}

bool tamEkranBildirilir(const PencereAyar& ayar) { return ayar.Profil == "uygulama"; }
