// Windows edition under Wine: the five browser candidates and a real browser start. The test
// program itself stands in for the browser: started with "--app=..." it records its command
// line and ends as VORLEK_TEST_CIKIS says.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "platform/metin_windows.hpp"
#include "cekirdek/ortam.hpp"
#include "pencere/pencere.hpp"
#include "pencere/pencere_tarayici.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"
#include "cekirdek/urun.hpp"

namespace {

const bool tarayiciKipi = [] {
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &n);
  const bool tarayici = argv && n > 1 && wcsncmp(argv[1], L"--app=", 6) == 0;
  if (argv) LocalFree(argv);
  if (!tarayici) return false;
  if (auto kayit = ortamDegiskeni("VORLEK_TEST_KAYIT")) {
    EXPECT_FALSE(dosyaYaz(*kayit + ".tmp", dar(GetCommandLineW())));
    EXPECT_FALSE(yenidenAdlandir(*kayit + ".tmp", *kayit));
  }
  const std::string cikis = ortamDegiskeni("VORLEK_TEST_CIKIS").value_or("0");
  if (cikis == "bekle") Sleep(60000);
  ExitProcess(static_cast<UINT>(std::strtoul(cikis.c_str(), nullptr, 10)));
  return true;
}();

std::vector<std::string> ayir(const std::string& satir) {
  std::vector<std::string> v;
  const std::wstring w = std::filesystem::u8path(satir).wstring();
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(w.c_str(), &n);
  for (int i = 0; argv && i < n; ++i) v.push_back(dar(argv[i]));
  if (argv) LocalFree(argv);
  return v;
}

class WindowsTarayici : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    VeriKlasoruTesti::SetUp();
    // A data folder with a blank and a non-ASCII letter, so the profile argument is quoted.
    veriKlasoru_ = yol(veri_.yol(), "veri klasörü");
    EXPECT_FALSE(klasorOlustur(veriKlasoru_));
    klasorleriAyarla(program_.yol(), veriKlasoru_);
    for (const char* ad : {"x86", "pf", "yerel"}) EXPECT_FALSE(klasorOlustur(kok(ad)));
  }
  std::string kok(const std::string& ad) { return yol(veri_.yol(), ad); }
  std::string koy(const std::string& kokAdi, const std::string& kalan, bool program = false) {
    const std::string hedef = yol(kok(kokAdi), kalan);
    std::filesystem::create_directories(std::filesystem::u8path(hedef).parent_path());
    if (program) {
      wchar_t ben[MAX_PATH];
      GetModuleFileNameW(nullptr, ben, MAX_PATH);
      std::filesystem::copy_file(ben, std::filesystem::u8path(hedef),
                                 std::filesystem::copy_options::overwrite_existing);
    } else {
      EXPECT_FALSE(dosyaYaz(hedef, ""));
    }
    return hedef;
  }

  std::string veriKlasoru_;
  GeciciOrtam x86_{"ProgramFiles(x86)", kok("x86")};
  GeciciOrtam pf_{"ProgramFiles", kok("pf")};
  GeciciOrtam yerel_{"LOCALAPPDATA", kok("yerel")};
};

TEST_F(WindowsTarayici, CandidatesInOrder) {
  const std::string edge = "Microsoft\\Edge\\Application\\msedge.exe";
  const std::string chrome = "Google\\Chrome\\Application\\chrome.exe";
  EXPECT_EQ(tarayiciBul(), "");
  const std::string yerelChrome = koy("yerel", chrome);
  EXPECT_EQ(tarayiciBul(), yerelChrome);
  const std::string x86Chrome = koy("x86", chrome);
  EXPECT_EQ(tarayiciBul(), x86Chrome);
  const std::string pfChrome = koy("pf", chrome);
  EXPECT_EQ(tarayiciBul(), pfChrome);
  const std::string pfEdge = koy("pf", edge);
  EXPECT_EQ(tarayiciBul(), pfEdge);
  const std::string x86Edge = koy("x86", edge);
  EXPECT_EQ(tarayiciBul(), x86Edge);
  // An unset or empty variable is skipped.
  GeciciOrtam bos("ProgramFiles(x86)", std::string());
  EXPECT_EQ(tarayiciBul(), pfEdge);
}

