// The server controller and the command channel with Debian's php-cli.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cekirdek/ortam.hpp"
#include "cekirdek/php_kurulum.hpp"
#include "cekirdek/php_sunucu.hpp"
#include "cekirdek/php_yolu.hpp"
#include "cekirdek/urun.hpp"
#include "platform/platform.hpp"
#include "sunucu_ortak.hpp"
#include "test_ortak.hpp"

namespace {

using namespace std::chrono_literals;

bool surecYasiyor(long long pid) {
  if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string satir;
  std::getline(stat, satir);
  const size_t p = satir.rfind(')');
  return p == std::string::npos || p + 2 >= satir.size() || satir[p + 2] != 'Z';
}

// Returns the children of `pid` (of all its threads): the workers of PHP's server.
std::vector<long long> cocuklari(long long pid) {
  std::vector<long long> sonuc;
  std::error_code ec;
  for (const auto& g :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream f(g.path() / "children");
    long long c;
    while (f >> c) sonuc.push_back(c);
  }
  return sonuc;
}

// Returns whether any of `pidler` still runs.
bool biriYasiyor(const std::vector<long long>& pidler) {
  for (long long p : pidler) {
    if (surecYasiyor(p)) return true;
  }
  return false;
}

// Returns the guard of the server's group among the children of `pid`: the child that runs
// the same program as `pid`, 0 when there is none.
long long bekcisi(long long pid) {
  std::error_code ec;
  const auto kendi = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  for (long long c : cocuklari(pid)) {
    if (surecYasiyor(c) &&
        std::filesystem::read_symlink("/proc/" + std::to_string(c) + "/exe", ec) == kendi) {
      return c;
    }
  }
  return 0;
}

// Sets the company `firma` up in the sample application through its command script, with the
// manager's address `eposta` and the password "gizli-parola-1".
nlohmann::json ornekFirmaKur(const std::string& firma, const std::string& eposta) {
  return sunucu().cli("kur", {{"kip", "masaustu"},
                              {"urun", "orbeno"},
                              {"firma", firma},
                              {"ad", "Ayşe Yılmaz"},
                              {"eposta", eposta},
                              {"parola", "gizli-parola-1"},
                              {"telefon", "0212 555 12 34"}});
}

class SunucuTesti : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    VeriKlasoruTesti::SetUp();
    uygulama_ =
        std::make_unique<GeciciOrtam>("VORLEK_UYGULAMA", std::string(VORLEK_SAHTE_UYGULAMA));
  }
  void TearDown() override { sunucu().durdur(); }
  // Saves a free port so that the test does not depend on the product's preset one.
  void portAyarla() {
    Durum d;
    d.Port = bosPort();
    ASSERT_FALSE(durumYaz(d));
  }
  void portTutuluncaBaskaPortaGecer(bool dinler);
  void baslaticiOldurulur(bool bekciOnce);
  std::unique_ptr<GeciciOrtam> uygulama_;
};

}  // namespace

// A first start whose port another program takes (outside the server's process group, bound
// and, with `dinler`, listening and answering) an instant before PHP binds it: PHP in the
// data folder whose first run has it taken and held.
void SunucuTesti::portTutuluncaBaskaPortaGecer(bool dinler) {
  portAyarla();
  const int ilk = durumOku().Port;
  const std::string php = programBul("php");
  ASSERT_FALSE(php.empty());
  const std::string sarici = yol(veriKlasoru(), "php", "php");
  const std::string tutucu = yol(veriKlasoru(), "tutucu.pid");
  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "php")));
  for (const std::string& f : {sarici + ".ilk", tutucu, tutucu + ".hazir"}) (void)dosyaSil(f);
  std::string betik = R"SH(#!/bin/sh
if [ ! -e "$0.ilk" ]; then
  : > "$0.ilk"
  setsid python3 -c 'import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", int(sys.argv[1])))
if sys.argv[3] == "1":
    s.listen()
