// USB scales of the Windows edition under Wine, where no HID device exists: a named pipe of
// the test stands in for the scale's device path, so that opening, reading reports, a close
// during a waiting read and a device that goes away run through the real system calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "cihaz/hid.hpp"
#include "cihaz/terazi_hid.hpp"

using namespace std::chrono_literals;

namespace {

class BoruAygit {
 public:
  BoruAygit() {
    ad_ = "\\\\.\\pipe\\vorlek-terazi-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(sayac_++);
    h_ = CreateNamedPipeA(ad_.c_str(), PIPE_ACCESS_OUTBOUND,
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 4096, 4096, 0,
                          nullptr);
    EXPECT_NE(h_, INVALID_HANDLE_VALUE);
  }
  ~BoruAygit() { kapat(); }
  const std::string& ad() const { return ad_; }
  // Waits for the scale's side to connect.
  void bagla() { ConnectNamedPipe(h_, nullptr); }
  void rapor(const std::vector<std::uint8_t>& r) {
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h_, r.data(), static_cast<DWORD>(r.size()), &n, nullptr));
  }
  void kapat() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  static inline int sayac_ = 0;
  std::string ad_;
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

std::shared_ptr<hidOkuyucu> ac(BoruAygit& b, int girdiU) {
  std::shared_ptr<hidOkuyucu> o;
  std::thread baglanti([&] { b.bagla(); });
  Hata h = hidAygitAc({b.ad(), "USB terazi", girdiU}, o);
  baglanti.join();
  EXPECT_FALSE(h) << h.metin();
  return o;
}

TEST(WindowsHid, RaporlarOkunurVeKapatmaBekleyeniBitirir) {
  BoruAygit b;
  auto o = ac(b, 8);
  ASSERT_TRUE(o);
  b.rapor({3, 4, 2, 0, 0xE2, 0x04, 0, 0});
  std::vector<std::uint8_t> r;
  ASSERT_FALSE(o->RaporOku(r));
  EXPECT_EQ(hidRaporSatir(r), "ST,GS,+    1.250kg");

  auto bekleyen = std::async(std::launch::async, [&] {
    std::vector<std::uint8_t> r2;
    return o->RaporOku(r2).metin();
  });
  std::this_thread::sleep_for(200ms);
  const auto bas = std::chrono::steady_clock::now();
  EXPECT_FALSE(o->Kapat());
  ASSERT_EQ(bekleyen.wait_for(3s), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - bas, 1s);
  EXPECT_EQ(bekleyen.get(), "kapalı");
  EXPECT_FALSE(o->Kapat());
  EXPECT_EQ(o->RaporOku(r).metin(), "kapalı");
}

TEST(WindowsHid, TeraziSatirVerirVeAygitGidinceHataVerir) {
  BoruAygit b;
  auto o = ac(b, 0);  // unknown report length: 64-byte reads
  ASSERT_TRUE(o);
  auto terazi = yeniHidTerazi(o);
  b.rapor({3, 3, 2, 0, 20, 0});
  std::uint8_t tampon[64];
  std::size_t n = 0;
  ASSERT_FALSE(terazi->Read(tampon, n));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(tampon), n), "US,GS,+    0.020kg\r\n");
  b.kapat();  // the cable is pulled
  Hata son;
  for (int i = 0; i < 10 && !son; ++i) son = terazi->Read(tampon, n);
  EXPECT_TRUE(son);
  EXPECT_NE(son.metin(), "kapalı");
  EXPECT_FALSE(terazi->Close());
}

TEST(WindowsHid, NumaralamaSistemdenGelir) {
  // Wine's device list holds no scale; the real calls run and give well-formed entries.
  const std::vector<SeriBilgi> liste = hidTeraziler();
  for (std::size_t i = 0; i < liste.size(); ++i) {
    EXPECT_EQ(liste[i].Ad, "USB-TERAZI-" + std::to_string(i + 1));
    EXPECT_EQ(liste[i].Aciklama.rfind("USB terazi", 0), 0u);
  }
  std::shared_ptr<SeriPort> port;
  EXPECT_EQ(hidTeraziAc("USB-TERAZI-99", port).metin(),
            "terazi bulunamadı — USB kablosunu çıkarıp takın");
}

}  // namespace