TEST_F(WindowsTarayici, StartsTheBrowserWithItsArgumentsAndStatus) {
  const std::string program = koy("pf", "Google\\Chrome\\Application\\chrome.exe", true);
  const std::string kayit = yol(kok("yerel"), "satir.txt");
  GeciciOrtam k("VORLEK_TEST_KAYIT", kayit);
  PencereAyar a;
  a.Adres = "http://127.0.0.1:9/?a=1&b=\"x y\"";
  a.Profil = "uygulama";
  a.Kiosk = true;

  // A crashed browser's code (0xC0000005) is shown as Windows gives it, unsigned.
  const std::pair<const char*, const char*> durumlar[] = {
      {"0", ""},
      {"3", "Tarayıcı penceresi açılamadı (çıkış kodu 3)"},
      {"3221225477", "Tarayıcı penceresi açılamadı (çıkış kodu 3221225477)"}};
  for (const auto& [kod, metin] : durumlar) {
    GeciciOrtam c("VORLEK_TEST_CIKIS", std::string(kod));
    dosyaSil(kayit);
    Hata h = tarayiciPenceresi(a);
    EXPECT_EQ(h.metin(), metin) << kod;
    EXPECT_EQ(static_cast<bool>(h), *metin != '\0');
    std::string satir;
    ASSERT_TRUE(dosyaOku(kayit, satir));
    // The browser splits the command line back into exactly the launcher's arguments.
    std::vector<std::string> beklenen = {program};
    for (const std::string& x :
         tarayiciArgumanlari(a.Adres, yol(veriKlasoru_, "pencere-uygulama"), urun().Klasor, true)) {
      beklenen.push_back(x);
    }
    EXPECT_EQ(ayir(satir), beklenen) << satir;
  }
}

// A browser that finds its profile in use hands the page over and ends with 0 at once: the
// window lasts while the running browser keeps the profile's lock file open (here this test
// holds it as the browser does), and ends when it lets go.
TEST_F(WindowsTarayici, AHandedOverPageLastsWhileABrowserHoldsTheProfile) {
  koy("pf", "Google\\Chrome\\Application\\chrome.exe", true);
  GeciciOrtam k("VORLEK_TEST_KAYIT", yol(kok("yerel"), "satir.txt"));
  GeciciOrtam c("VORLEK_TEST_CIKIS", std::string("0"));
  const std::string profil = yol(veriKlasoru_, "pencere-uygulama");
  ASSERT_FALSE(klasorOlustur(profil));
  HANDLE kilit =
      CreateFileW(genis(yol(profil, "lockfile")).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(kilit, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(tarayiciProfiliKullanimda(profil));
  PencereAyar a;
  a.Adres = "http://127.0.0.1:9/";
  a.Profil = "uygulama";
  auto sonuc = std::async(std::launch::async, [a] { return tarayiciPenceresi(a); });
  EXPECT_EQ(sonuc.wait_for(std::chrono::seconds(3)), std::future_status::timeout);
  CloseHandle(kilit);
  ASSERT_EQ(sonuc.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(sonuc.get());
  // A lock file left behind by a browser that died holds nothing.
  ASSERT_FALSE(dosyaYaz(yol(profil, "lockfile"), ""));
  EXPECT_FALSE(tarayiciProfiliKullanimda(profil));
  EXPECT_FALSE(tarayiciProfiliKullanimda(yol(veriKlasoru_, "pencere-yok")));
}

TEST_F(WindowsTarayici, CloseEndsTheBrowserAsSuccess) {
  koy("x86", "Microsoft\\Edge\\Application\\msedge.exe", true);
  const std::string kayit = yol(kok("yerel"), "satir.txt");
  GeciciOrtam k("VORLEK_TEST_KAYIT", kayit);
  GeciciOrtam c("VORLEK_TEST_CIKIS", std::string("bekle"));
  PencereAyar a;
  a.Adres = "http://127.0.0.1:9/";
  a.Profil = "sihirbaz";
  auto sonuc = std::async(std::launch::async, [a] { return tarayiciPenceresi(a); });
  for (int i = 0; i < 300 && !dosyaVar(kayit); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(dosyaVar(kayit));
  pencereKapat();
  ASSERT_EQ(sonuc.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_FALSE(sonuc.get());
}

}  // namespace