open(sys.argv[2], "w").write("1")
time.sleep(20)' PORT "TUTUCU.hazir" DINLER &
  tutucu=$!
  echo $tutucu > "TUTUCU"
  # Python may take seconds to start on a busy machine: wait for the port to be held, as long
  # as the holder lives (a minute at most).
  for i in $(seq 1200); do
    [ -e "TUTUCU.hazir" ] && break
    kill -0 $tutucu 2>/dev/null || break
    sleep 0.05
  done
fi
exec PHP "$@"
)SH";
  for (const auto& [ad, deger] : {std::pair<std::string, std::string>{"PORT", std::to_string(ilk)},
                                  {"TUTUCU", tutucu},
                                  {"PHP", php},
                                  {"DINLER", dinler ? "1" : "0"}}) {
    for (size_t i; (i = betik.find(ad)) != std::string::npos;) betik.replace(i, ad.size(), deger);
  }
  ASSERT_FALSE(dosyaYaz(sarici, betik, 0700));
  ASSERT_FALSE(klasorOlustur(fsYol(gunlukDosyasi()).parent_path().string()));
  std::string adres;
  const Hata h = sunucu().baslat(false, adres);
  std::string pid;
  if (dosyaOku(tutucu, pid)) ::kill(static_cast<pid_t>(std::stoll(pid)), SIGKILL);
  ASSERT_FALSE(h) << h.metin();
  const int yeni = durumOku().Port;
  std::string gunlukMetni;
  ASSERT_TRUE(dosyaOku(gunlukDosyasi(), gunlukMetni));
  EXPECT_NE(yeni, ilk) << gunlukMetni;
  EXPECT_EQ(adres, "http://127.0.0.1:" + std::to_string(yeni) + "/");
  EXPECT_TRUE(getJson(adres + "deneme").is_object());
  EXPECT_NE(
      gunlukMetni.find("yerel sunucu port " + std::to_string(ilk) + " kullanımda olduğundan port " +
                       std::to_string(yeni) + " ile başlatılıyor"),
      std::string::npos)
      << gunlukMetni;
}

TEST_F(SunucuTesti, FirstStartOfOrbenoServesOnItsPresetPort) {
  if (!portDinlenebilir(47811)) GTEST_SKIP() << "47811 is taken on this machine";
  std::string adres;
  Hata h = sunucu().baslat(false, adres);
  ASSERT_FALSE(h) << h.metin();
  EXPECT_EQ(adres, "http://127.0.0.1:47811/");
  EXPECT_TRUE(sunucu().calisiyor());
  const nlohmann::json j = getJson(adres + "deneme?x=1");
  ASSERT_TRUE(j.is_object()) << j.dump();
  EXPECT_EQ(j["yol"], "/deneme?x=1");
}

TEST_F(SunucuTesti, KilledServerComesBackOnTheSamePortWithTheLaunchersEnvironment) {
  portAyarla();
  GeciciOrtam miras("TULVIK_URUN", std::string("yanlis"));
  olenSunucuAyniPortaDoner(
      [](long long pid) { ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0); });

  // durdur ends it at once and leaves nothing running, its workers neither.
  const long long son = sunucu().surecKimligi();
  sunucu().durdur();
  EXPECT_FALSE(sunucu().calisiyor());
  EXPECT_TRUE(bekle([&] { return !surecYasiyor(son); }));
}

TEST_F(SunucuTesti, APortTakenJustBeforePhpBindsItGivesTheFirstStartAFreeOne) {
  for (const bool dinler : {false, true}) {
    SCOPED_TRACE(dinler ? "the other program listens and answers" : "the other program binds it");
    portTutuluncaBaskaPortaGecer(dinler);
    sunucu().durdur();
  }
}

