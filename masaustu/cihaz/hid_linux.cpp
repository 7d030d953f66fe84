// USB HID scales of the Linux edition through hidapi's hidraw backend.
#include <hidapi/hidapi.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#include <mutex>
#include <string>

#include "cihaz/hid.hpp"
#include "platform/metin.hpp"
#include "platform/platform.hpp"

namespace {

constexpr unsigned short kTeraziSayfasi = 0x8D;  // the scale page of the HID usage tables

bool hidHazir() {
  static const bool hazir = hid_init() == 0;
  return hazir;
}

// Returns a wide text of hidapi (UTF-32 on Linux) as UTF-8.
std::string utf8(const wchar_t* w) {
  std::string s;
  for (; w && *w; ++w) {
    auto c = static_cast<char32_t>(*w);
    utf8Ekle(s, c);
  }
  return s;
}

// An open hidraw device. hidapi is not safe to close under a read of another task, so a
// `Kapat` during a read leaves the closing to that read, which waits at most 250 ms at a time.
class linuxHid : public hidOkuyucu {
 public:
  linuxHid(hid_device* aygit, int uzunluk) : aygit_(aygit), uzunluk_(uzunluk) {}
  ~linuxHid() override {
    if (aygit_) hid_close(aygit_);
  }

  Hata Kapat() override {
    std::lock_guard<std::mutex> k(kilit_);
    if (kapali_) return Hata();
    kapali_ = true;
    if (okuyor_) {
      // The read returns within its 250 ms and closes the device then; hidraw nodes may be
      // opened again meanwhile.
      sonOkuyanKapatir_ = true;
      return Hata();
    }
    hid_close(aygit_);
    aygit_ = nullptr;
    return Hata();
  }

  Hata RaporOku(std::vector<std::uint8_t>& rapor) override {
    {
      std::lock_guard<std::mutex> k(kilit_);
      if (kapali_ || !aygit_) return Hata("kapalı");
      okuyor_ = true;
    }
    rapor.assign(static_cast<std::size_t>(uzunluk_), 0);
    Hata hata;
    for (;;) {
      int n = hid_read_timeout(aygit_, rapor.data(), rapor.size(), 250);
      std::lock_guard<std::mutex> k(kilit_);
      if (kapali_) {
        hata = Hata("kapalı");
        break;
      }
      if (n < 0) {
        hata = Hata("terazi bağlantısı kesildi");
        break;
      }
      if (n > 0) {
        rapor.resize(static_cast<std::size_t>(n));
        break;
      }
    }
    std::lock_guard<std::mutex> k(kilit_);
    okuyor_ = false;
    if (sonOkuyanKapatir_) {
      hid_close(aygit_);
      aygit_ = nullptr;
    }
    if (hata) rapor.clear();
    return hata;
  }

 private:
  std::mutex kilit_;
  hid_device* aygit_;
  const int uzunluk_;
  bool kapali_ = false;
  bool okuyor_ = false;
  bool sonOkuyanKapatir_ = false;
};

}  // namespace

std::vector<hidAygit> hidAygitlariTara() {
  std::vector<hidAygit> liste;
  if (!hidHazir()) return liste;
  // The hidraw backend reads sysfs here and opens no device, so scales that this user may
  // not open are listed too (and refused with the reason when opened).
  hid_device_info* bas = hid_enumerate(0, 0);
  for (hid_device_info* d = bas; d; d = d->next) {
    if (d->usage_page != kTeraziSayfasi || !d->path) continue;
    std::string urunAdi = utf8(d->product_string);
    hidAygit a;
    a.yol = d->path;
    a.ad = urunAdi.empty() ? "USB terazi" : "USB terazi — " + urunAdi;
    a.satici = d->vendor_id;
    a.urun = d->product_id;
    liste.push_back(a);
  }
  hid_free_enumeration(bas);
  return liste;
}

Hata hidAygitAc(const hidAygit& aygit, std::shared_ptr<hidOkuyucu>& okuyucu) {
  if (!hidHazir()) return Hata("USB aygıt kitaplığı başlatılamadı");
  if (::access(aygit.yol.c_str(), R_OK | W_OK) != 0) {
    const int no = errno;
    if (no == EACCES || no == EPERM) {
      return Hata("bu kullanıcının USB teraziye (" + aygit.yol +
                  ") erişim izni yok. Erişimi Vorlek paketinin getirdiği udev kuralı verir: "
                  "paketi kurun ya da yeniden kurun, sonra terazinin USB kablosunu çıkarıp "
                  "yeniden takın.");
    }
    if (no == ENOENT) return Hata("terazi bulunamadı — USB kablosunu çıkarıp takın");
    return Hata(hataNoMetni(no));
  }
  hid_device* d = hid_open_path(aygit.yol.c_str());
  if (!d) return Hata("USB terazi açılamadı (" + aygit.yol + ")");
  okuyucu = std::make_shared<linuxHid>(d, aygit.girdiU >= 6 ? aygit.girdiU : 64);
  return Hata();
}
