// Serial ports of the Windows edition: the COM ports of the registry, opened as \\.\COMn
// with a device control block and time-outs.
#include <windows.h>

#include <dbt.h>
#include <setupapi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "cekirdek/ortam.hpp"
#include "cihaz/seri.hpp"
#include "cihaz/terazi_hid.hpp"
#include "platform/kalici.hpp"
#include "platform/metin_windows.hpp"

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

Hata akisHatasi() { return Hata("bu port donanım akış denetimini (RTS/CTS) desteklemiyor"); }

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

// An open COM port, opened for overlapped input and output so that a read that waits does not
// hold a write back. `Close` marks it closed, cancels the reads and writes in progress and
// returns at once; the handle is closed only once no read or write is inside the system any
// more (by the last of them, when the cancel does not end them at once), so a read never
// meets a handle value that the system has handed out again.
class winSeri : public SeriPort {
 public:
  winSeri(HANDLE h, std::string ad, SeriAyar ayar)
      : h_(h), ad_(buyuk(std::move(ad))), ayar_(std::move(ayar)) {}
  // Nobody holds the port any more; a failed close has nobody to tell.
  ~winSeri() override { (void)birak(); }

  Hata Close() override {
    std::unique_lock<std::mutex> k(kilit_);
    if (kapali_) return Hata();
    kapali_ = true;
    // A call that was about to start when the first cancel went out is caught by the next.
    for (int i = 0; i < 4 && kullanan_ > 0; ++i) {
      CancelIoEx(h_, nullptr);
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
      // The time-outs end a read after 250 ms without data; a driver that keeps an overlapped
      // read waiting regardless has it cancelled a little later, which is the same answer.
      DWORD e = bekle(
          h,
          [&](OVERLAPPED* o) {
            return ReadFile(h, tampon.data(),
                            static_cast<DWORD>(std::min<std::size_t>(tampon.size(), 0x7fffffff)),
                            nullptr, o);
          },
          300, n);
      if (ver()) return Hata("kapalı");
      if (e == ERROR_OPERATION_ABORTED || e == WAIT_TIMEOUT) e = 0;
      if (e != 0) return sistemHatasi(e);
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
    // One write at a time, each with its whole time on the line.
    std::lock_guard<std::mutex> sira(yazmaKilidi_);
    HANDLE h = al();
    if (!h) return Hata("kapalı");
    DWORD n = 0;
    const auto sure = seriYazmaSuresi(veri.size(), ayar_);
    const DWORD e = bekle(
        h,
        [&](OVERLAPPED* o) {
          return WriteFile(h, veri.data(), static_cast<DWORD>(veri.size()), nullptr, o);
        },
        static_cast<DWORD>(std::min<long long>(sure.count(), 0x7ffffffe)), n);
    const bool kapandi = ver();
    adet = n;
    if (kapandi && e != 0) return Hata("kapalı");
    if (e == ERROR_OPERATION_ABORTED || e == WAIT_TIMEOUT || (e == 0 && n < veri.size())) {
      // Fewer bytes than asked within the bytes' time: a failure, not a success, for the
      // caller.
      return Hata("seri port yazma süresi doldu: " + std::to_string(n) + " / " +
                  std::to_string(veri.size()) + " bayt gönderildi");
    }
    if (e != 0) return sistemHatasi(e);
    return Hata();
  }

  Hata CikislariAyarla(const SeriCikislar& c) override {
    HANDLE h = al();
    if (!h) return Hata("kapalı");
    DWORD e = 0;
    auto uygula = [&](const std::optional<bool>& v, DWORD ac, DWORD kapat) {
      if (e == 0 && v && !EscapeCommFunction(h, *v ? ac : kapat)) e = GetLastError();
    };
    uygula(c.Dtr, SETDTR, CLRDTR);
    uygula(c.Rts, SETRTS, CLRRTS);
    uygula(c.Brk, SETBREAK, CLRBREAK);
    ver();
    return e == 0 ? Hata() : hatHatasi(e);
  }

  Hata GirisleriOku(SeriGirisler& g) override {
    g = SeriGirisler{};
    HANDLE h = al();
    if (!h) return Hata("kapalı");
    DWORD durum = 0;
    const BOOL ok = GetCommModemStatus(h, &durum);
    const DWORD e = ok ? 0 : GetLastError();
    ver();
    if (!ok) return hatHatasi(e);
    g.Cts = (durum & MS_CTS_ON) != 0;
    g.Dsr = (durum & MS_DSR_ON) != 0;
    g.Ri = (durum & MS_RING_ON) != 0;
    g.Dcd = (durum & MS_RLSD_ON) != 0;
    return Hata();
  }

 private:
  // Starts one overlapped call through `baslat` and waits at most `sure` ms for it (then
  // cancels it); puts the bytes it moved into `n` and returns 0 or the system's error
  // (WAIT_TIMEOUT when the time ran out before the call gave any answer).
  template <typename F>
  static DWORD bekle(HANDLE h, F baslat, DWORD sure, DWORD& n) {
    n = 0;
    OVERLAPPED o{};
    o.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!o.hEvent) return GetLastError();
    DWORD e = 0;
    if (!baslat(&o)) {
      e = GetLastError();
      if (e == ERROR_IO_PENDING) {
        e = 0;
        if (WaitForSingleObject(o.hEvent, sure) != WAIT_OBJECT_0) CancelIoEx(h, &o);
      }
    }
    // The call is over, or cancelled: this waits for its end, after which `o` is free again.
    if (e == 0 && !GetOverlappedResult(h, &o, &n, TRUE)) e = GetLastError();
    CloseHandle(o.hEvent);
    return e;
  }
  // A port without modem lines, or a driver that does not offer them, refuses the request.
  static Hata hatHatasi(DWORD e) {
    if (e == ERROR_INVALID_FUNCTION || e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_PARAMETER ||
        e == ERROR_GEN_FAILURE) {
      return Hata("bu port sinyal hatlarını desteklemiyor");
    }
    return sistemHatasi(e);
  }
  // Returns the handle and counts one more user, or nullptr once the port is closed.
  HANDLE al() {
    std::lock_guard<std::mutex> k(kilit_);
    if (kapali_ || !h_) return nullptr;
    ++kullanan_;
    return h_;
  }
  // Counts one user less; returns whether the port was closed meanwhile.
  bool ver() {
    std::lock_guard<std::mutex> k(kilit_);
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
  Hata birak() {
    if (!h_) return Hata();
    const BOOL ok = CloseHandle(h_);
    const DWORD e = ok ? 0 : GetLastError();
    h_ = nullptr;
    return ok ? Hata() : sistemHatasi(e);
  }

  std::mutex kilit_;
  std::condition_variable bos_;
  std::mutex yazmaKilidi_;
  HANDLE h_;
  const std::string ad_;
  const SeriAyar ayar_;
  bool kapali_ = false;
  bool sonKullananKapatir_ = false;
  int kullanan_ = 0;
};

// The USB numbers of the machine's COM ports by upper-case port name: the device setup's
// ports class, each device's "PortName" and the first of its hardware identifiers.
std::map<std::string, std::pair<std::uint16_t, std::uint16_t>> usbKimlikleri() {
  std::map<std::string, std::pair<std::uint16_t, std::uint16_t>> kimlikler;
  // GUID_DEVCLASS_PORTS: COM and LPT ports.
  static const GUID kPortlar = {
      0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
  HDEVINFO kume = SetupDiGetClassDevsW(&kPortlar, nullptr, nullptr, DIGCF_PRESENT);
  if (!kume || kume == INVALID_HANDLE_VALUE) return kimlikler;
  for (DWORD i = 0; i < 256; ++i) {
    SP_DEVINFO_DATA aygit{};
    aygit.cbSize = sizeof aygit;
    if (!SetupDiEnumDeviceInfo(kume, i, &aygit)) break;
    wchar_t kimlik[512] = {};  // a list of texts, each ended by a zero unit; the first counts
    if (!SetupDiGetDeviceRegistryPropertyW(kume, &aygit, SPDRP_HARDWAREID, nullptr,
                                           reinterpret_cast<BYTE*>(kimlik), sizeof kimlik - 4,
                                           nullptr))
      continue;
    HKEY anahtar = SetupDiOpenDevRegKey(kume, &aygit, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (anahtar == INVALID_HANDLE_VALUE) continue;
    wchar_t ad[64] = {};
    DWORD boy = sizeof ad - sizeof(wchar_t);
    DWORD tur = 0;
    const LONG r =
        RegQueryValueExW(anahtar, L"PortName", nullptr, &tur, reinterpret_cast<BYTE*>(ad), &boy);
    RegCloseKey(anahtar);
    if (r != ERROR_SUCCESS || tur != REG_SZ) continue;
    std::optional<std::uint16_t> satici, urun;
    usbKimligiCoz(dar(kimlik), satici, urun);
    if (satici && urun) kimlikler[buyuk(dar(ad))] = {*satici, *urun};
  }
  SetupDiDestroyDeviceInfoList(kume);
  return kimlikler;
}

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
    const auto kimlikler = usbKimlikleri();
    for (SeriBilgi& b : liste) {
      auto it = kimlikler.find(buyuk(b.Ad));
      if (it == kimlikler.end()) continue;
      b.UsbSatici = it->second.first;
      b.UsbUrun = it->second.second;
    }
    std::sort(liste.begin(), liste.end(), [](const SeriBilgi& a, const SeriBilgi& b) {
      if (a.Ad.size() != b.Ad.size()) return a.Ad.size() < b.Ad.size();
      return a.Ad < b.Ad;
    });
  }
  for (SeriBilgi& b : hidTeraziler()) liste.push_back(std::move(b));
  return liste;
}

Hata seriAc(const std::string& ad, const SeriAyar& ayar, std::shared_ptr<SeriPort>& port) {
  const bool donanimAkisi = ayar.Akis == "hardware";
  if (ad.rfind("USB-TERAZI-", 0) == 0) {
    if (donanimAkisi) return akisHatasi();
    return hidTeraziAc(ad, port);
  }
  if (!comAdi(ad)) return Hata("geçersiz port");
  {
    // A port of ours that was just closed is released within one read time-out.
    Birakilanlar& b = birakilanlar();
    std::unique_lock<std::mutex> k(b.kilit);
    b.bitti.wait_for(k, std::chrono::seconds(2), [&] { return b.adlar.count(buyuk(ad)) == 0; });
  }
  // Overlapped, so that a write goes out while the pump's read waits for data.
  HANDLE h = CreateFileW(genis("\\\\.\\" + ad).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) return sistemHatasi(GetLastError());
  auto kapatVeDon = [h](Hata hata) {
    CloseHandle(h);
    return hata;
  };
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);  // 28
  if (!GetCommState(h, &dcb)) return kapatVeDon(sistemHatasi(GetLastError()));
  const int veriBiti = ayar.VeriBiti;
  dcb.BaudRate = static_cast<DWORD>(ayar.Baud);
  dcb.ByteSize = static_cast<BYTE>(veriBiti >= 5 && veriBiti <= 8 ? veriBiti : 8);
  dcb.Parity = ayar.Parite == "odd" ? ODDPARITY : ayar.Parite == "even" ? EVENPARITY : NOPARITY;
  dcb.StopBits = ayar.DurBiti == 2 ? TWOSTOPBITS : ONESTOPBIT;
  // Binary mode with DTR and RTS on (0x1011); no flow control, no replacement, no aborts. With
  // hardware flow control, output waits for CTS and the driver drives RTS by its input buffer
  // (fOutxCtsFlow, RTS_CONTROL_HANDSHAKE: 0x2015).
  const DWORD bayraklar = donanimAkisi ? 0x2015 : 0x1011;
  static_assert(sizeof(DCB) == 28);
  std::memcpy(reinterpret_cast<char*>(&dcb) + 8, &bayraklar, sizeof bayraklar);
  if (!SetCommState(h, &dcb)) return kapatVeDon(sistemHatasi(GetLastError()));
  if (donanimAkisi) {
    // A driver that cannot do RTS/CTS may keep the flags off without an error. Output that
    // waits for CTS is the half to check: drivers report the RTS half in different ways.
    DCB sonra{};
    sonra.DCBlength = sizeof(DCB);
    if (!GetCommState(h, &sonra) || !sonra.fOutxCtsFlow) return kapatVeDon(akisHatasi());
  }
  // A read returns what has arrived, or waits at most 250 ms for the first byte. Writes have
  // no time-out of the driver's: each write waits for its own bytes' time (seriYazmaSuresi).
  COMMTIMEOUTS sure{0xFFFFFFFF, 0xFFFFFFFF, 250, 0, 0};
  SetCommTimeouts(h, &sure);
  PurgeComm(h, PURGE_TXCLEAR | PURGE_RXCLEAR);
  port = std::make_shared<winSeri>(h, ad, ayar);
  return Hata();
}