TEST_F(SunucuTesti, ThePortsListenerIsTheProcessThatHoldsIt) {
  portAyarla();
  std::string adres;
  ASSERT_FALSE(sunucu().baslat(false, adres));
  const int port = durumOku().Port;
  EXPECT_TRUE(portunDinleyicisi(port, sunucu().surecKimligi()));
  EXPECT_FALSE(portunDinleyicisi(port, static_cast<long long>(::getpid())));
  // Nobody listens: nothing says that another program holds it.
  EXPECT_TRUE(portunDinleyicisi(bosPort(), static_cast<long long>(::getpid())));
}
TEST_F(SunucuTesti, AKillOfTheServersHeadTakesItsWorkersAlong) {
  portAyarla();
  std::string adres;
  ASSERT_FALSE(sunucu().baslat(false, adres));
  const long long bas = sunucu().surecKimligi();
  // The workers of PHP's server are the ones that answer, and they outlive a forced end of the
  // process that forked them unless the launcher ends them too.
  ASSERT_TRUE(bekle([&] { return getJson(adres).is_object(); }));
  const std::vector<long long> isciler = cocuklari(bas);
  ASSERT_FALSE(isciler.empty());
  ASSERT_EQ(::kill(static_cast<pid_t>(bas), SIGKILL), 0);
  EXPECT_TRUE(bekle([&] { return !biriYasiyor(isciler); }));
  EXPECT_FALSE(sunucu().calisiyor());
  // durdur, too, ends them all.
  ASSERT_FALSE(sunucu().baslat(true, adres));
  const long long yeni = sunucu().surecKimligi();
  ASSERT_TRUE(bekle([&] { return !cocuklari(yeni).empty(); }));
  const std::vector<long long> yeniIsciler = cocuklari(yeni);
  sunucu().durdur();
  EXPECT_TRUE(bekle([&] { return !biriYasiyor(yeniIsciler) && !surecYasiyor(yeni); }));
}

