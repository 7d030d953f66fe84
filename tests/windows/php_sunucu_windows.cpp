// Windows edition under Wine: the server controller and the command channel with a stand-in
// for php.exe that serves the port it is given and reports what it was given.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "cekirdek/ortam.hpp"
#include "cekirdek/php_kurulum.hpp"
#include "cekirdek/php_sunucu.hpp"
#include "platform/platform.hpp"
#include "sunucu_ortak.hpp"
#include "test_ortak.hpp"

namespace {

using namespace std::chrono_literals;

class WindowsSunucu : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    VeriKlasoruTesti::SetUp();
    const std::string php = yol(veriKlasoru(), "php", "php.exe");
    ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "php")));
    std::error_code ec;
    std::filesystem::copy_file(fsYol(yerelYol(VORLEK_PHP_YERINE)), fsYol(php), ec);
    ASSERT_FALSE(ec) << ec.message();
    uygulama_ = yol(programKlasoru(), "app");
    ASSERT_FALSE(klasorOlustur(yol(uygulama_, "cli")));
    // The two scripts of the application's contract, which the stand-in does not read.
    ASSERT_FALSE(dosyaYaz(yol(uygulama_, "tulvik-router.php"), "<?php\n"));
    ASSERT_FALSE(dosyaYaz(yol(uygulama_, "cli", "masaustu.php"), "<?php\n"));
    Durum d;
    d.Port = bosPort();
    ASSERT_FALSE(durumYaz(d));
  }
  void TearDown() override { sunucu().durdur(); }
  std::string uygulama_;
};

}  // namespace

TEST_F(WindowsSunucu, StartsKilledFromOutsideComesBackAndInheritedNamesLose) {
  // Windows compares names without regard to case: the launcher's value must win.
  GeciciOrtam miras("tulvik_urun", std::string("yanlis"));
  olenSunucuAyniPortaDoner([](long long pid) {
    HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    ASSERT_NE(p, nullptr);
    TerminateProcess(p, 9);
    CloseHandle(p);
  });
  std::string adres = "http://127.0.0.1:" + std::to_string(sunucu().port()) + "/";
  nlohmann::json j = getJson(adres);
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(std::filesystem::path(j["cwd"].get<std::string>()), fsYol(uygulama_));
}

TEST_F(WindowsSunucu, PortTakenByAnotherProgramFailsEveryRestart) {
  alinanPortHerYenidenBaslatmadaBasarisiz();
}

TEST_F(WindowsSunucu, CommandChannel) {
  GeciciOrtam miras("Tulvik_Urun", std::string("yanlis"));
  nlohmann::json y = sunucu().cli("yanki", {{"hedef", "C:\\yedek ğ.zip"}, {"a", 1}});
  ASSERT_EQ(y["ok"], true) << y.dump();
  EXPECT_EQ(y["girdi"], "{\"a\":1,\"hedef\":\"C:\\\\yedek ğ.zip\"}");
  EXPECT_EQ(y["urun"], nlohmann::json::array({"TULVIK_URUN=orbeno"}));
  const nlohmann::json arg = y["argv"];
  ASSERT_EQ(arg.size(), 8u);
  EXPECT_EQ(arg[5], "error_log=" + iniMetni(yol(depoKlasoru(), "logs", "php-hata.log")));
  EXPECT_EQ(arg[6], yol(uygulama_, "cli", "masaustu.php"));
  EXPECT_EQ(arg[7], "yanki");
  EXPECT_EQ(sunucu().cli("cikis", nlohmann::json::object()),
            nlohmann::json({{"ok", false}, {"mesaj", "İşlem başarısız: exit status 3"}}));
  // A script that ends before it reads a request larger than a pipe holds.
  EXPECT_EQ(sunucu().cli("okumadan", {{"veri", std::string(1 << 20, 'x')}}),
            nlohmann::json({{"ok", false}, {"mesaj", "İşlem başarısız: exit status 4"}}));
}

