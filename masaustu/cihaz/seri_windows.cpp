// Serial ports of the Windows edition: the COM ports of the registry, opened as \\.\COMn
// with a device control block and time-outs.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/kalici.hpp"
#include "platform/metin_windows.hpp"
#include "cekirdek/ortam.hpp"
#include "cihaz/seri.hpp"
#include "cihaz/terazi_hid.hpp"

namespace {

std::string aciklamaBul(const std::wstring& aygitAdi) {
  std::wstring k = aygitAdi;
  for (wchar_t& c : k) c = static_cast<wchar_t>(towlower(c));
  for (const wchar_t* s : {L"usbser", L"vcp", L"ch34", L"prolific", L"silab", L"ftdi"}) {
    if (k.find(s) != std::wstring::npos) return "USB-seri dönüştürücü (terazi olabilir)";
  }
  if (k.find(L"serial") != std::wstring::npos) return "Bilgisayarın seri portu";
  return "Seri port";
}

// A port name reaches CreateFileW as "\\.\" + name, and Windows normalises such a path
// ("COM1\..\PhysicalDrive0" names a disk, "COM1:" a stream): only "COM" and digits, in any
// letter case, name a COM port.
bool comAdi(const std::string& ad) {
  if (ad.size() < 4 || ad.size() > 12) return false;
  for (int i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(ad[i])) != "COM"[i]) return false;
  }
  return std::all_of(ad.begin() + 3, ad.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// COM ports of this process that are closed but whose handle a read still holds (a read
// waits at most 250 ms), by upper-case name: opening one again waits for its release, as the
// port is opened without sharing.
struct Birakilanlar {
  std::mutex kilit;
  std::condition_variable bitti;
  std::map<std::string, int> adlar;
};
Birakilanlar& birakilanlar() {
  static Kalici<Birakilanlar> b;  // pumps may still release while the process ends
  return *b;
}
std::string buyuk(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// An open COM port. `Close` marks it closed, cancels a read or write in progress on the
// handle and returns at once; the handle is closed only once no read or write is inside the
// system any more (by the last of them, when the cancel does not end them: a driver may
// finish a synchronous read only at its time-out), so a read never meets a handle value
// that the system has handed out again.
class winSeri : public SeriPort {
 public:
  winSeri(HANDLE h, std::string ad) : h_(h), ad_(buyuk(std::move(ad))) {}
  // Nobody holds the port any more; a failed close has nobody to tell.
  ~winSeri() override { (void)birak(); }

  Hata Close() override {
    std::unique_lock<std::mutex> k(kilit_);
    if (kapali_) return Hata();
    kapali_ = true;
    // A call that was about to start when the first cancel went out is caught by the next.
    for (int i = 0; i < 4 && kullanan_ > 0; ++i) {
      iptalEt();
      bos_.wait_for(k, std::chrono::milliseconds(5), [this] { return kullanan_ == 0; });
    }
    if (kullanan_ > 0) {
      sonKullananKapatir_ = true;
      Birakilanlar& b = birakilanlar();
      std::lock_guard<std::mutex> bk(b.kilit);
      ++b.adlar[ad_];
      return Hata();
    }
    return birak();
  }

  Hata Read(std::span<std::uint8_t> tampon, std::size_t& adet) override {
    adet = 0;
    for (;;) {
      HANDLE h = al();
      if (!h) return Hata("kapalı");
      DWORD n = 0;
      const BOOL ok = ReadFile(h, tampon.data(), static_cast<DWORD>(std::min<std::size_t>(
                                                     tampon.size(), 0x7fffffff)),
                               &n, nullptr);
      const DWORD e = ok ? 0 : GetLastError();
      const bool kapandi = ver();
      if (kapandi) return Hata("kapalı");
      if (!ok) return sistemHatasi(e);
      if (n > 0) {
        adet = n;
        return Hata();
      }
      // 250 ms without data: ask again, unless the device has gone (a driver may answer an
      // unplugged device's reads with nothing rather than an error; its state query fails).
      DWORD hatalar = 0;
      COMSTAT durum{};
      HANDLE h2 = al();
      if (!h2) return Hata("kapalı");
      const BOOL var = ClearCommError(h2, &hatalar, &durum);
      const DWORD e2 = var ? 0 : GetLastError();
      if (ver()) return Hata("kapalı");
      if (!var) return sistemHatasi(e2);
    }
  }

  Hata Write(std::span<const std::uint8_t> veri, std::size_t& adet) override {
    adet = 0;
    HANDLE h = al();
    if (!h) return Hata("kapalı");
    DWORD n = 0;
    const BOOL ok = WriteFile(h, veri.data(), static_cast<DWORD>(veri.size()), &n, nullptr);
    const DWORD e = ok ? 0 : GetLastError();
    const bool kapandi = ver();
    adet = n;
    if (kapandi && !ok) return Hata("kapalı");
    if (!ok) return sistemHatasi(e);
    // The write time-out ends a write with fewer bytes and no error: that is a failure, not a
    // success, for the caller.
    if (n < veri.size()) {
      return Hata("seri port yazma süresi doldu: " + std::to_string(n) + " / " +
                  std::to_string(veri.size()) + " bayt gönderildi");
    }
    return Hata();
  }

 private:
  // Returns the handle and counts one more user, or nullptr once the port is closed.
  HANDLE al() {
    std::lock_guard<std::mutex> k(kilit_);
    if (kapali_ || !h_) return nullptr;
    ++kullanan_;
    gorevler_.push_back(GetCurrentThreadId());
    return h_;
  }
  // Counts one user less; returns whether the port was closed meanwhile.
  bool ver() {
    std::lock_guard<std::mutex> k(kilit_);
    auto it = std::find(gorevler_.begin(), gorevler_.end(), GetCurrentThreadId());
    if (it != gorevler_.end()) gorevler_.erase(it);
    if (--kullanan_ == 0) {
      if (sonKullananKapatir_) {
        if (Hata h = birak()) gunluk("seri port kapatılırken hata: %v", h.metin());
        sonKullananKapatir_ = false;
        Birakilanlar& b = birakilanlar();
        std::lock_guard<std::mutex> bk(b.kilit);
        if (--b.adlar[ad_] <= 0) b.adlar.erase(ad_);
        b.bitti.notify_all();
      }
      bos_.notify_all();
    }
    return kapali_;
  }
  // Cancels what the users are doing on the handle: the system's requests on it, and the
  // synchronous calls of the users' tasks (some serial drivers complete a synchronous read
  // only through the latter). Called with the lock held.
  void iptalEt() {
    CancelIoEx(h_, nullptr);
    for (DWORD kimlik : gorevler_) {
      if (HANDLE g = OpenThread(THREAD_TERMINATE, FALSE, kimlik)) {
        CancelSynchronousIo(g);
        CloseHandle(g);
      }
    }
  }
  Hata birak() {
    if (!h_) return Hata();
    const BOOL ok = CloseHandle(h_);
    const DWORD e = ok ? 0 : GetLastError();
    h_ = nullptr;
    return ok ? Hata() : sistemHatasi(e);
  }

  std::mutex kilit_;
  std::condition_variable bos_;
  HANDLE h_;
  const std::string ad_;
  bool kapali_ = false;
  bool sonKullananKapatir_ = false;
  int kullanan_ = 0;
  std::vector<DWORD> gorevler_;  // the tasks inside Read or Write, one entry per call
};

}  // namespace

std::vector<SeriBilgi> seriPortlar(Hata& hata) {
  hata = Hata();
  std::vector<SeriBilgi> liste;
  HKEY anahtar = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                    &anahtar) == ERROR_SUCCESS) {
    for (DWORD i = 0; i < 256; ++i) {
      wchar_t ad[256];
      DWORD adBoyu = 256;
      wchar_t veri[257] = {};
      DWORD veriBoyu = 512;
      DWORD tur = 0;
      if (RegEnumValueW(anahtar, i, ad, &adBoyu, nullptr, &tur, reinterpret_cast<BYTE*>(veri),
                        &veriBoyu) != ERROR_SUCCESS)
        break;
      veri[std::min<DWORD>(veriBoyu / 2, 256)] = 0;
      std::wstring port(veri);  // up to its first zero unit
      if (port.empty()) continue;
      liste.push_back({dar(port), aciklamaBul(std::wstring(ad, adBoyu))});
    }
    RegCloseKey(anahtar);
    std::sort(liste.begin(), liste.end(), [](const SeriBilgi& a, const SeriBilgi& b) {
      if (a.Ad.size() != b.Ad.size()) return a.Ad.size() < b.Ad.size();
      return a.Ad < b.Ad;
    });
  }
  for (SeriBilgi& b : hidTeraziler()) liste.push_back(std::move(b));
  return liste;
}