TEST_F(SunucuTesti, TheGuardOfTheServersGroupHoldsNoneOfTheLaunchersFiles) {
  portAyarla();
  // A lock that the launcher holds, as its single-instance lock, when the server starts.
  const std::string kilit = yol(veriKlasoru(), "deneme.lock");
  int fd = ::open(kilit.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  std::string adres;
  ASSERT_FALSE(sunucu().baslat(false, adres));
  // The guard is the launcher's child that runs the launcher's own program.
  const std::string kendi = std::filesystem::read_symlink("/proc/self/exe");
  long long bekci = 0;
  for (long long c : cocuklari(::getpid())) {
    std::error_code ec;
    if (std::filesystem::read_symlink("/proc/" + std::to_string(c) + "/exe", ec) == kendi) {
      bekci = c;
    }
  }
  ASSERT_NE(bekci, 0);
  std::vector<std::string> acik;
  for (const auto& g :
       std::filesystem::directory_iterator("/proc/" + std::to_string(bekci) + "/fd")) {
    acik.push_back(g.path().filename().string());
  }
  EXPECT_EQ(acik, std::vector<std::string>{"0"});
  // Once the launcher lets its lock go, a next start takes it: the guard does not hold it.
  ::close(fd);
  fd = ::open(kilit.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

TEST_F(SunucuTesti, ARequestThatWaitsForAnotherIsAnsweredWhileThatOneIsServed) {
  portAyarla();
  std::string adres;
  ASSERT_FALSE(sunucu().baslat(false, adres));
  // "/bekle" waits (at most 5 s) until "/birak" has been served: one process serving one
  // request after the other would make it give up first.
  nlohmann::json bekleyen;
  std::thread a([&] { bekleyen = getJson(adres + "bekle"); });
  std::this_thread::sleep_for(200ms);
  const nlohmann::json birakan = getJson(adres + "birak");
  a.join();
  ASSERT_TRUE(birakan.is_object() && bekleyen.is_object()) << birakan << bekleyen;
  EXPECT_EQ(birakan["yol"], "/birak");
  EXPECT_EQ(bekleyen["gordu"], true) << bekleyen.dump();
  EXPECT_EQ(yanitlayan(bekleyen), sunucu().surecKimligi());
}

TEST_F(SunucuTesti, PortTakenByAnotherProgramFailsEveryRestart) {
  portAyarla();
  alinanPortHerYenidenBaslatmadaBasarisiz();
}

TEST_F(SunucuTesti, WithoutPhpNothingStarts) {
  GeciciOrtam yol("PATH", std::string("/vorlek-olmayan-klasor"));
  std::string adres;
  Hata h = sunucu().baslat(false, adres);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin(), "PHP hazır değil");
  EXPECT_EQ(sunucu().cli("yanki", nlohmann::json::object()),
            nlohmann::json({{"ok", false}, {"mesaj", "PHP hazır değil."}}));
}

TEST_F(SunucuTesti, CommandRepliesAreTheLastLineOfTheOutput) {
  const nlohmann::json basarisiz = {{"ok", false}, {"mesaj", "İşlem başarısız"}};
  const std::pair<const char*, nlohmann::json> durumlar[] = {
      {"uyari", {{"ok", true}, {"mesaj", "tamam"}}},
      {"bosluk", {{"ok", true}, {"a", 1}}},
      {"null", basarisiz},
      {"dizi", basarisiz},
      {"cikis", {{"ok", false}, {"mesaj", "İşlem başarısız: exit status 3"}}},
      {"cikis-json", {{"ok", false}, {"mesaj", "uygulamanın sözü"}}},
  };
  for (const auto& [komut, beklenen] : durumlar) {
    EXPECT_EQ(sunucu().cli(komut, nlohmann::json::object()), beklenen) << komut;
  }
}

TEST_F(SunucuTesti, AScriptThatEndsBeforeReadingALargeRequestFailsTheCommandOnly) {
  // 1 MiB, as large as the setup screen lets a request be: far more than a pipe holds.
  const nlohmann::json istek = {{"veri", std::string(1 << 20, 'x')}};
  EXPECT_EQ(sunucu().cli("okumadan", istek),
            nlohmann::json({{"ok", false}, {"mesaj", "İşlem başarısız: exit status 4"}}));
  // The launcher lives on and the channel still works.
  EXPECT_EQ(sunucu().cli("uyari", nlohmann::json::object())["ok"], true);
}

TEST_F(SunucuTesti, CommandsGetCompactSortedInputEnvironmentAndOptions) {
  GeciciOrtam miras("TULVIK_URUN", std::string("yanlis"));
  const nlohmann::json y = sunucu().cli("yanki", {{"hedef", "/tmp/ğ x.zip"}, {"a", 1}});
  ASSERT_EQ(y["ok"], true) << y.dump();
  EXPECT_EQ(y["girdi"], "{\"a\":1,\"hedef\":\"/tmp/ğ x.zip\"}");
  EXPECT_EQ(y["argv"].back(), "yanki");
  EXPECT_EQ(y["cwd"], VORLEK_SAHTE_UYGULAMA);
  EXPECT_EQ(y["urun"], "orbeno");
  EXPECT_EQ(y["config"], configDosyasi());
  EXPECT_EQ(y["depo"], depoKlasoru());
  EXPECT_EQ(y["donanim"], donanimKimligi());
  EXPECT_EQ(y["surum"], SURUM);
  EXPECT_EQ(y["display_errors"], "0");
  EXPECT_EQ(y["error_log"], yol(depoKlasoru(), "logs", "php-hata.log"));

  // A request with text that is not UTF-8 still goes out, the bad byte replaced.
  const nlohmann::json bozuk = sunucu().cli("yanki", {{"ad", std::string("a\xff")}});
  ASSERT_EQ(bozuk["ok"], true) << bozuk.dump();
  EXPECT_EQ(bozuk["girdi"], "{\"ad\":\"a\xef\xbf\xbd\"}");
}

TEST_F(SunucuTesti, SampleApplicationSetsUpBacksUpAndChecks) {
  GeciciOrtam gercek("VORLEK_UYGULAMA", kaynakKlasoru() + "/app");
  nlohmann::json kur = ornekFirmaKur("Deneme Ticaret", "ayse@deneme.com.tr");
  ASSERT_EQ(kur["ok"], true) << kur.dump();
  EXPECT_TRUE(dosyaVar(configDosyasi()));

  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "yedekler")));
  const std::string hedef = yol(veriKlasoru(), "yedekler", "yedek-deneme.zip");
  nlohmann::json yedek = sunucu().cli("yedek", {{"hedef", hedef}});
  ASSERT_EQ(yedek["ok"], true) << yedek.dump();
  EXPECT_TRUE(dosyaVar(hedef));

  nlohmann::json denetim = sunucu().cli("vt-denetle", nlohmann::json::object());
  EXPECT_EQ(denetim["ok"], true) << denetim.dump();
  EXPECT_TRUE(denetim["mesaj"].is_string());

  // The set-up application is served by the server with the same environment.
  portAyarla();
  std::string adres;
  ASSERT_FALSE(sunucu().baslat(false, adres));
  HttpIstek istek;
  istek.Adres = adres;
  istek.Sinir = 10s;
  HttpYanit y;
  ASSERT_FALSE(httpGonder(istek, y));
  EXPECT_EQ(y.Durum, 200) << y.Govde.substr(0, 400);
}

