#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../sunucu/deneme_zip.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"
#include "cekirdek/zip.hpp"

namespace {

std::string oku(const std::string& y) {
  std::string s;
  EXPECT_TRUE(dosyaOku(y, s)) << y;
  return s;
}

}  // namespace

TEST(ZipYolu, EntriesMustStayInsideTheTarget) {
  struct Durum {
    char ayirac;
    std::string hedef, ad, beklenen;  // "" = refused
  };
  const Durum durumlar[] = {
      {'/', "/t/h", "a/b.txt", "/t/h/a/b.txt"},
      {'/', "/t/h/", "a/./b", "/t/h/a/b"},
      {'/', "/t/h", "k/", "/t/h/k"},
      {'/', "/t/h", "/etc/passwd", "/t/h/etc/passwd"},  // joined, not taken as absolute
      {'/', "/t/h", "../x", ""},
      {'/', "/t/h", "a/../../x", ""},
      {'/', "/t/h", "./", ""},
      {'/', "/t/h", "", ""},
      {'/', "/t/h", "a/..", ""},
      {'/', "/t/h", "../hx/y", ""},  // a sibling whose name starts like the target
      {'/', "rel/h", "a", "rel/h/a"},
      {'\\', "C:\\t\\h", "a/b.txt", "C:\\t\\h\\a\\b.txt"},
      {'\\', "C:\\t\\h", "..\\x", ""},
      {'\\', "C:\\t\\h", "a/..\\..\\x", ""},
      {'\\', "C:\\t\\h", "./", ""},
      {'\\', "C:/t/h", "a\\b", "C:\\t\\h\\a\\b"},
      // The system call ends a name at NUL, so such a name means another file than the one
      // checked; on Windows ":" names an alternate data stream or a drive.
      {'/', "/t/h", std::string("a\0b", 3), ""},
      {'/', "/t/h", std::string("..\0/x", 5), ""},
      {'\\', "C:\\t\\h", std::string("a\0b", 3), ""},
      {'\\', "C:\\t\\h", "a.txt:gizli", ""},
      {'\\', "C:\\t\\h", "a/C:x", ""},
      {'\\', "C:\\t\\h", "C:x", ""},
      {'/', "/t/h", "a:b", "/t/h/a:b"},  // an ordinary name on Linux
      // Windows opens a device for these names and drops a trailing dot or space.
      {'\\', "C:\\t\\h", "CON", ""},
      {'\\', "C:\\t\\h", "lib/nul.txt", ""},
      {'\\', "C:\\t\\h", "Com1", ""},
      {'\\', "C:\\t\\h", "a\\LPT9.dat", ""},
      {'\\', "C:\\t\\h", "aux .ini", ""},
      {'\\', "C:\\t\\h", "a.php.", ""},
      {'\\', "C:\\t\\h", "ext /x", ""},
      {'\\', "C:\\t\\h", "COM\u00b9", ""},
      {'\\', "C:\\t\\h", "lib/lpt\u00b2.txt", ""},
      {'\\', "C:\\t\\h", "Com\u00b3 .x", ""},
      {'\\', "C:\\t\\h", "com\u00b4.txt", "C:\\t\\h\\com\u00b4.txt"},
      {'\\', "C:\\t\\h", "console.txt", "C:\\t\\h\\console.txt"},
      {'\\', "C:\\t\\h", "com10/lpt.dll", "C:\\t\\h\\com10\\lpt.dll"},
      {'/', "/t/h", "CON", "/t/h/CON"},  // an ordinary name on Linux
  };
  for (const Durum& d : durumlar) {
    EXPECT_EQ(zipHedefi(d.hedef, d.ad, d.ayirac), d.beklenen) << d.hedef << " + " << d.ad;
  }
}

TEST(ZipYolu, CleaningResolvesDotsAndSeparators) {
  EXPECT_EQ(yolTemizle("a//b/./c/../d/", '/'), "a/b/d");
  EXPECT_EQ(yolTemizle("/../a", '/'), "/a");
  EXPECT_EQ(yolTemizle("../a/../..", '/'), "../..");
  EXPECT_EQ(yolTemizle("", '/'), ".");
  EXPECT_EQ(yolTemizle("C:\\a/b\\..\\c", '\\'), "C:\\a\\c");
}

