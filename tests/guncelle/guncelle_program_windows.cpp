// The whole Windows edition under Wine: its service screen checks a fake maker's service on
// loopback, downloads and verifies the installer stand-in, starts it with "/S" "/GUNCELLEME",
// and the launcher ends by itself. This test program also stands in for the browser of the
// screen's window: started with "--app=..." it records its command line and stays open until
// it is ended (at most a minute).
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "platform/metin_windows.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"
#include "sahte_servis.hpp"
#include "test_ortak.hpp"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const bool tarayiciKipi = [] {
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &n);
  bool tarayici = false;
  for (int i = 1; argv && i < n; ++i) tarayici = tarayici || wcsncmp(argv[i], L"--app=", 6) == 0;
  if (argv) LocalFree(argv);
  if (!tarayici) return false;
  if (auto kayit = ortamDegiskeni("VORLEK_TEST_TARAYICI")) {
    (void)dosyaYaz(*kayit + ".tmp", dar(GetCommandLineW()));
    (void)yenidenAdlandir(*kayit + ".tmp", *kayit);
  }
  // A browser that hands the page to one already running ends at once.
  if (ortamDegiskeni("VORLEK_TEST_TARAYICI_BEKLE").value_or("") == "1") Sleep(60000);
  ExitProcess(0);
  return true;
}();

std::string oku(const std::string& yol) {
  std::string s;
  dosyaOku(yol, s);
  return s;
}

std::string gunlukler(const std::string& veri) {
  std::string hepsi;
  std::error_code ec;
  for (const auto& g : std::filesystem::directory_iterator(fsYol(yol(veri, "gunluk")), ec)) {
    hepsi += oku(yolMetni(g.path()));
  }
  return hepsi;
}

HttpYanit gonder(const std::string& yontem, const std::string& adres, const std::string& jeton) {
  HttpIstek i;
  i.Yontem = yontem;
  i.Adres = adres;
  i.Sinir = 60s;
  if (yontem == "POST") {
    i.Govde = "{}";
    i.Basliklar = {{"Content-Type", "application/json"}, {"X-Jeton", jeton}};
  }
  HttpYanit y;
  (void)httpGonder(i, y);
  return y;
}

}  // namespace

class GuncellemeWindows : public ::testing::TestWithParam<bool> {};

// With a browser window that stays open until it is closed (the parameter true), and with one
// that handed the page on at once, after which the screen serves on without a window.
TEST_P(GuncellemeWindows, TheServiceScreenStartsTheVerifiedInstallerAndTheLauncherEnds) {
  const bool pencereKalir = GetParam();
  ASSERT_FALSE(tarayiciKipi);
  GeciciKlasor kok;
  const std::string veri = yol(kok.yol(), "veri"), yerel = yol(kok.yol(), "yerel");
  const std::string bos = yol(kok.yol(), "bos");
  for (const auto& k : {veri, yerel, bos}) ASSERT_FALSE(klasorOlustur(k));
  const std::string tarayici = yol(yerel, "Google\\Chrome\\Application\\chrome.exe");
  {
    wchar_t ben[MAX_PATH];
    GetModuleFileNameW(nullptr, ben, MAX_PATH);
    std::filesystem::create_directories(fsYol(tarayici).parent_path());
    std::filesystem::copy_file(ben, fsYol(tarayici));
  }
  std::string kurucu;
  ASSERT_TRUE(dosyaOku(yerelYol(VORLEK_KURUCU), kurucu));
  const std::string ozet = sha256Hex(kurucu);
  SahteServis servis;
  servis.surumVar("3.3.0", ozet);
  servis.kurucu(kurucu);

  const std::string tarayiciKaydi = yol(kok.yol(), "tarayici.txt");
  const std::string kurucuKaydi = yol(kok.yol(), "kurucu.txt");
  Komut k = gizliKomut(urunProgrami("orbeno"), {"--servis"});
  k.EkOrtam = {"VORLEK_VERI=" + veri,
               "VORLEK_SUNUCU=" + servis.adres(),
               "LOCALAPPDATA=" + yerel,
               "ProgramFiles=" + bos,
               "ProgramFiles(x86)=" + bos,
               "VORLEK_TEST_TARAYICI=" + tarayiciKaydi,
               "VORLEK_TEST_KAYIT=" + kurucuKaydi,
               std::string("VORLEK_TEST_TARAYICI_BEKLE=") + (pencereKalir ? "1" : "0")};
  std::shared_ptr<Surec> surec;
  ASSERT_FALSE(surecBaslat(k, surec));
  struct Bitir {
    std::shared_ptr<Surec>& s;
    ~Bitir() {
      if (s && !s->bitti()) s->sonlandir();
    }
  } bitir{surec};

  ASSERT_TRUE(bekle([&] { return dosyaVar(tarayiciKaydi); }, 60s)) << gunlukler(veri);
  const auto acildi = std::chrono::steady_clock::now();
  std::smatch m;
  const std::string satir = oku(tarayiciKaydi);
  ASSERT_TRUE(std::regex_search(satir, m, std::regex(R"(--app=(http://127\.0\.0\.1:\d+/)servis)")))
      << satir;
  const std::string taban = m[1];
  const HttpYanit sayfa = gonder("GET", taban + "servis", "");
  ASSERT_TRUE(std::regex_search(sayfa.Govde, m, std::regex(R"re(const JETON = "([A-Za-z0-9_-]{24})";)re")));
  const std::string jeton = m[1];

  EXPECT_EQ(json::parse(gonder("POST", taban + "guncelle-denetle", jeton).Govde),
            json({{"ok", true}, {"guncelleme", {{"var", true}, {"surum", "3.3.0"}, {"sha256", ozet}}}}));
  // A browser window that is closed within 8 s of its opening counts as one that handed the
  // page on; a user takes longer to read the notes and press the button.
  if (pencereKalir) std::this_thread::sleep_until(acildi + 9s);
  EXPECT_EQ(json::parse(gonder("POST", taban + "guncelle-uygula", jeton).Govde),
            json({{"ok", true}, {"mesaj", "Güncelleme kuruluyor; program yeniden açılacak."}}));
  EXPECT_TRUE(bekle([&] { return oku(kurucuKaydi) == "/S\n/GUNCELLEME\n--\n"; }, 30s))
      << oku(kurucuKaydi);
  EXPECT_TRUE(dosyaVar(yol(veri, "guncelleme-3.3.0.exe")));
  EXPECT_NE(gunlukler(veri).find("güncelleme indirildi 3.3.0 " + ozet), std::string::npos)
      << gunlukler(veri);
  // The launcher ends by itself once its window is closed by the quit request.
  ASSERT_TRUE(bekle([&] { return surec->bitti(); }, 30s));
  EXPECT_EQ(surec->bekle(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tarayici, GuncellemeWindows, ::testing::Bool());
