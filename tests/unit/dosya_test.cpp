#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/platform.hpp"
#include "test_ortak.hpp"

namespace {

// Returns the names in `klasor`, sorted.
std::vector<std::string> adlar(const std::string& klasor) {
  std::vector<std::string> v;
  for (const auto& g : std::filesystem::directory_iterator(fsYol(klasor))) {
    v.push_back(yolMetni(g.path().filename()));
  }
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

TEST(DosyaHatalari, FolderErrorsAreTurkishOnBothEditions) {
  GeciciKlasor k;
  const std::string dosya = yol(k.yol(), "dosya");
  ASSERT_FALSE(dosyaYaz(dosya, "x"));
  const char* klasorDegil = "yoldaki klasörlerden biri klasör değil, dosya";
  struct {
    std::string yol;
    std::vector<std::string> metinler;
  } tablo[] = {
      {yol(dosya, "alt"), {klasorDegil}},
      {yol(dosya, "alt", "daha"), {klasorDegil}},
      {dosya, {klasorDegil}},
  };
  for (const auto& s : tablo) {
    Hata h = klasorOlustur(s.yol);
    ASSERT_TRUE(h) << s.yol;
    EXPECT_GT(h.kod(), 0) << "the system's error number stays with the text";
    EXPECT_NE(std::find(s.metinler.begin(), s.metinler.end(), h.metin()), s.metinler.end())
        << s.yol << ": " << h.metin();
  }
  if (yolAyraci() == '\\') {
    // A drive that does not exist.
    Hata h = klasorOlustur("Q:\\Vorlek\\ORBENO");
    ASSERT_TRUE(h);
    EXPECT_TRUE(h.metin() == "böyle bir sürücü ya da paylaşım yok" ||
                h.metin() == "yoldaki klasörlerden biri yok")
        << h.metin();
  }
}

TEST(DosyaHatalari, EveryErrorNumberHasATurkishText) {
  for (int e : {ENOENT, EACCES, EEXIST, EIO, ELOOP, ENOMEM, EINVAL, EMFILE, EXDEV, ENOTEMPTY,
                EFBIG, ENODEV}) {
    EXPECT_NE(hataNoMetni(e), std::generic_category().message(e)) << e;
  }
  EXPECT_EQ(hataNoMetni(EPROTO), "sistem hatası (" + std::to_string(EPROTO) + ")");
}

TEST(AtomikYazici, ReplacesWholeAndLeavesNothingBehind) {
  GeciciKlasor k;
  const std::string hedef = yol(k.yol(), "durum.json");
  ASSERT_FALSE(atomikYaz(hedef, "bir"));
  ASSERT_FALSE(atomikYaz(hedef, "iki"));
  std::string s;
  ASSERT_TRUE(dosyaOku(hedef, s));
  EXPECT_EQ(s, "iki");
  EXPECT_EQ(adlar(k.yol()), std::vector<std::string>{"durum.json"});

  // In pieces; a writer given up before it completes leaves the old file and no temporary one.
  {
    AtomikDosya d;
    ASSERT_FALSE(d.ac(hedef));
    ASSERT_FALSE(d.yaz("yarım"));
    EXPECT_TRUE(dosyaVar(d.geciciYol()));
  }
  ASSERT_TRUE(dosyaOku(hedef, s));
  EXPECT_EQ(s, "iki");
  EXPECT_EQ(adlar(k.yol()), std::vector<std::string>{"durum.json"});
  {
    AtomikDosya d;
    ASSERT_FALSE(d.ac(hedef));
    ASSERT_FALSE(d.yaz("üç "));
    ASSERT_FALSE(d.yaz("parça"));
    ASSERT_FALSE(d.tamamla());
  }
  ASSERT_TRUE(dosyaOku(hedef, s));
  EXPECT_EQ(s, "üç parça");

  // A target that is a folder: the error comes back and the temporary file goes.
  const std::string klasor = yol(k.yol(), "klasor");
  ASSERT_FALSE(klasorOlustur(yol(klasor, "ic")));
  EXPECT_TRUE(atomikYaz(klasor, "x"));
  EXPECT_EQ(adlar(k.yol()), (std::vector<std::string>{"durum.json", "klasor"}));
  // A folder that does not exist.
  EXPECT_TRUE(atomikYaz(yol(k.yol(), "yok", "dosya"), "x"));
}

TEST(DosyaKilitleri, ASecondHolderWaitsAndThenGivesUp) {
  GeciciKlasor k;
  const std::string kilit = yol(k.yol(), "kilit");
  DosyaKilidi a;
  ASSERT_FALSE(a.al(kilit));
  // The lock holds between handles (and so between processes): a second one gives up in time.
  DosyaKilidi b;
  const auto bas = std::chrono::steady_clock::now();
  Hata h = b.al(kilit, std::chrono::milliseconds(200));
  EXPECT_TRUE(h);
  EXPECT_EQ(h.metin(), "dosya başka bir program tarafından kullanılıyor");
  EXPECT_GT(h.kod(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - bas, std::chrono::seconds(3));
  // Once released it is had at once, and a waiter gets it when the holder lets go.
  std::thread birakan([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    a.birak();
  });
  EXPECT_FALSE(b.al(kilit, std::chrono::seconds(5)));
  birakan.join();
}