namespace {

// The watch's window: WM_DEVICECHANGE reaches top-level windows when a port comes or goes
// (a COM port's arrival is broadcast to all of them), and device interfaces of every class
// (HID scales) reach the window that registered for them. The notice is sent, and its sender
// waits: the window posts itself a message and looks at the list on its own turn.
constexpr UINT kBak = WM_APP + 7;

struct IzlemeDurumu {
  std::function<void()> degisti;
};

LRESULT CALLBACK izlemeYordami(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DEVICECHANGE) {
    if (wp == DBT_DEVICEARRIVAL || wp == DBT_DEVICEREMOVECOMPLETE || wp == DBT_DEVNODES_CHANGED) {
      PostMessageW(w, kBak, 0, 0);
    }
    return TRUE;
  }
  if (m == kBak) {
    MSG fazla;
    while (PeekMessageW(&fazla, w, kBak, kBak, PM_REMOVE)) {
    }
    auto* d = reinterpret_cast<IzlemeDurumu*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (d && d->degisti) {
      try {
        d->degisti();
      } catch (...) {
      }
    }
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

}  // namespace

bool seriIzle(std::function<void()> degisti) {
  static std::once_flag bir;
  static bool basladi = false;
  std::call_once(bir, [&] {
    std::mutex kilit;
    std::condition_variable hazir;
    int sonuc = -1;  // -1 waiting, 0 failed, 1 running
    std::thread([&kilit, &hazir, &sonuc, degisti = std::move(degisti)]() mutable {
      auto bildir = [&](int v) {
        std::lock_guard<std::mutex> k(kilit);
        sonuc = v;
        hazir.notify_all();
      };
      static Kalici<IzlemeDurumu> durum;
      durum->degisti = std::move(degisti);
      const HINSTANCE ornek = GetModuleHandleW(nullptr);
      WNDCLASSW sinif{};
      sinif.lpfnWndProc = izlemeYordami;
      sinif.hInstance = ornek;
      sinif.lpszClassName = L"VorlekSeriIzleme";
      RegisterClassW(&sinif);
      // Not a message-only window: those get no broadcasts. It is never shown.
      HWND w = CreateWindowExW(WS_EX_TOOLWINDOW, L"VorlekSeriIzleme", L"", WS_POPUP, 0, 0, 0, 0,
                               nullptr, nullptr, ornek, nullptr);
      if (!w) {
        bildir(0);
        return;
      }
      SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&*durum));
      DEV_BROADCAST_DEVICEINTERFACE_W filtre{};
      filtre.dbcc_size = sizeof filtre;
      filtre.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
      RegisterDeviceNotificationW(
          w, &filtre, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
      bildir(1);
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    }).detach();
    std::unique_lock<std::mutex> k(kilit);
    hazir.wait(k, [&] { return sonuc >= 0; });
    basladi = sonuc == 1;
  });
  return basladi;
}
