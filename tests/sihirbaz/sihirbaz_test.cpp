// The setup screen's operations end to end: its real server on a loopback port, the sample
// application behind it through the command channel, run by Debian's php-cli.
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "cekirdek/ortam.hpp"
#include "cekirdek/php_kurulum.hpp"
#include "cekirdek/php_sunucu.hpp"
#include "platform/platform.hpp"
#include "kurulum/sihirbaz.hpp"
#include "kurulum/sihirbaz_islem.hpp"
#include "test_ortak.hpp"
#include "cekirdek/urun.hpp"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string oku(const std::string& yol) {
  std::string s;
  dosyaOku(yol, s);
  return s;
}

// Runs a PHP snippet on the application's database; returns its output.
std::string vtSorgu(const std::string& vt, const std::string& php) {
  KomutSonucu s =
      komutCalistir(gizliKomut("php", {"-r", "$vt = new PDO('sqlite:' . $argv[1]); " + php, vt}),
                    {}, std::chrono::seconds(60));
  return s.Cikti;
}

class SihirbazUygulamaTesti : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    VeriKlasoruTesti::SetUp();
    for (const char* k : {"depo", "yedekler", "gunluk"}) EXPECT_FALSE(klasorOlustur(yol(veri_.yol(), k)));
    isleyici_ = std::make_shared<Sihirbaz>(yeniJeton(), std::make_shared<TekSeferlik>(), "kurulum");
    sunucu_ = std::make_unique<SihirbazSunucu>(isleyici_);
    ASSERT_FALSE(sunucu_->baslat());
  }
  json islem(const std::string& ad, const json& a = json::object()) {
    HttpIstek i;
    i.Yontem = "POST";
    i.Adres = "http://127.0.0.1:" + std::to_string(sunucu_->port()) + "/" + ad;
    i.Basliklar = {{"X-Jeton", isleyici_->jeton()}, {"Content-Type", "application/json"}};
    i.Govde = a.dump();
    i.Sinir = std::chrono::seconds(120);
    HttpYanit y;
    if (Hata h = httpGonder(i, y)) {
      ADD_FAILURE() << ad << ": " << h.metin();
      return {};
    }
    EXPECT_EQ(y.Durum, 200) << ad;
    return json::parse(y.Govde, nullptr, false);
  }
  json kur(const std::string& parola) {
    return islem("firma-kur", {{"firma", "  Örnek Şarküteri  "},
                               {"ad", "Ayşe Yılmaz"},
                               {"eposta", "ayse@ornek.com.tr"},
                               {"parola", parola},
                               {"telefon", ""}});
  }
  std::string canli() const { return yol(depoKlasoru(), "tulvik.sqlite"); }
  std::string yedekler() const { return yol(veri_.yol(), "yedekler"); }

  std::shared_ptr<Sihirbaz> isleyici_;
  std::unique_ptr<SihirbazSunucu> sunucu_;
};

}  // namespace

TEST_F(SihirbazUygulamaTesti, CompanySetUpSendsTrimmedFieldsToTheApplication) {
  // Seven letters in fourteen bytes are still seven.
  json y = kur("çğıöşüÇ");
  EXPECT_EQ(y["ok"], false);
  EXPECT_EQ(y["mesaj"],
            "Firma, yönetici adı, geçerli e-posta ve en az 8 karakterli parola gerekli.");
  EXPECT_FALSE(dosyaVar(configDosyasi()));

  y = kur("  Şifre_12  ");
  ASSERT_EQ(y["ok"], true) << y;
  EXPECT_TRUE(dosyaVar(configDosyasi()));
  EXPECT_EQ(islem("bilgi")["kurulu"], true);
  // The application got the trimmed password (and company name).
  const std::string dogrula =
      "$o = $vt->query(\"SELECT parola_ozet FROM kullanici WHERE eposta = 'ayse@ornek.com.tr'\")"
      "->fetchColumn(); echo password_verify('Şifre_12', $o) ? 'evet' : 'hayir', ' ',"
      " password_verify('  Şifre_12  ', $o) ? 'evet' : 'hayir', ' ',"
      " $vt->query('SELECT ad FROM firma')->fetchColumn();";
  EXPECT_EQ(vtSorgu(canli(), dogrula), "evet hayir Örnek Şarküteri");

  // Set up already: answered here, nothing reaches the application.
  EXPECT_EQ(kur("baska-parola"), (json{{"ok", true}, {"mesaj", "Kurulum zaten yapılmış."}}));
}

