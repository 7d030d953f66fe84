// COM ports of the Windows edition under Wine, against a pseudo-terminal that the driver
// (seri_wine.py) maps to a COM port through the prefix's dosdevices link and the SERIALCOMM
// value. The driver plays the device: it answers every chunk it gets in upper case, and goes
// away for good on "KOP" CR LF (so the test that sends it runs last).
#include <windows.h>

#include <dbt.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cekirdek/ortam.hpp"
#include "cihaz/seri.hpp"
#include "kopru/kopru_port.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"

using namespace std::chrono_literals;

namespace {

std::string ortam(const char* ad) {
  const char* d = std::getenv(ad);
  return d ? d : "";
}

class WineSeri : public ::testing::Test {
 protected:
  void SetUp() override {
    com_ = ortam("VORLEK_TEST_COM");
    if (com_.empty()) GTEST_SKIP() << "runs through seri_wine.py";
  }
  std::string com_;
};

std::string okuKadar(SeriPort& p, std::size_t adet) {
  std::string s;
  std::uint8_t b[64];
  for (int i = 0; i < 20 && s.size() < adet; ++i) {
    std::size_t n = 0;
    if (p.Read(b, n)) break;
    s.append(reinterpret_cast<char*>(b), n);
  }
  return s;
}

// Reads the line settings that the port was left with, through a handle of the test's own.
DCB durumOku(const std::string& com) {
  DCB d{};
  d.DCBlength = sizeof d;
  const std::wstring yol = L"\\\\.\\" + std::wstring(com.begin(), com.end());
  HANDLE h =
      CreateFileW(yol.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  if (h == INVALID_HANDLE_VALUE) return d;
  EXPECT_TRUE(GetCommState(h, &d));
  CloseHandle(h);
  return d;
}

TEST_F(WineSeri, ListeKayittanSiraylaGelir) {
  Hata h;
  std::vector<SeriBilgi> liste = seriPortlar(h);
  EXPECT_FALSE(h);
  std::vector<std::pair<std::string, std::string>> gorulen;
  for (const SeriBilgi& b : liste) gorulen.push_back({b.Ad, b.Aciklama});
  // The driver adds COM9 (\Device\Serial9) and COM10 (\Device\FTDIBUS_VCP0, no device).
  auto yeri = [&](const std::string& ad) {
    for (std::size_t i = 0; i < gorulen.size(); ++i)
      if (gorulen[i].first == ad) return static_cast<int>(i);
    return -1;
  };
  ASSERT_GE(yeri(com_), 0) << ::testing::PrintToString(gorulen);
  ASSERT_GE(yeri("COM10"), 0) << ::testing::PrintToString(gorulen);
  EXPECT_LT(yeri(com_), yeri("COM10"));
  EXPECT_EQ(gorulen[yeri(com_)].second, "Bilgisayarın seri portu");
  EXPECT_EQ(gorulen[yeri("COM10")].second, "USB-seri dönüştürücü (terazi olabilir)");
  for (std::size_t i = 1; i < gorulen.size(); ++i) {
    EXPECT_LE(gorulen[i - 1].first.size(), gorulen[i].first.size());
  }
}

TEST_F(WineSeri, AcilirAyarlarYazilirBaytlarIkiYoneGider) {
  std::shared_ptr<SeriPort> port;
  ASSERT_FALSE(seriAc(com_, 2400, 7, 2, "even", port));
  ASSERT_TRUE(port);
  const std::string giden("abc\r\n\x01\xff", 7);
  std::size_t n = 0;
  EXPECT_FALSE(port->Write(std::span<const std::uint8_t>(
                               reinterpret_cast<const std::uint8_t*>(giden.data()), giden.size()),
                           n));
  EXPECT_EQ(n, giden.size());
  EXPECT_EQ(okuKadar(*port, giden.size()), std::string("ABC\r\n\x01\xff", 7));

  // No data: a read waits; a close from another task returns at once and ends the read
  // (at the latest when its 250 ms wait ends).
  auto okuma = std::async(std::launch::async, [&] {
    std::uint8_t b[8];
    std::size_t m = 0;
    return port->Read(b, m).metin();
  });
  std::this_thread::sleep_for(400ms);
  const auto bas = std::chrono::steady_clock::now();
  EXPECT_FALSE(port->Close());
  EXPECT_LT(std::chrono::steady_clock::now() - bas, 100ms);
  ASSERT_EQ(okuma.wait_for(15s), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - bas, 600ms);
  EXPECT_EQ(okuma.get(), "kapalı");
  EXPECT_FALSE(port->Close());
  std::uint8_t b[4];
  EXPECT_EQ(port->Read(b, n).metin(), "kapalı");
  EXPECT_EQ(port->Write(std::span<const std::uint8_t>(b, 1), n).metin(), "kapalı");

  // The port is free as Close returns; the device keeps the block that was set (a
  // pseudo-terminal keeps 8 data bits and no parity whatever it is asked).
  DCB d = durumOku(com_);
  EXPECT_EQ(d.BaudRate, 2400u);
  EXPECT_EQ(d.StopBits, TWOSTOPBITS);
  EXPECT_TRUE(d.fBinary);
  EXPECT_FALSE(d.fOutxCtsFlow || d.fOutxDsrFlow || d.fOutX || d.fInX || d.fParity);
  EXPECT_EQ(d.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
  EXPECT_EQ(d.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));

  // Wherever the close falls within a read's 250 ms wait, it returns at once, and opening
  // the port again right away works (it waits for the handle that the read still holds).
  for (auto bekleme : {260ms, 330ms, 400ms}) {
    std::shared_ptr<SeriPort> p2;
    ASSERT_FALSE(seriAc(com_, 9600, 8, 1, "none", p2));
    auto o2 = std::async(std::launch::async, [&] {
      std::uint8_t b2[8];
      std::size_t m = 0;
      return p2->Read(b2, m).metin();
    });
    std::this_thread::sleep_for(bekleme);
    const auto bas2 = std::chrono::steady_clock::now();
    EXPECT_FALSE(p2->Close());
    EXPECT_LT(std::chrono::steady_clock::now() - bas2, 100ms) << bekleme.count();
    std::shared_ptr<SeriPort> yeniden;
    EXPECT_FALSE(seriAc(com_, 9600, 8, 1, "none", yeniden)) << bekleme.count();
    EXPECT_EQ(o2.get(), "kapalı");
    if (yeniden) {
      EXPECT_FALSE(yeniden->Write(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("x"), 1), n));
      EXPECT_EQ(okuKadar(*yeniden, 1), "X");
      EXPECT_FALSE(yeniden->Close());
    }
  }
}

TEST_F(WineSeri, AyarlarinSinirlariVeKucukHarfliAd) {
  struct Durum {
    int baud, veri, dur;
    const char* parite;
    BYTE beklenenDur;
  };
  // Out-of-range settings still open the port (9 data bits as 8, "mark" as no parity).
  const Durum tablo[] = {
      {19200, 9, 1, "mark", ONESTOPBIT},
      {4800, 5, 2, "odd", TWOSTOPBITS},
      {115200, 8, 3, "space", ONESTOPBIT},
  };
  std::string kucuk = com_;
  for (char& c : kucuk) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Durum& t : tablo) {
    std::shared_ptr<SeriPort> port;
    ASSERT_FALSE(seriAc(kucuk, t.baud, t.veri, t.dur, t.parite, port)) << t.parite;
    EXPECT_FALSE(port->Close());
    DCB d = durumOku(com_);
    EXPECT_EQ(d.BaudRate, static_cast<DWORD>(t.baud));
    EXPECT_EQ(d.StopBits, t.beklenenDur) << t.parite;
  }
}