// The child side of the test below: starts the server and waits to be killed.
TEST_F(SunucuTesti, CocukSureci) {
  const auto dosya = ortamDegiskeni("VORLEK_COCUK_PID_DOSYASI");
  if (!dosya) GTEST_SKIP() << "only as the child of LauncherKilledTakesPhpWithIt";
  portAyarla();
  std::string adres;
  ASSERT_FALSE(sunucu().baslat(false, adres));
  // The parent removes this test's folders once it has ended the child.
  ASSERT_FALSE(dosyaYaz(*dosya, std::to_string(sunucu().surecKimligi()) + "\n" + veri_.yol() +
                                    "\n" + program_.yol() + "\n"));
  std::this_thread::sleep_for(60s);
}

// Starts a launcher (this program as CocukSureci) that runs the server, kills it with SIGKILL
// (first its guard, with `bekciOnce`) and checks that PHP, its workers and the port are free.
void SunucuTesti::baslaticiOldurulur(bool bekciOnce) {
  const std::string dosya = yol(veriKlasoru(), "php.pid");
  (void)dosyaSil(dosya);
  Komut k = gizliKomut("/proc/self/exe", {"--gtest_filter=SunucuTesti.CocukSureci"});
  char kendi[4096];
  const ssize_t n = ::readlink("/proc/self/exe", kendi, sizeof kendi - 1);
  ASSERT_GT(n, 0);
  k.Program.assign(kendi, static_cast<size_t>(n));
  k.EkOrtam = {"VORLEK_COCUK_PID_DOSYASI=" + dosya};
  std::shared_ptr<Surec> cocuk;
  ASSERT_FALSE(surecBaslat(k, cocuk));
  std::string pidMetni;
  ASSERT_TRUE(bekle(
      [&] { return dosyaOku(dosya, pidMetni) && pidMetni.size() > 2 && pidMetni.back() == '\n'; },
      20s));
  const long long php = std::stoll(pidMetni);
  EXPECT_TRUE(surecYasiyor(php));
  ASSERT_TRUE(bekle([&] { return !cocuklari(php).empty(); }));
  const std::vector<long long> isciler = cocuklari(php);
  // The child's data folder (the file's second line) holds the port it serves on.
  const size_t a = pidMetni.find('\n') + 1;
  std::string durum;
  ASSERT_TRUE(dosyaOku(yol(pidMetni.substr(a, pidMetni.find('\n', a) - a), "durum.json"), durum));
  const int port = nlohmann::json::parse(durum).value("port", 0);
  ASSERT_GT(port, 0);
  EXPECT_FALSE(portDinlenebilir(port));
  if (bekciOnce) {
    const long long bekci = bekcisi(cocuk->kimlik());
    ASSERT_NE(bekci, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(bekci), SIGKILL), 0);
    // The launcher puts a new guard in its place.
    EXPECT_TRUE(bekle([&] {
      const long long yeni = bekcisi(cocuk->kimlik());
      return yeni != 0 && yeni != bekci;
    }));
  }
  cocuk->sonlandir();  // SIGKILL: no clean-up code of the launcher runs
  cocuk->bekle();
  EXPECT_TRUE(bekle([&] { return !surecYasiyor(php); }));
  EXPECT_TRUE(bekle([&] { return !biriYasiyor(isciler); }));  // its workers went with it
  // Nothing keeps the port: the next start of the product finds it free.
  EXPECT_TRUE(bekle([&] { return portDinlenebilir(port); }));
  cocukKlasorleriniSil(pidMetni);
}

TEST_F(SunucuTesti, LauncherKilledTakesPhpWithIt) { baslaticiOldurulur(false); }