class ZipAcma : public ::testing::Test {
 protected:
  std::string arsivYaz(const std::vector<DenemeGirdi>& g) {
    const std::string y = yol(klasor_.yol(), "a.zip");
    EXPECT_FALSE(dosyaYaz(y, denemeZip(g), 0644));
    return y;
  }
  std::string hedef() const { return yol(klasor_.yol(), "hedef"); }
  GeciciKlasor klasor_;
};

TEST_F(ZipAcma, StoredDeflatedFoldersAndLargeEntries) {
  std::string buyuk;
  for (int i = 0; i < 40000; ++i) buyuk += "satir " + std::to_string(i * 7919 % 10007) + "\n";
  const std::string arsiv = arsivYaz({
      {"ext/", "", false},
      {"php.exe", "MZ ikili", false},
      {"ext/php_intl.dll", "dll", true},
      {"derin/a/b/c.txt", buyuk, true},
      {"bos.txt", "", true},
  });
  ASSERT_FALSE(zipAc(arsiv, hedef()));
  EXPECT_TRUE(std::filesystem::is_directory(fsYol(yol(hedef(), "ext"))));
  EXPECT_EQ(oku(yol(hedef(), "php.exe")), "MZ ikili");
  EXPECT_EQ(oku(yol(hedef(), "ext", "php_intl.dll")), "dll");
  EXPECT_EQ(oku(yol(hedef(), "derin", "a/b/c.txt")), buyuk);
  EXPECT_EQ(oku(yol(hedef(), "bos.txt")), "");
}

TEST_F(ZipAcma, NameLeadingOutsideStopsAndKeepsEarlierEntries) {
  for (const std::string kotu : {"../x", "./", "a/../../x"}) {
    const std::string arsiv = arsivYaz({{"once.txt", "1"}, {kotu, "kötü"}, {"sonra.txt", "2"}});
    Hata h = zipAc(arsiv, hedef());
    ASSERT_TRUE(h) << kotu;
    EXPECT_EQ(h.metin(), "zip içinde geçersiz yol");
    EXPECT_TRUE(dosyaVar(yol(hedef(), "once.txt")));
    EXPECT_FALSE(dosyaVar(yol(hedef(), "sonra.txt")));
    EXPECT_FALSE(dosyaVar(yol(klasor_.yol(), "x")));
  }
}

TEST_F(ZipAcma, NamesTheSystemWouldReadOtherwiseAreRefused) {
  std::vector<std::string> kotuler = {std::string("a\0b.txt", 7), std::string("..\0", 3)};
  if (yolAyraci() == '\\') kotuler.push_back("a.txt:gizli");
  for (const std::string& kotu : kotuler) {
    const std::string arsiv = arsivYaz({{"once.txt", "1"}, {kotu, "kötü"}, {"sonra.txt", "2"}});
    Hata h = zipAc(arsiv, hedef());
    ASSERT_TRUE(h);
    EXPECT_EQ(h.metin(), "zip içinde geçersiz yol");
    EXPECT_TRUE(dosyaVar(yol(hedef(), "once.txt")));
    EXPECT_FALSE(dosyaVar(yol(hedef(), "a")));
    EXPECT_FALSE(dosyaVar(yol(hedef(), "a.txt")));
    EXPECT_FALSE(dosyaVar(yol(hedef(), "sonra.txt")));
  }
}

TEST_F(ZipAcma, DamagedArchivesAreErrors) {
  const std::string iyi = denemeZip({{"a.txt", std::string(5000, 'a')}, {"b.txt", "bbb", false}});
  std::string dizinCrc = iyi;
  dizinCrc[dizinCrc.size() - 22 - 2 * 46 - 10 + 16] ^= 0x01;  // CRC in the first directory entry
  std::string icerik = iyi;
  icerik[30 + 5 + 3] ^= 0x7f;  // inside the deflated data
  const std::pair<const char*, std::string> durumlar[] = {
      {"kırpılmış", iyi.substr(0, iyi.size() - 30)},
      {"zip değil", std::string(200, 'x')},
      {"boş", ""},
      {"dizinde yanlış CRC", dizinCrc},
      {"bozuk veri", icerik},
  };
  for (const auto& [ad, veri] : durumlar) {
    const std::string y = yol(klasor_.yol(), "bozuk.zip");
    ASSERT_FALSE(dosyaYaz(y, veri, 0644));
    EXPECT_TRUE(zipAc(y, yol(klasor_.yol(), std::string("h-") + ad))) << ad;
  }
  EXPECT_TRUE(zipAc(yol(klasor_.yol(), "yok.zip"), hedef()));
}