Hata seriAc(const std::string& ad, int baud, int veriBiti, int durBiti, const std::string& parite,
            std::shared_ptr<SeriPort>& port) {
  if (ad.rfind("USB-TERAZI-", 0) == 0) return hidTeraziAc(ad, port);
  if (!comAdi(ad)) return Hata("geçersiz port");
  {
    // A port of ours that was just closed is released within one read time-out.
    Birakilanlar& b = birakilanlar();
    std::unique_lock<std::mutex> k(b.kilit);
    b.bitti.wait_for(k, std::chrono::seconds(2), [&] { return b.adlar.count(buyuk(ad)) == 0; });
  }
  HANDLE h = CreateFileW(genis("\\\\.\\" + ad).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return sistemHatasi(GetLastError());
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);  // 28
  if (!GetCommState(h, &dcb)) {
    const DWORD e = GetLastError();
    CloseHandle(h);
    return sistemHatasi(e);
  }
  dcb.BaudRate = static_cast<DWORD>(baud);
  dcb.ByteSize = static_cast<BYTE>(veriBiti >= 5 && veriBiti <= 8 ? veriBiti : 8);
  dcb.Parity = parite == "odd" ? ODDPARITY : parite == "even" ? EVENPARITY : NOPARITY;
  dcb.StopBits = durBiti == 2 ? TWOSTOPBITS : ONESTOPBIT;
  // Binary mode with DTR and RTS on (0x1011); no flow control, no replacement, no aborts.
  const DWORD bayraklar = 0x1011;
  static_assert(sizeof(DCB) == 28);
  std::memcpy(reinterpret_cast<char*>(&dcb) + 8, &bayraklar, sizeof bayraklar);
  if (!SetCommState(h, &dcb)) {
    const DWORD e = GetLastError();
    CloseHandle(h);
    return sistemHatasi(e);
  }
  // A read returns what has arrived, or waits at most 250 ms for the first byte; a write
  // takes at most one second.
  COMMTIMEOUTS sure{0xFFFFFFFF, 0xFFFFFFFF, 250, 0, 1000};
  SetCommTimeouts(h, &sure);
  PurgeComm(h, PURGE_TXCLEAR | PURGE_RXCLEAR);
  port = std::make_shared<winSeri>(h, ad);
  return Hata();
}