TEST_F(SunucuTesti, AKilledGuardIsReplacedSoTheLaunchersKillStillFreesThePort) {
  baslaticiOldurulur(true);
}

TEST_F(SunucuTesti, ErrorLogPathsReachPhpWholeWhateverTheyHold) {
  // Debian's php quotes a value that starts with "/" by itself, so data folders named like
  // Windows paths show what a bare value would lose: everything after ' or (, or one of two
  // leading backslashes. Only the option is read here; the folders need not exist.
  const std::string klasorler[] = {
      "C:\\Users\\O'Brien\\AppData\\Local\\Vorlek\\ORBENO",
      "C:\\Users\\Ali (Muhasebe)\\AppData\\Local\\Vorlek\\ORBENO",
      "\\\\srv\\share\\Vorlek\\ORBENO",
      "C:\\Kasa !~&^ 1\\Vorlek",
      "D:\\a$b\\${HOME}\\\"q\"",
  };
  for (const std::string& veri : klasorler) {
    klasorleriAyarla(program_.yol(), veri);
    std::vector<std::string> arg = {"-n"};
    for (const std::string& a : Sunucu::phpArg()) arg.push_back(a);
    arg.push_back("-r");
    arg.push_back("echo ini_get('error_log');");
    const KomutSonucu s = komutCalistir(gizliKomut("php", arg));
    ASSERT_FALSE(s.hata) << s.hata.metin();
    EXPECT_EQ(s.Durum, 0) << veri;
    EXPECT_EQ(s.Cikti, yol(depoKlasoru(), "logs", "php-hata.log"));
  }

  // A real data folder whose name holds them: the command script sees its log where it is.
  const std::string veri = yol(veri_.yol(), "O'Brien (Muhasebe) !~&^ x");
  ASSERT_FALSE(klasorOlustur(veri));
  klasorleriAyarla(program_.yol(), veri);
  const nlohmann::json j = sunucu().cli("yanki", nlohmann::json::object());
  ASSERT_EQ(j["ok"], true) << j.dump();
  EXPECT_EQ(j["error_log"], yol(depoKlasoru(), "logs", "php-hata.log"));
}

TEST_F(SunucuTesti, AStoppedServerThatStillTakesConnectionsIsRestarted) {
  portAyarla();
  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
  long long durdurulan = 0;
  yanitVermeyenSunucuYenidenBaslar([&](long long pid) {
    durdurulan = pid;
    // The whole server is stuck, its workers too.
    ASSERT_EQ(::kill(-static_cast<pid_t>(pid), SIGSTOP), 0);
  });
  // The stopped process was ended, not left behind.
  EXPECT_TRUE(bekle([&] { return !surecYasiyor(durdurulan); }));
}

TEST_F(SunucuTesti, ASlowButAnsweringServerIsLeftRunning) {
  portAyarla();
  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
  yavasAmaYanitVerenSunucuyaDokunulmaz();
}

// The settings that the Windows edition writes into its php.ini reach the distribution's PHP
// on Linux: the server's and every command run's, whatever the machine's own php.ini says.
TEST_F(SunucuTesti, ServerAndCommandsRunWithTheSettingsOfTheLaunchersPhpIni) {
  portAyarla();
  std::string adres;
  ASSERT_FALSE(sunucu().baslat(false, adres));
  const nlohmann::json sunucuIni = getJson(adres)["ini"];
  const nlohmann::json komutIni = sunucu().cli("yanki", nlohmann::json::object())["ini"];
  ASSERT_TRUE(sunucuIni.is_object() && komutIni.is_object()) << sunucuIni << komutIni;
  for (const PhpAyari& a : phpAyarlari()) {
    SCOPED_TRACE(a.Ad);
    // How errors are shown and logged comes from phpArg() (the tests above).
    if (a.Ad == "display_errors" || a.Ad == "log_errors") continue;
    EXPECT_EQ(sunucuIni.value(a.Ad, ""), a.Deger);
    // A command run (an import, a backup) has no limit of PHP's own, as on Windows.
    EXPECT_EQ(komutIni.value(a.Ad, ""), a.Ad == "max_execution_time" ? "0" : a.Deger);
  }
}

