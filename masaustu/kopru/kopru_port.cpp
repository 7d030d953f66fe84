// The open-port table of the page bridge and the read pumps of open ports.
#include "kopru/kopru_port.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "cekirdek/ortam.hpp"
#include "platform/base64.hpp"
#include "platform/kalici.hpp"

namespace {

struct AcikPort {
  std::shared_ptr<SeriPort> Port;
  PortOlayi Olay;
  std::string Sahip;
  std::string Ad;
};

// The documents that went most recently: an open that a message of theirs started and that
// ends now is not kept. An open takes seconds at most, so the last few hundred suffice.
constexpr std::size_t kBitenBelgeler = 256;

// The open-port table: one lock guards the map, the key counter and the documents that went.
// It lives to the end of the process: read pumps on their own tasks may still take a port out
// of it while the process ends.
struct PortTablosu {
  std::mutex Kilit;
  std::map<long long, AcikPort> Portlar;
  long long Sayac = 0;
  std::deque<std::string> Bitenler;
};

// How long an open may take before the page has stopped waiting for its answer.
std::atomic<long long> acmaSuresiMs{10000};

PortTablosu& tablo() {
  static Kalici<PortTablosu> t;
  return *t;
}

struct Islevler {
  std::mutex Kilit;
  SeriListeIslevi Liste;
  SeriAcIslevi Ac;
};

Islevler& islevler() {
  static Kalici<Islevler> i;
  return *i;
}

// The event texts are built by hand: their shape is fixed, the key is a number and Base64
// needs no escaping, so the text is the same as the JSON encoder's (keys in order).
void olayGonder(const PortOlayi& olay, const std::string& metin) {
  if (olay) olay(metin);
}

void veriOlayi(std::string& metin, long long anahtar, std::string_view parca) {
  static constexpr std::string_view bas = "{\"b64\":\"";
  static constexpr std::string_view orta = "\",\"k\":";
  static constexpr std::string_view son = ",\"olay\":\"seri.veri\"}";
  const std::string k = std::to_string(anahtar);
  metin.clear();
  metin.reserve(bas.size() + (parca.size() + 2) / 3 * 4 + orta.size() + k.size() + son.size());
  metin.append(bas);
  base64Ekle(metin, parca);
  metin.append(orta);
  metin.append(k);
  metin.append(son);
}

std::string kopmaOlayi(long long anahtar) {
  return "{\"k\":" + std::to_string(anahtar) + ",\"olay\":\"seri.kopma\"}";
}

}  // namespace

long long seriKaydet(std::shared_ptr<SeriPort> port, PortOlayi olay, std::string sahip,
                     std::string ad) {
  PortTablosu& t = tablo();
  std::lock_guard<std::mutex> kilit(t.Kilit);
  long long anahtar = ++t.Sayac;
  t.Portlar[anahtar] = AcikPort{std::move(port), std::move(olay), std::move(sahip), std::move(ad)};
  return anahtar;
}

Hata seriSahipliAc(const std::string& ad, const SeriAyar& ayar, PortOlayi olay,
                   const std::string& sahip, long long& anahtar) {
  anahtar = 0;
  const auto bas = std::chrono::steady_clock::now();
  std::shared_ptr<SeriPort> port;
  Hata hata = seriPortuAc(ad, ayar, port);
  if (!hata && !port) hata = Hata("port açılamadı");
  if (hata) return hata;
  const bool gec =
      std::chrono::steady_clock::now() - bas > std::chrono::milliseconds(acmaSuresiMs.load());
  bool gitti = false;
  {
    PortTablosu& t = tablo();
    std::lock_guard<std::mutex> kilit(t.Kilit);
    gitti = !sahip.empty() &&
            std::find(t.Bitenler.begin(), t.Bitenler.end(), sahip) != t.Bitenler.end();
    if (!gitti && !gec) {
      anahtar = ++t.Sayac;
      t.Portlar[anahtar] = AcikPort{port, std::move(olay), sahip, ad};
      return Hata();
    }
  }
  if (Hata h = port->Close()) gunluk("seri port kapatılırken hata: %v", h.metin());
  return Hata(gitti ? "port açılırken sayfa kapandı" : "port açılması çok uzun sürdü");
}

