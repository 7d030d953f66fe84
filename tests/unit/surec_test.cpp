#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"

TEST(Surecler, InputOutputArgumentsAndStatus) {
  // ASCII only: the child reads its arguments in the system code page on Windows.
  Komut k = gizliKomut(yankiProgrami(), {"a b", "", "tirnak\"li \\\" x\\", "--cikis", "3"});
  std::string girdi(300000, 'g');  // more than a pipe holds: input and output must overlap
  KomutSonucu s = komutCalistir(k, girdi);
  ASSERT_FALSE(s.hata) << s.hata.metin();
  EXPECT_EQ(s.Durum, 3);
  const std::string argumanlar = "<a b><><tirnak\"li \\\" x\\><--cikis><3>";
  ASSERT_EQ(s.Cikti.size(), girdi.size() + argumanlar.size());
  EXPECT_TRUE(s.Cikti.compare(0, girdi.size(), girdi) == 0);
  EXPECT_EQ(s.Cikti.substr(girdi.size()), argumanlar);
}

TEST(Surecler, AChildThatEndsWithoutReadingItsInputIsAnOrdinaryEnd) {
  // Far more than a pipe holds: the launcher is still writing when the reader goes away.
  const std::string girdi(1 << 20, 'g');
  KomutSonucu s = komutCalistir(gizliKomut(yankiProgrami(), {"--girdisiz", "--cikis", "4"}), girdi);
  ASSERT_FALSE(s.hata) << s.hata.metin();
  EXPECT_EQ(s.Durum, 4);
  EXPECT_EQ(s.Cikti, "<--girdisiz><--cikis><4>");
  // The process that wrote is still here, and the next run works as usual.
  s = komutCalistir(gizliKomut(yankiProgrami(), {}), "sonra");
  ASSERT_FALSE(s.hata) << s.hata.metin();
  EXPECT_EQ(s.Cikti, "sonra");
}

TEST(Surecler, EnvironmentOverridesAndWorkingFolder) {
  GeciciOrtam miras("VORLEK_DENEME", std::string("eski"));
  Komut k = gizliKomut(yankiProgrami(), {"--girdisiz", "--ortam", "VORLEK_DENEME", "--ortam",
                                         "VORLEK_YENI", "--ortam", "VORLEK_MIRAS_YOK"});
  k.EkOrtam = {"VORLEK_DENEME=yeni", "VORLEK_YENI=calisir"};
  KomutSonucu s = komutCalistir(k);
  ASSERT_FALSE(s.hata) << s.hata.metin();
  EXPECT_NE(s.Cikti.find("[VORLEK_DENEME=yeni]"), std::string::npos) << s.Cikti;
  EXPECT_NE(s.Cikti.find("[VORLEK_YENI=calisir]"), std::string::npos) << s.Cikti;
  EXPECT_NE(s.Cikti.find("[VORLEK_MIRAS_YOK=(yok)]"), std::string::npos) << s.Cikti;
}

TEST(Surecler, HiddenCommandOutputIsTrimmedAndEmptyOnFailure) {
  EXPECT_EQ(komutCikti(yankiProgrami(), {"--girdisiz", " x "}), "<--girdisiz>< x >");
  EXPECT_EQ(komutCikti(yankiProgrami(), {"--girdisiz", "--cikis", "1"}), "");
  EXPECT_EQ(komutCikti("vorlek-olmayan-program-xyz", {}), "");
}

TEST(Surecler, StartWaitAndEnd) {
  std::shared_ptr<Surec> s;
  ASSERT_FALSE(surecBaslat(gizliKomut(yankiProgrami(), {"--cikis", "7"}), s));
  EXPECT_EQ(s->bekle(), 7);
  EXPECT_TRUE(s->bitti());
  EXPECT_GT(s->kimlik(), 0);
  std::shared_ptr<Surec> yok;
  EXPECT_TRUE(surecBaslat(gizliKomut("vorlek-olmayan-program-xyz", {}), yok));
}

TEST(Surecler, LimitEndsAHangingChild) {
  auto bas = std::chrono::steady_clock::now();
  KomutSonucu s = komutCalistir(gizliKomut(yankiProgrami(), {"--girdisiz", "--uyu", "60000"}), "",
                                std::chrono::milliseconds(500));
  EXPECT_TRUE(s.hata);
  EXPECT_LT(std::chrono::steady_clock::now() - bas, std::chrono::seconds(30));
}

TEST(Surecler, EndingAStartedProcess) {
  std::shared_ptr<Surec> s;
  ASSERT_FALSE(surecBaslat(gizliKomut(yankiProgrami(), {"--girdisiz", "--uyu", "60000"}), s));
  EXPECT_FALSE(s->bitti());
  s->sonlandir();
  s->bekle();
  EXPECT_TRUE(s->bitti());
}

TEST(SistemBilgisi, IdentifierRules) {
  const std::string host = "kasa-1";
  struct {
    std::string guid, uuid, beklenenKaynak;
  } tablo[] = {
      {"g-1", "U-2", "g-1|U-2"},
      {"g-1", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "g-1"},
      {"g-1", "00000000-0000-0000-0000-000000000000", "g-1"},
      {"", "U-2", "U-2"},
      {"", "FFFFFFFF-1", host},
      {"", "", host},
      {"g-1", "ffffffff-1", "g-1|ffffffff-1"},  // compared exactly, in upper case
  };
  for (const auto& s : tablo) {
    std::string k = kimlikHesapla("WIN-", s.guid, s.uuid, host);
    EXPECT_EQ(k, "WIN-" + sha256Hex(s.beklenenKaynak).substr(0, 60)) << s.guid << s.uuid;
    EXPECT_EQ(k.size(), 64u);
  }
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string reg =
      "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography\r\n"
      "    MachineGuid    REG_SZ    6f1e2d3c-aaaa-bbbb-cccc-0123456789ab\r\n\r\n";
  EXPECT_EQ(makineGuidAyikla(reg), "6f1e2d3c-aaaa-bbbb-cccc-0123456789ab");
  EXPECT_EQ(makineGuidAyikla("ERROR: yok"), "");
}

TEST(SistemBilgisi, IdentifierIsComputedOnceForAllTasks) {
  std::vector<std::string> sonuc(8);
  std::vector<std::thread> g;
  for (size_t i = 0; i < sonuc.size(); ++i) g.emplace_back([&, i] { sonuc[i] = donanimKimligi(); });
  for (auto& t : g) t.join();
  for (const auto& s : sonuc) EXPECT_EQ(s, sonuc[0]);
  EXPECT_TRUE(std::regex_match(sonuc[0], std::regex("(WIN|LNX)-[0-9a-f]{60}"))) << sonuc[0];
  const std::string ad = isletimAdi();
  EXPECT_GE(ad.size(), 5u);
  EXPECT_LE(ad.size(), 74u);
  EXPECT_EQ(ad.substr(ad.size() - 4), " x64");
}

TEST(SistemBilgisi, Utf8Cutting) {
  EXPECT_EQ(utf8Kes("abc", 70), "abc");
  EXPECT_EQ(utf8Kes(std::string(69, 'a') + "ş", 70), std::string(69, 'a'));
  EXPECT_EQ(utf8Kes(std::string(68, 'a') + "şx", 70), std::string(68, 'a') + "ş");
}

TEST(Rastgele, BytesDiffer) {
  unsigned char a[18] = {0}, b[18] = {0};
  ASSERT_TRUE(rastgeleBaytlar(a, sizeof a));
  ASSERT_TRUE(rastgeleBaytlar(b, sizeof b));
  EXPECT_NE(std::string(a, a + 18), std::string(b, b + 18));
}