// A sale's receipt carries the time of Turkey, not of the machine's zone: the till's clock,
// its daily receipt numbers and "today's" sales follow it.
TEST_F(SunucuTesti, AReceiptsTimeIsTurkeysWhateverTheMachinesZone) {
  GeciciOrtam tz("TZ", std::string("UTC"));
  GeciciOrtam gercek("VORLEK_UYGULAMA", kaynakKlasoru() + "/app");
  const nlohmann::json kur = ornekFirmaKur("Saat Ticaret", "ayse@saat.com.tr");
  ASSERT_EQ(kur["ok"], true) << kur.dump();
  portAyarla();
  std::string adres;
  ASSERT_FALSE(sunucu().baslat(false, adres));

  auto istek = [&](const std::string& yontem, const std::string& yolu, const nlohmann::json& govde,
                   const std::string& cerez, HttpYanit& y) {
    HttpIstek i;
    i.Yontem = yontem;
    i.Adres = adres + yolu;
    i.Sinir = 20s;
    if (!govde.is_null()) {
      i.Govde = govde.dump();
      i.Basliklar.push_back({"Content-Type", "application/json"});
    }
    if (!cerez.empty()) i.Basliklar.push_back({"Cookie", cerez});
    return httpGonder(i, y);
  };
  HttpYanit giris;
  ASSERT_FALSE(istek("POST", "api/giris",
                     {{"eposta", "ayse@saat.com.tr"}, {"parola", "gizli-parola-1"}}, "", giris));
  ASSERT_EQ(giris.Durum, 200) << giris.Govde;
  const std::string cerez =
      giris.baslik("Set-Cookie").substr(0, giris.baslik("Set-Cookie").find(';'));
  ASSERT_FALSE(cerez.empty());
  HttpYanit urunler;
  ASSERT_FALSE(istek("GET", "api/urunler", nullptr, cerez, urunler));
  const nlohmann::json liste = nlohmann::json::parse(urunler.Govde, nullptr, false);
  ASSERT_TRUE(liste.contains("urunler") && !liste["urunler"].empty()) << urunler.Govde;

  // Turkey's time before and after the sale, from the system's zone database.
  auto turkiyeSaati = [] {
    Komut k = gizliKomut("date", {"+%Y-%m-%d %H:%M:%S"});
    k.EkOrtam = {"TZ=Europe/Istanbul"};
    return bosluklariKirp(komutCalistir(k).Cikti);
  };
  const std::string once = turkiyeSaati();
  HttpYanit satis;
  ASSERT_FALSE(istek(
      "POST", "api/satis",
      {{"kalemler", {{{"urun", liste["urunler"][0]["id"]}, {"miktar", 1}}}}, {"odeme", "kart"}},
      cerez, satis));
  const std::string sonra = turkiyeSaati();
  ASSERT_EQ(satis.Durum, 201) << satis.Govde;
  const nlohmann::json fis = nlohmann::json::parse(satis.Govde, nullptr, false);
  const std::string tarih = fis.value("tarih", "");
  ASSERT_EQ(once.size(), 19u);
  EXPECT_LE(once, tarih) << "UTC here: " << komutCikti("date", {"+%Y-%m-%d %H:%M:%S"});
  EXPECT_GE(sonra, tarih);
  // The day's receipt number is Turkey's day.
  EXPECT_EQ(fis.value("fis_no", "").substr(0, 8),
            tarih.substr(0, 4) + tarih.substr(5, 2) + tarih.substr(8, 2));
}

// A command that hangs is ended at its limit, with a Turkish reply that says so and a log line.
TEST_F(SunucuTesti, AHangingCommandIsEndedAtItsLimit) {
  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
  const nlohmann::json y = sunucu().cli("takil", nlohmann::json::object(), 500ms);
  EXPECT_EQ(y["ok"], false);
  EXPECT_EQ(y.value("mesaj", ""),
            "İşlem süre sınırını aştı: uygulamanın \"takil\" komutu 500 milisaniye içinde bitmedi "
            "ve durduruldu.");
  // The script is gone when the reply comes (on a busy machine it may not have reached its
  // hang before the limit).
  std::string pid;
  if (dosyaOku(yol(depoKlasoru(), "takilan.pid"), pid)) EXPECT_FALSE(surecYasiyor(std::stoll(pid)));
  EXPECT_NE(gunlukMetni().find("uygulama komutu takil 500 milisaniye içinde bitmedi, durduruldu"),
            std::string::npos);
  // Each command has a limit that fits it.
  EXPECT_GE(Sunucu::cliSiniri("yedek"), 10min);
  EXPECT_LE(Sunucu::cliSiniri("vt-denetle"), 2min);
}