void seriAcmaSuresiDegistir(std::chrono::milliseconds sure) { acmaSuresiMs = sure.count(); }

std::shared_ptr<SeriPort> seriBul(long long anahtar) {
  PortTablosu& t = tablo();
  std::lock_guard<std::mutex> kilit(t.Kilit);
  auto it = t.Portlar.find(anahtar);
  return it == t.Portlar.end() ? nullptr : it->second.Port;
}

std::shared_ptr<SeriPort> seriCikar(long long anahtar) {
  PortTablosu& t = tablo();
  std::lock_guard<std::mutex> kilit(t.Kilit);
  auto it = t.Portlar.find(anahtar);
  if (it == t.Portlar.end()) return nullptr;
  auto port = std::move(it->second.Port);
  t.Portlar.erase(it);
  return port;
}

void seriOku(long long anahtar, std::shared_ptr<SeriPort> port) {
  // Runs on a task of its own: nothing may escape it.
  try {
    PortTablosu& t = tablo();
    PortOlayi olay;
    {
      std::lock_guard<std::mutex> kilit(t.Kilit);
      auto it = t.Portlar.find(anahtar);
      if (it != t.Portlar.end()) olay = it->second.Olay;
    }
    std::array<std::uint8_t, 512> tampon{};
    Hata hata;
    std::string metin;
    for (;;) {
      std::size_t adet = 0;
      hata = port->Read(tampon, adet);
      adet = std::min(adet, tampon.size());
      if (adet > 0) {
        std::string_view parca(reinterpret_cast<const char*>(tampon.data()), adet);
        veriOlayi(metin, anahtar, parca);
        olayGonder(olay, metin);
      }
      if (hata) break;
    }
    bool vardi = false;
    {
      std::lock_guard<std::mutex> kilit(t.Kilit);
      vardi = t.Portlar.erase(anahtar) > 0;
    }
    if (!vardi) return;  // closed on request: nothing more to say
    gunluk("seri port koptu: %v", hata);
    (void)port->Close();  // the device is gone; its close has nothing more to report
    olayGonder(olay, kopmaOlayi(anahtar));
  } catch (const std::exception& e) {
    gunluk("seri port okunamadı: %s", std::string(e.what()));
  } catch (...) {
    gunluk("seri port okunamadı");
  }
}

void seriHepsiniKapat() {
  PortTablosu& t = tablo();
  std::lock_guard<std::mutex> kilit(t.Kilit);
  for (auto& [anahtar, acik] : t.Portlar) {
    if (Hata h = acik.Port->Close()) gunluk("seri port kapatılırken hata: %v", h.metin());
  }
  t.Portlar.clear();
}

