// USB HID scales, the portable part: report decoding, the scale as a port, the scale table.
#include "cihaz/terazi_hid.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "cihaz/hid.hpp"
#include "platform/kalici.hpp"

namespace {

// Kilograms per unit of the HID point-of-sale weight units; unknown units count as grams.
double kiloCarpani(std::uint8_t birim) {
  switch (birim) {
    case 1:
      return 1e-6;  // milligram
    case 3:
      return 1.0;  // kilogram
    case 11:
      return 0.028349523125;  // ounce
    case 12:
      return 0.45359237;  // pound
    default:
      return 1e-3;  // gram, and every other code
  }
}

std::mutex tabloKilidi;
std::map<std::string, hidAygit>& teraziTablosu = *new std::map<std::string, hidAygit>();
// The way scales are found and opened. It lives to the end of the process: the device watch's
// task may still list scales while it ends.
struct ArkaUcKaydi {
  std::mutex kilit;
  HidArkaUc arkaUc;
};

ArkaUcKaydi& arkaUcKaydi() {
  static Kalici<ArkaUcKaydi> k;
  return *k;
}

HidArkaUc gecerliArkaUc() {
  std::lock_guard<std::mutex> k(arkaUcKaydi().kilit);
  HidArkaUc a = arkaUcKaydi().arkaUc;
  if (!a.Tara) a.Tara = hidAygitlariTara;
  if (!a.Ac) a.Ac = hidAygitAc;
  return a;
}

// Enumerates the scales and refreshes the table; called with tabloKilidi held, so listings
// and openings wait for each other.
std::vector<SeriBilgi> tara(const HidArkaUc& a) {
  std::vector<SeriBilgi> liste;
  int sayac = 0;
  for (const hidAygit& aygit : a.Tara()) {
    std::string ad = "USB-TERAZI-" + std::to_string(++sayac);
    teraziTablosu[ad] = aygit;
    SeriBilgi b{ad, aygit.ad};
    if (aygit.satici != 0) {
      b.UsbSatici = aygit.satici;
      b.UsbUrun = aygit.urun;
    }
    liste.push_back(std::move(b));
  }
  return liste;
}

}  // namespace

std::string hidRaporSatir(std::span<const std::uint8_t> rapor) {
  std::uint8_t b[6];
  if (rapor.size() == 5) {
    b[0] = 3;  // the report number that a 5-byte report leaves out
    std::copy(rapor.begin(), rapor.end(), b + 1);
  } else if (rapor.size() >= 6) {
    std::copy(rapor.begin(), rapor.begin() + 6, b);
  } else {
    return "";
  }
  const std::uint8_t durum = b[1];
  if (durum == 1 || durum == 7 || durum == 8) return "ERR";
  if (durum == 6) return "OL";
  const int olcek = static_cast<std::int8_t>(b[3]);
  const unsigned agirlik = b[4] | (static_cast<unsigned>(b[5]) << 8);
  const double kg = agirlik * std::pow(10.0, olcek) * kiloCarpani(b[2]);
  const char* kararlilik = durum == 3 ? "US" : "ST";
  const char* isaret = durum == 5 ? "-" : "+";
  char satir[96];
  std::snprintf(satir, sizeof satir, "%s,GS,%s%9.3fkg", kararlilik, isaret, std::fabs(kg));
  return satir;
}

hidTerazi::hidTerazi(std::shared_ptr<hidOkuyucu> kaynak) : kaynak_(std::move(kaynak)) {}

std::shared_ptr<hidTerazi> yeniHidTerazi(std::shared_ptr<hidOkuyucu> kaynak) {
  auto t = std::make_shared<hidTerazi>(std::move(kaynak));
  // Each task keeps the scale alive until it ends; both end after the signal.
  std::thread([t] { t->raporGorevi(); }).detach();
  std::thread([t] { t->tekrarGorevi(); }).detach();
  return t;
}

void hidTerazi::sun(const std::string& satir) {
  std::lock_guard<std::mutex> k(kuyrukKilidi_);
  if (kapali_ || satirlar_.size() >= kKuyrukBoyu) return;  // full: the line is dropped
  satirlar_.push_back(satir + "\r\n");
  kuyrukDegisti_.notify_all();
}