// An application folder that lacks a file of its contract names that file, on the screen (the
// reply, the start's error) and in the log.
TEST_F(SunucuTesti, AnApplicationFolderWithoutItsScriptsSaysWhichFileIsMissing) {
  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
  const std::string bos = yol(veriKlasoru(), "eksik-uygulama");
  ASSERT_FALSE(klasorOlustur(bos));
  GeciciOrtam eksik("VORLEK_UYGULAMA", bos);
  const nlohmann::json y = sunucu().cli("kur", nlohmann::json::object());
  EXPECT_EQ(y["ok"], false);
  const std::string komut = yol(bos, "cli", "masaustu.php");
  EXPECT_EQ(y.value("mesaj", ""),
            "Uygulama klasörü eksik: cli/masaustu.php bulunamadı (" + komut + ")");
  portAyarla();
  std::string adres;
  const Hata h = sunucu().baslat(false, adres);
  const std::string router = yol(bos, "tulvik-router.php");
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin(), "Uygulama klasörü eksik: tulvik-router.php bulunamadı (" + router + ")");
  const std::string g = gunlukMetni();
  EXPECT_NE(g.find("uygulama klasöründe cli/masaustu.php yok: " + komut), std::string::npos) << g;
  EXPECT_NE(g.find("uygulama klasöründe tulvik-router.php yok: " + router), std::string::npos) << g;
}

// PHP's server neither collects nor replaces a worker that died: the launcher notices, and the
// watchdog starts the server again at a quiet moment, at once when no worker is left.
TEST_F(SunucuTesti, KilledWorkersAreReplacedByARestartAtAQuietMoment) {
  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
  for (const bool hepsi : {false, true}) {
    SCOPED_TRACE(hepsi ? "every worker killed" : "one worker killed");
    portAyarla();
    std::string adres;
    ASSERT_FALSE(sunucu().baslat(false, adres));
    const long long bas = sunucu().surecKimligi();
    ASSERT_TRUE(bekle([&] { return cocuklari(bas).size() == 4 && getJson(adres).is_object(); }));
    EXPECT_FALSE(sunucu().iscileriEksik());
    const std::vector<long long> isciler = cocuklari(bas);
    for (std::size_t i = 0; i < (hepsi ? isciler.size() : 1); ++i) {
      ASSERT_EQ(::kill(static_cast<pid_t>(isciler[i]), SIGKILL), 0);
    }
    ASSERT_TRUE(bekle([&] { return !surecYasiyor(isciler[0]); }));
    // A request under way (a connection that has sent nothing yet) is not cut by a restart
    // while workers are left to serve it.
    const int baglanti = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(sunucu().port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(baglanti, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_TRUE(bekle([&] { return portaBaglantiVar(sunucu().port()); }));
    EXPECT_EQ(sunucu().iscileriEksik(), hepsi);
    ::close(baglanti);
    EXPECT_TRUE(bekle([&] { return sunucu().iscileriEksik(); }));

    UygulamaBekcisi bekci(sunucu(), kisaBekci());
    EXPECT_TRUE(bekle([&] { return sunucu().surecKimligi() != bas && sunucu().calisiyor(); }));
    const long long yeni = sunucu().surecKimligi();
    EXPECT_TRUE(bekle([&] { return cocuklari(yeni).size() == 4; }));
    EXPECT_FALSE(sunucu().iscileriEksik());
    EXPECT_EQ(sunucu().port(), durumOku().Port);
    EXPECT_NE(gunlukMetni().find("yerel sunucunun bir işçisi kapandı; yeniden başlatılıyor"),
              std::string::npos);
  }
}