TEST_F(WineSeri, YalnizcaComVeRakamlarComPortudur) {
  const std::string reddedilen[] = {
      "COM1\\..\\x", "com1:",    "\\\\.\\COM1", "LPT1",
      "COM",         "",         "COMx",        "COM1 ",
      " COM1",       "COM1\\",   "COM1/..",     "CON",
      "NUL",         "COM1.txt", com_ + ":",    com_ + "\\..\\" + com_,
      "COM\xc2\xb9",  // a superscript one, which Windows takes for a digit in device names
  };
  for (const std::string& ad : reddedilen) {
    std::shared_ptr<SeriPort> port;
    EXPECT_EQ(seriAc(ad, 9600, 8, 1, "none", port).metin(), "geçersiz port") << ad;
    EXPECT_FALSE(port) << ad;
  }
  // A COM port that does not exist is the system's refusal, not a name refusal.
  std::shared_ptr<SeriPort> port;
  Hata h = seriAc("COM250", 9600, 8, 1, "none", port);
  EXPECT_TRUE(h);
  EXPECT_NE(h.metin(), "geçersiz port");
}

// Hardware flow control reaches the terminal through the driver; a receipt far longer than one
// second on the line goes out whole while a read waits for the echo; a break is taken, and the
// modem lines answer as the driver can (a pseudo-terminal has none).
TEST_F(WineSeri, DonanimAkisiUzunYazmaVeSinyaller) {
  std::shared_ptr<SeriPort> port;
  Hata acilis = seriAc(com_, SeriAyar{9600, 8, 1, "none", "hardware"}, port);
  ASSERT_FALSE(acilis) << acilis.metin();
  auto yaz = [&](const std::string& s) {
    std::size_t n = 0;
    Hata h = port->Write(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()),
        n);
    EXPECT_EQ(n, s.size());
    return h;
  };
  EXPECT_FALSE(yaz("AKIS?\r\n"));
  EXPECT_EQ(okuKadar(*port, 8), "AKIS=1\r\n");

  // 20000 bytes are 20.8 s on a 9600 baud line; the echo comes back while they go out.
  const std::string fis(20000, 'a');
  auto okuma = std::async(std::launch::async, [&] {
    std::string s;
    std::uint8_t b[4096];
    for (int i = 0; i < 5000 && s.size() < fis.size(); ++i) {
      std::size_t n = 0;
      if (port->Read(b, n)) break;
      s.append(reinterpret_cast<char*>(b), n);
    }
    return s;
  });
  Hata h = yaz(fis);
  EXPECT_FALSE(h) << h.metin();
  ASSERT_EQ(okuma.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(okuma.get(), std::string(fis.size(), 'A'));

  SeriCikislar brk;
  brk.Brk = true;
  EXPECT_FALSE(port->CikislariAyarla(brk));
  brk.Brk = false;
  EXPECT_FALSE(port->CikislariAyarla(brk));
  SeriCikislar dtr;
  dtr.Dtr = false;
  Hata hd = port->CikislariAyarla(dtr);
  SeriGirisler g;
  Hata hg = port->GirisleriOku(g);
  std::printf("DTR: %s; girişler: %s (cts %d dsr %d dcd %d ri %d)\n",
              hd ? hd.metin().c_str() : "ayarlandı", hg ? hg.metin().c_str() : "okundu", g.Cts,
              g.Dsr, g.Dcd, g.Ri);
  // Either the driver takes them, or the refusal says why in Turkish.
  if (hd) EXPECT_EQ(hd.metin(), "bu port sinyal hatlarını desteklemiyor");
  if (hg) EXPECT_EQ(hg.metin(), "bu port sinyal hatlarını desteklemiyor");
  EXPECT_FALSE(port->Close());
  EXPECT_EQ(port->CikislariAyarla(brk).metin(), "kapalı");

  DCB d = durumOku(com_);
  EXPECT_TRUE(d.fOutxCtsFlow);
  std::printf("RTS denetimi: %lu\n", static_cast<unsigned long>(d.fRtsControl));
}