void hidTerazi::bitir() {
  std::lock_guard<std::mutex> k(kuyrukKilidi_);
  kapali_ = true;
  kuyrukDegisti_.notify_all();
}

void hidTerazi::raporGorevi() {
  Hata hata;
  try {
    std::vector<std::uint8_t> rapor;
    for (;;) {
      rapor.clear();
      hata = kaynak_->RaporOku(rapor);
      if (hata) break;
      std::string satir = hidRaporSatir(rapor);
      if (satir.empty()) continue;
      {
        std::lock_guard<std::mutex> k(sonKilit_);
        son_ = satir;
      }
      sun(satir);
    }
  } catch (...) {
    hata = Hata("terazi okunamadı");
  }
  {
    std::lock_guard<std::mutex> k(sonKilit_);
    hata_ = hata;
  }
  bitir();
}

void hidTerazi::tekrarGorevi() {
  using saat = std::chrono::steady_clock;
  auto sonraki = saat::now() + std::chrono::milliseconds(400);
  for (;;) {
    {
      std::unique_lock<std::mutex> k(kuyrukKilidi_);
      if (kuyrukDegisti_.wait_until(k, sonraki, [this] { return kapali_; })) return;
    }
    sonraki += std::chrono::milliseconds(400);
    // A late tick does not bunch the missed ones together.
    if (sonraki < saat::now()) sonraki = saat::now() + std::chrono::milliseconds(400);
    std::string satir;
    {
      std::lock_guard<std::mutex> k(sonKilit_);
      satir = son_;
    }
    if (!satir.empty()) sun(satir);
  }
}

Hata hidTerazi::Read(std::span<std::uint8_t> tampon, std::size_t& adet) {
  adet = 0;
  std::string satir;
  {
    std::unique_lock<std::mutex> k(kuyrukKilidi_);
    kuyrukDegisti_.wait(k, [this] { return kapali_ || !satirlar_.empty(); });
    // Lines already queued are handed out before the end is reported.
    if (satirlar_.empty()) {
      std::lock_guard<std::mutex> s(sonKilit_);
      return hata_ ? hata_ : Hata("kapalı");
    }
    satir = std::move(satirlar_.front());
    satirlar_.pop_front();
  }
  adet = std::min(satir.size(), tampon.size());
  std::copy_n(satir.begin(), adet, tampon.begin());
  return Hata();
}

Hata hidTerazi::Write(std::span<const std::uint8_t> veri, std::size_t& adet) {
  adet = veri.size();
  return Hata();
}

Hata hidTerazi::Close() {
  {
    std::lock_guard<std::mutex> k(kuyrukKilidi_);
    kapali_ = true;
    // A closed port hands out nothing more.
    satirlar_.clear();
    kuyrukDegisti_.notify_all();
  }
  return kaynak_->Kapat();  // a second call finds the source closed and does nothing
}

std::vector<SeriBilgi> hidTeraziler() {
  HidArkaUc a = gecerliArkaUc();
  std::lock_guard<std::mutex> k(tabloKilidi);
  return tara(a);
}

Hata hidTeraziAc(const std::string& ad, std::shared_ptr<SeriPort>& port) {
  HidArkaUc a = gecerliArkaUc();
  hidAygit aygit;
  {
    std::lock_guard<std::mutex> k(tabloKilidi);
    auto it = teraziTablosu.find(ad);
    if (it == teraziTablosu.end()) {
      tara(a);
      it = teraziTablosu.find(ad);
    }
    if (it == teraziTablosu.end()) return Hata("terazi bulunamadı — USB kablosunu çıkarıp takın");
    aygit = it->second;
  }
  std::shared_ptr<hidOkuyucu> okuyucu;
  if (Hata h = a.Ac(aygit, okuyucu)) return h;
  if (!okuyucu) return Hata("terazi açılamadı");
  port = yeniHidTerazi(std::move(okuyucu));
  return Hata();
}

void hidArkaUcDegistir(HidArkaUc yeni) {
  std::lock_guard<std::mutex> k(arkaUcKaydi().kilit);
  arkaUcKaydi().arkaUc = std::move(yeni);
}