// The child side of the test below: starts the server and waits to be ended.
TEST_F(WindowsSunucu, CocukSureci) {
  const auto dosya = ortamDegiskeni("VORLEK_COCUK_PID_DOSYASI");
  if (!dosya) GTEST_SKIP() << "only as the child of LauncherKilledTakesPhpWithIt";
  std::string adres;
  ASSERT_FALSE(sunucu().baslat(false, adres));
  // The parent removes this test's folders once it has ended the child.
  ASSERT_FALSE(dosyaYaz(*dosya, std::to_string(sunucu().surecKimligi()) + "\n" + veri_.yol() +
                                    "\n" + program_.yol() + "\n"));
  std::this_thread::sleep_for(60s);
}

TEST_F(WindowsSunucu, LauncherKilledTakesPhpWithIt) {
  wchar_t kendi[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, kendi, MAX_PATH), 0u);
  const std::string dosya = yol(veriKlasoru(), "php.pid");
  Komut k = gizliKomut(yolMetni(std::filesystem::path(kendi)),
                       {"--gtest_filter=WindowsSunucu.CocukSureci"});
  k.EkOrtam = {"VORLEK_COCUK_PID_DOSYASI=" + dosya};
  std::shared_ptr<Surec> cocuk;
  ASSERT_FALSE(surecBaslat(k, cocuk));
  std::string pid;
  ASSERT_TRUE(
      bekle([&] { return dosyaOku(dosya, pid) && pid.size() > 2 && pid.back() == '\n'; }, 30s));
  HANDLE php = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(pid)));
  ASSERT_NE(php, nullptr);
  EXPECT_EQ(WaitForSingleObject(php, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  cocuk->sonlandir();  // TerminateProcess: no clean-up code of the launcher runs
  cocuk->bekle();
  EXPECT_EQ(WaitForSingleObject(php, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(php);
  cocukKlasorleriniSil(pid);
}

TEST_F(WindowsSunucu, TheErrorLogOptionArrivesQuotedForPhpsIniParser) {
  // A data folder whose name PHP's INI parser would cut at ' or refuse at (.
  const std::string veri = yol(veriKlasoru(), "O'Brien (Muhasebe) !~&^ x");
  ASSERT_FALSE(klasorOlustur(veri));
  ASSERT_FALSE(klasorOlustur(yol(veri, "php")));
  std::error_code ec;
  std::filesystem::copy_file(fsYol(yerelYol(VORLEK_PHP_YERINE)), fsYol(yol(veri, "php", "php.exe")),
                             ec);
  ASSERT_FALSE(ec) << ec.message();
  klasorleriAyarla(programKlasoru(), veri);
  const std::string gunluk = yol(depoKlasoru(), "logs", "php-hata.log");
  std::string beklenen = "error_log=\"";
  for (char c : gunluk) beklenen += c == '\\' ? std::string("\\\\") : std::string(1, c);
  beklenen += "\"";
  nlohmann::json y = sunucu().cli("yanki", nlohmann::json::object());
  ASSERT_EQ(y["ok"], true) << y.dump();
  ASSERT_GE(y["argv"].size(), 6u);
  EXPECT_EQ(y["argv"][5], beklenen);
}

TEST_F(WindowsSunucu, AServerStuckInTheApplicationIsRestarted) {
  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
  yanitVermeyenSunucuYenidenBaslar([](long long) {
    // The request that makes the stand-in stop answering gets no answer itself.
    std::thread([port = sunucu().port()] {
      HttpIstek i;
      i.Adres = "http://127.0.0.1:" + std::to_string(port) + "/dur";
      i.Sinir = std::chrono::seconds(1);
      HttpYanit y;
      (void)httpGonder(i, y);
    }).join();
  });
}

TEST_F(WindowsSunucu, ASlowButAnsweringServerIsLeftRunning) {
  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
  yavasAmaYanitVerenSunucuyaDokunulmaz();
}