// A port that the system adds is told to the pages when the device-change notice comes, and
// one that it removes likewise.
TEST_F(WineSeri, AygitDegisikligiBildirimiyleGelenVeGidenPort) {
  std::mutex kilit;
  std::condition_variable geldi;
  std::vector<nlohmann::json> olaylar;
  seriIzlemeyiBaslat([&](const std::string& m) {
    std::lock_guard<std::mutex> k(kilit);
    olaylar.push_back(nlohmann::json::parse(m));
    geldi.notify_all();
  });
  auto bekleOlay = [&](const char* olay) {
    std::unique_lock<std::mutex> k(kilit);
    return geldi.wait_for(k, 20s, [&] {
      for (const auto& o : olaylar) {
        if (o.value("olay", "") == olay && o.value("ad", "") == "COM11") return true;
      }
      return false;
    });
  };
  HKEY anahtar = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0,
                          KEY_READ | KEY_SET_VALUE, &anahtar),
            ERROR_SUCCESS);
  const wchar_t ad[] = L"COM11";
  ASSERT_EQ(RegSetValueExW(anahtar, L"\\Device\\Serial11", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(ad), sizeof ad),
            ERROR_SUCCESS);
  // The notice as the system sends it to every top-level window (Wine sends none for a
  // registry value of its own); the launcher's watch window is one of them, never shown.
  HWND izleyici = FindWindowW(L"VorlekSeriIzleme", nullptr);
  ASSERT_TRUE(izleyici);
  EXPECT_FALSE(IsWindowVisible(izleyici));
  auto duyur = [] {
    SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0, SMTO_ABORTIFHUNG,
                        5000, nullptr);
  };
  duyur();
  EXPECT_TRUE(bekleOlay("seri.baglandi"));
  RegDeleteValueW(anahtar, L"\\Device\\Serial11");
  RegCloseKey(anahtar);
  duyur();
  EXPECT_TRUE(bekleOlay("seri.ayrildi"));
  seriIzlemeyiBaslat({});  // the events go nowhere from here
  std::lock_guard<std::mutex> k(kilit);
  for (const auto& o : olaylar) EXPECT_EQ(o.value("ad", ""), "COM11") << o.dump();
}

