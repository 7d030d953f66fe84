// COM ports of the Windows edition under Wine, against a pseudo-terminal that the driver
// (seri_wine.py) maps to a COM port through the prefix's dosdevices link and the SERIALCOMM
// value. The driver plays the device: it answers every chunk it gets in upper case.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "seri.hpp"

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
  HANDLE h = CreateFileW(yol.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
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

  // No data: a read waits, and a close from another task ends it at once.
  auto okuma = std::async(std::launch::async, [&] {
    std::uint8_t b[8];
    std::size_t m = 0;
    return port->Read(b, m).metin();
  });
  std::this_thread::sleep_for(400ms);
  const auto bas = std::chrono::steady_clock::now();
  EXPECT_FALSE(port->Close());
  ASSERT_EQ(okuma.wait_for(2s), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - bas, 200ms);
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
      "COM1\\..\\x", "com1:", "\\\\.\\COM1", "LPT1", "COM", "", "COMx", "COM1 ", " COM1",
      "COM1\\", "COM1/..", "CON", "NUL", "COM1.txt", com_ + ":", com_ + "\\..\\" + com_,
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

}  // namespace