void seriSahibininPortlariniKapat(const std::string& sahip) {
  if (sahip.empty()) return;
  std::vector<std::shared_ptr<SeriPort>> kapanacak;
  {
    PortTablosu& t = tablo();
    std::lock_guard<std::mutex> kilit(t.Kilit);
    t.Bitenler.push_back(sahip);
    if (t.Bitenler.size() > kBitenBelgeler) t.Bitenler.pop_front();
    for (auto it = t.Portlar.begin(); it != t.Portlar.end();) {
      if (it->second.Sahip == sahip) {
        kapanacak.push_back(std::move(it->second.Port));
        it = t.Portlar.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& port : kapanacak) {
    if (Hata h = port->Close()) gunluk("seri port kapatılırken hata: %v", h.metin());
  }
}

std::vector<SeriBilgi> seriListele() {
  SeriListeIslevi f;
  {
    std::lock_guard<std::mutex> kilit(islevler().Kilit);
    f = islevler().Liste;
  }
  if (f) return f();
  Hata yok;
  return seriPortlar(yok);
}

Hata seriPortuAc(const std::string& ad, const SeriAyar& ayar, std::shared_ptr<SeriPort>& port) {
  SeriAcIslevi f;
  {
    std::lock_guard<std::mutex> kilit(islevler().Kilit);
    f = islevler().Ac;
  }
  if (f) return f(ad, ayar, port);
  return seriAc(ad, ayar, port);
}

void seriIslevleriDegistir(SeriListeIslevi liste, SeriAcIslevi ac) {
  std::lock_guard<std::mutex> kilit(islevler().Kilit);
  islevler().Liste = std::move(liste);
  islevler().Ac = std::move(ac);
}

nlohmann::ordered_json seriGirisi(const SeriBilgi& b) {
  nlohmann::ordered_json j;
  j["ad"] = b.Ad;
  j["aciklama"] = b.Aciklama;
  if (b.UsbSatici && b.UsbUrun) {
    j["usbVendorId"] = *b.UsbSatici;
    j["usbProductId"] = *b.UsbUrun;
  }
  return j;
}

namespace {

// The watch on ports coming and going: the list at the last look and the way to the pages.
// Its lock is taken before the table's, never inside it.
struct Izleme {
  std::mutex Kilit;
  bool Basladi = false;
  std::vector<SeriBilgi> Son;
  std::function<void(const std::string&)> Gonder;
};

Izleme& izleme() {
  static Kalici<Izleme> i;
  return *i;
}

bool listedeVar(const std::vector<SeriBilgi>& liste, const std::string& ad) {
  return std::any_of(liste.begin(), liste.end(), [&](const SeriBilgi& b) { return b.Ad == ad; });
}

std::string olayMetni(const nlohmann::ordered_json& j) {
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

void seriAygitlariDegisti() {
  Izleme& iz = izleme();
  std::lock_guard<std::mutex> k(iz.Kilit);
  std::vector<SeriBilgi> yeni = seriListele();
  for (const SeriBilgi& b : iz.Son) {
    if (listedeVar(yeni, b.Ad)) continue;
    // Its open ports end as a device that failed, before the page hears that it went.
    std::vector<std::pair<long long, AcikPort>> kopan;
    {
      PortTablosu& t = tablo();
      std::lock_guard<std::mutex> kilit(t.Kilit);
      for (auto it = t.Portlar.begin(); it != t.Portlar.end();) {
        if (it->second.Ad == b.Ad) {
          kopan.emplace_back(it->first, std::move(it->second));
          it = t.Portlar.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& [anahtar, acik] : kopan) {
      gunluk("seri port koptu: %v", Hata("aygıt çıkarıldı"));
      (void)acik.Port->Close();  // the device is gone; its close has nothing more to report
      olayGonder(acik.Olay, kopmaOlayi(anahtar));
    }
    if (iz.Gonder) {
      iz.Gonder(olayMetni(nlohmann::ordered_json{{"olay", "seri.ayrildi"}, {"ad", b.Ad}}));
    }
  }
  for (const SeriBilgi& b : yeni) {
    if (listedeVar(iz.Son, b.Ad) || !iz.Gonder) continue;
    nlohmann::ordered_json j{{"olay", "seri.baglandi"}};
    const nlohmann::ordered_json giris = seriGirisi(b);
    for (auto it = giris.begin(); it != giris.end(); ++it) j[it.key()] = it.value();
    iz.Gonder(olayMetni(j));
  }
  iz.Son = std::move(yeni);
}

void seriIzlemeyiBaslat(std::function<void(const std::string& olayMetni)> gonder) {
  Izleme& iz = izleme();
  {
    std::lock_guard<std::mutex> k(iz.Kilit);
    iz.Gonder = std::move(gonder);
    if (iz.Basladi) return;
    iz.Basladi = true;
    iz.Son = seriListele();
  }
  if (!seriIzle(seriAygitlariDegisti)) gunluk("seri aygıtlar izlenemiyor");
}
