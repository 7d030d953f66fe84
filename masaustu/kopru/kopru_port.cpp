// The open-port table of the page bridge and the read pumps of open ports.
#include "kopru/kopru_port.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/base64.hpp"
#include "platform/kalici.hpp"
#include "cekirdek/ortam.hpp"

namespace {

struct AcikPort {
  std::shared_ptr<SeriPort> Port;
  PortOlayi Olay;
  std::string Sahip;
};

// The open-port table: one lock guards the map and the key counter. It lives to the end of
// the process: read pumps on their own tasks may still take a port out of it while the
// process ends.
struct PortTablosu {
  std::mutex Kilit;
  std::map<long long, AcikPort> Portlar;
  long long Sayac = 0;
};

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

long long seriKaydet(std::shared_ptr<SeriPort> port, PortOlayi olay, std::string sahip) {
  PortTablosu& t = tablo();
  std::lock_guard<std::mutex> kilit(t.Kilit);
  long long anahtar = ++t.Sayac;
  t.Portlar[anahtar] = AcikPort{std::move(port), std::move(olay), std::move(sahip)};
  return anahtar;
}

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

Hata seriPortuAc(const std::string& ad, int baud, int veri, int dur, const std::string& parite,
                 std::shared_ptr<SeriPort>& port) {
  SeriAcIslevi f;
  {
    std::lock_guard<std::mutex> kilit(islevler().Kilit);
    f = islevler().Ac;
  }
  if (f) return f(ad, baud, veri, dur, parite, port);
  return seriAc(ad, baud, veri, dur, parite, port);
}

void seriIslevleriDegistir(SeriListeIslevi liste, SeriAcIslevi ac) {
  std::lock_guard<std::mutex> kilit(islevler().Kilit);
  islevler().Liste = std::move(liste);
  islevler().Ac = std::move(ac);
}