// Last: the device goes away while the pump reads it.
class WineSeriKopma : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    com_ = ortam("VORLEK_TEST_COM");
    if (com_.empty()) GTEST_SKIP() << "runs through seri_wine.py";
    VeriKlasoruTesti::SetUp();
    ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
  }
  std::string com_;
};

TEST_F(WineSeriKopma, CihazGidinceBirKopmaVeBirGunlukSatiri) {
  std::shared_ptr<SeriPort> port;
  ASSERT_FALSE(seriAc(com_, 9600, 8, 1, "none", port));
  std::mutex kilit;
  std::vector<nlohmann::json> olaylar;
  long long k = seriKaydet(port, [&](const std::string& o) {
    std::lock_guard<std::mutex> kl(kilit);
    olaylar.push_back(nlohmann::json::parse(o));
  });
  std::thread pompa([k, port] { seriOku(k, port); });
  const std::string kop = "KOP\r\n";
  std::size_t n = 0;
  EXPECT_FALSE(port->Write(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(kop.data()), kop.size()),
      n));
  auto kopmaSayisi = [&] {
    std::lock_guard<std::mutex> kl(kilit);
    int s = 0;
    for (const auto& o : olaylar) s += o.value("olay", "") == "seri.kopma";
    return s;
  };
  const bool koptu = bekle([&] { return kopmaSayisi() > 0; }, std::chrono::seconds(10));
  if (!koptu) seriHepsiniKapat();  // the pump ends, and the test fails instead of hanging
  pompa.join();
  EXPECT_TRUE(koptu);
  EXPECT_EQ(kopmaSayisi(), 1);
  EXPECT_FALSE(seriBul(k));
  std::string g;
  dosyaOku(gunlukDosyasi(), g);
  std::size_t ilk = g.find("seri port koptu: ");
  EXPECT_NE(ilk, std::string::npos) << g;
  EXPECT_EQ(g.find("seri port koptu", ilk + 1), std::string::npos) << g;
}

}  // namespace