TEST_F(SihirbazUygulamaTesti, BackupCheckAndImportWorkOnTheRealDatabase) {
  ASSERT_EQ(kur("parola1234")["ok"], true);

  json y = islem("yedek");
  ASSERT_EQ(y["ok"], true) << y;
  const std::string mesaj = y["mesaj"];
  ASSERT_EQ(mesaj.rfind("Yedek alındı: ", 0), 0u) << mesaj;
  const std::string yedek = mesaj.substr(std::string("Yedek alındı: ").size());
  EXPECT_EQ(fsYol(yedek).parent_path(), fsYol(yedekler()));
  EXPECT_TRUE(std::regex_match(yolMetni(fsYol(yedek).filename()),
                               std::regex(urun().Kod + "-\\d{8}-\\d{6}\\.sqlite")))
      << yedek;
  EXPECT_EQ(oku(yedek).substr(0, 15), "SQLite format 3");

  y = islem("vt-denetle");
  EXPECT_EQ(y["ok"], true) << y;
  EXPECT_FALSE(y["mesaj"].get<std::string>().empty());

  // An older database with a product of its own; the live one has companions that the
  // import must not leave behind.
  const std::string eski = yol(veri_.yol(), "eski kurulum.sqlite");
  ASSERT_FALSE(dosyaKopyala(yedek, eski));
  vtSorgu(eski, "$vt->exec(\"UPDATE firma SET ad = 'Eski Firma'\");");
  const std::string onceki = oku(canli());
  EXPECT_FALSE(dosyaYaz(canli() + "-wal", "wal"));
  EXPECT_FALSE(dosyaYaz(canli() + "-shm", "shm"));

  y = islem("veri-aktar", {{"yol", "  \"" + eski + "\"  "}});
  ASSERT_EQ(y["ok"], true) << y;
  const std::string m = y["mesaj"];
  const std::string bas = "Eski veri aktarıldı. Önceki veri yedeklendi: ";
  ASSERT_EQ(m.rfind(bas, 0), 0u) << m;
  const std::size_t satir = m.find('\n');
  ASSERT_NE(satir, std::string::npos) << m;
  const std::string aktarimYedegi = m.substr(bas.size(), satir - bas.size());
  EXPECT_FALSE(m.substr(satir + 1).empty()) << m;
  EXPECT_TRUE(std::regex_match(yolMetni(fsYol(aktarimYedegi).filename()),
                               std::regex("aktarim-oncesi-\\d{8}-\\d{6}\\.sqlite")))
      << aktarimYedegi;
  EXPECT_EQ(fsYol(aktarimYedegi).parent_path(), fsYol(yedekler()));
  EXPECT_EQ(oku(aktarimYedegi), onceki);
  EXPECT_FALSE(dosyaVar(canli() + "-wal"));
  EXPECT_FALSE(dosyaVar(canli() + "-shm"));
  EXPECT_EQ(vtSorgu(canli(), "echo $vt->query('SELECT ad FROM firma')->fetchColumn();"),
            "Eski Firma");
  EXPECT_NE(oku(gunlukDosyasi()).find("SERVİS eski veri aktardı: " + eski), std::string::npos);

  // A file that is no database of this application: imported, and the check says so.
  const std::string yabanci = yol(veri_.yol(), "yabanci.sqlite");
  vtSorgu(yabanci, "$vt->exec('CREATE TABLE x (a)');");
  y = islem("veri-aktar", {{"yol", yabanci}});
  EXPECT_EQ(y["ok"], false) << y;
  EXPECT_EQ(y["mesaj"].get<std::string>().rfind(bas, 0), 0u) << y;
}

TEST_F(SihirbazUygulamaTesti, ImportBackupKeepsRowsStillInTheWriteAheadLog) {
  json kurulum = kur("parola1234");
  ASSERT_EQ(kurulum["ok"], true) << kurulum;
  const std::string canli = yol(depoKlasoru(), "tulvik.sqlite");
  const std::string eski = yol(veri_.yol(), "eski.sqlite");
  vtSorgu(eski, "$vt->exec('CREATE TABLE t(x)');");
  // A writer killed while it holds the database leaves its committed rows only in the log,
  // as the product's server does when the import stops it.
  Komut yazan = gizliKomut(
      "php", {"-r",
              "$vt = new PDO('sqlite:' . $argv[1]); $vt->exec('PRAGMA journal_mode=WAL');"
              "$vt->exec('PRAGMA wal_autocheckpoint=0');"
              "$vt->exec('CREATE TABLE IF NOT EXISTS gunluk_kayit(x)');"
              "$vt->exec(\"INSERT INTO gunluk_kayit VALUES ('son satis')\");"
              "touch($argv[2]); sleep(60);",
              canli, canli + ".hazir"});
  std::shared_ptr<Surec> surec;
  ASSERT_FALSE(surecBaslat(yazan, surec));
  for (int i = 0; i < 200 && !dosyaVar(canli + ".hazir"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(dosyaVar(canli + ".hazir"));
  surec->sonlandir();
  surec->bekle();
  ASSERT_TRUE(dosyaVar(canli + "-wal"));

  // The chosen file is no database of the application, so the check after the import fails;
  // what matters here is the backup of what was there.
  json y = islem("veri-aktar", {{"yol", eski}});
  std::smatch m;
  const std::string mesaj = y["mesaj"].get<std::string>();
  ASSERT_TRUE(std::regex_search(mesaj, m, std::regex("yedeklendi: (\\S+\\.sqlite)"))) << mesaj;
  const std::string yedek = m[1].str();
  // The log was folded into the database before the backup: the backup needs no log beside it.
  EXPECT_FALSE(dosyaVar(yedek + "-wal"));
  EXPECT_EQ(vtSorgu(yedek, "echo $vt->query('SELECT x FROM gunluk_kayit')->fetchColumn();"),
            "son satis");
  EXPECT_FALSE(dosyaVar(canli + "-wal"));
  EXPECT_FALSE(dosyaVar(canli + "-shm"));
}

TEST_F(SihirbazUygulamaTesti, LogsShowWhatTheApplicationWrote) {
  ASSERT_EQ(kur("parola1234")["ok"], true);
  json y = islem("gunlukler");
  EXPECT_EQ(y["ok"], true);
  // The application logged its set-up in a log of its own, which is not PHP's error log.
  EXPECT_NE(y["uygulama"].get<std::string>().find("firma kuruldu"), std::string::npos) << y;
}
