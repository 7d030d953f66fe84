// The setup screen's operations and their file helpers, without the application behind them.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <boost/asio.hpp>

#include "dosya_engeli.hpp"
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

void yaz(const std::string& yol, const std::string& icerik) {
  fs::create_directories(fsYol(yol).parent_path());
  std::ofstream f(fsYol(yol), std::ios::binary);
  f << icerik;
}

std::string oku(const std::string& yol) {
  std::string s;
  dosyaOku(yol, s);
  return s;
}

std::string satirlar(int bas, int son) {
  std::string s;
  for (int i = bas; i <= son; ++i) s += "satır " + std::to_string(i) + "\n";
  return s;
}

const std::string SQLITE_BASI = std::string("SQLite format 3") + '\0';

class SihirbazIslemTesti : public VeriKlasoruTesti {
 protected:
  void SetUp() override {
    VeriKlasoruTesti::SetUp();
    hazir_ = std::make_shared<TekSeferlik>();
    sihirbaz_ = std::make_shared<Sihirbaz>("jeton", hazir_, "kurulum");
  }
  json islem(const std::string& ad, const json& a = json::object()) {
    return sihirbaz_->islem(ad, a);
  }
  std::string veri(const std::string& ad) { return yol(veri_.yol(), ad); }
  void kurulumYap() { yaz(configDosyasi(), "<?php return [];\n"); }

  std::shared_ptr<TekSeferlik> hazir_;
  std::shared_ptr<Sihirbaz> sihirbaz_;
};

}  // namespace

TEST(SihirbazJeton, Is24CharactersOfBase64UrlAndNewEachTime) {
  std::set<std::string> gorulen;
  for (int i = 0; i < 50; ++i) {
    const std::string j = yeniJeton();
    ASSERT_EQ(j.size(), 24u);
    EXPECT_EQ(
        j.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos)
        << j;
    gorulen.insert(j);
  }
  EXPECT_EQ(gorulen.size(), 50u);
}

TEST(SihirbazYardimci, OperationNameIsThePathWithoutOuterSlashes) {
  const std::pair<const char*, const char*> tablo[] = {
      {"/bilgi", "bilgi"},
      {"/bilgi/", "bilgi"},
      {"//bilgi//", "bilgi"},
      {"/a/b", "a/b"},
      {"/servis/bilgi", "servis/bilgi"},
      {"/", ""},
      {"", ""},
  };
  for (const auto& [yol, ad] : tablo) EXPECT_EQ(islemAdi(yol), ad) << yol;
}

TEST(SihirbazYardimci, ArgumentsAreTheFirstJsonValueWhenItIsAnObject) {
  const std::string buyuk = "{\"acik\":true,\"x\":\"" + std::string(SIHIRBAZ_GOVDE_SINIRI, 'a');
  const std::pair<std::string, json> tablo[] = {
      {"", json::object()},
      {"null", json::object()},
      {"[1,2]", json::object()},
      {"\"metin\"", json::object()},
      {"{bozuk", json::object()},
      {buyuk.substr(0, SIHIRBAZ_GOVDE_SINIRI), json::object()},  // cut off by the limit
      {"{\"acik\":true}", json{{"acik", true}}},
      {"  {\"a\":1} {\"b\":2} çöp", json{{"a", 1}}},
  };
  for (const auto& [govde, beklenen] : tablo) {
    EXPECT_EQ(argumanCoz(govde), beklenen) << govde.substr(0, 40);
  }
}

TEST(SihirbazYardimci, PageIsFilledInOnePass) {
  const Urun u = urun();
  const std::string s = sayfaDoldur(
      "{{JETON}}|{{SURUM}}|{{KIP}}|{{URUN}}|{{ACIKLAMA}}|{{RENK}}|{{URUN_KOD}}|{{URUN_YI}}|{{BILINMEYEN}}|{{",
      "{{KIP}}", "servis");
  EXPECT_EQ(s, "{{KIP}}|" + std::string(SURUM) + "|servis|" + u.Ad + "|" + u.Aciklama + "|" +
                   u.Renk + "|" + u.Kod + "|ORBENO'yu|{{BILINMEYEN}}|{{");
}

TEST(SihirbazYardimci, TailKeepsTheLastLines) {
  GeciciKlasor k;
  const std::string d = yol(k.yol(), "a.log");
  struct Durum {
    std::string icerik;
    std::size_t n;
    std::string beklenen;
  } tablo[] = {
      {"", 120, ""},
      {"\n\n\n", 120, ""},
      {"tek", 120, "tek"},
      {"bir\niki\n\n\n", 120, "bir\niki"},
      {"bir\r\niki\r\n", 1, "iki\r"},
      {satirlar(1, 500), 120, satirlar(381, 500).substr(0, satirlar(381, 500).size() - 1)},
      {"a\n\nb\n", 2, "\nb"},
  };
  for (const auto& t : tablo) {
    yaz(d, t.icerik);
    EXPECT_EQ(sonSatirlar(d, t.n), t.beklenen) << t.icerik.substr(0, 30);
  }
  EXPECT_EQ(sonSatirlar(yol(k.yol(), "yok.log"), 10), "");
  EXPECT_EQ(sonSatirlar("", 10), "");

  // A large log is read from its end only: its last lines whole, never a cut line, and no
  // more than the end it reads even when the file is one endless line.
  std::string buyuk(3 << 20, 'x');
  buyuk += "\n" + satirlar(1, 120);
  yaz(d, buyuk);
  EXPECT_EQ(sonSatirlar(d, 3), "satır 118\nsatır 119\nsatır 120");
  EXPECT_EQ(sonSatirlar(d, 200), satirlar(1, 119) + "satır 120");
  yaz(d, std::string(5 << 20, 'y'));
  EXPECT_LE(sonSatirlar(d, 120).size(), std::size_t{1} << 20);
}

TEST(SihirbazYardimci, NewestLogIsTheLastNameInByteOrder) {
  GeciciKlasor k;
  EXPECT_EQ(sonGunluk(yol(k.yol(), "yok")), "");
  EXPECT_EQ(sonGunluk(k.yol()), "");
  yaz(yol(k.yol(), "2026-11.log"), "x");
  yaz(yol(k.yol(), "2026-12.log"), "x");
  yaz(yol(k.yol(), "2027.txt"), "x");
  EXPECT_EQ(sonGunluk(k.yol()), yol(k.yol(), "2026-12.log"));
  yaz(yol(k.yol(), "php-hata.log"), "x");
  EXPECT_EQ(sonGunluk(k.yol()), yol(k.yol(), "php-hata.log"));
  EXPECT_EQ(sonGunluk(k.yol(), "php-hata.log"), yol(k.yol(), "2026-12.log"));
}

TEST(SihirbazYardimci, CopyReplacesTheTargetWholeOrLeavesIt) {
  GeciciKlasor k;
  const std::string kaynak = yol(k.yol(), "kaynak.db"), hedef = yol(k.yol(), "hedef.db");
  std::string buyuk(300 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < buyuk.size(); ++i) buyuk[i] = static_cast<char>(i * 31);
  yaz(kaynak, buyuk);
  yaz(hedef, "eski");
  ASSERT_FALSE(dosyaKopyala(kaynak, hedef));
  EXPECT_EQ(oku(hedef), buyuk);
  EXPECT_FALSE(dosyaVar(hedef + ".kopya"));

  // A missing source, or a temporary copy that cannot be made, leaves the target as it was.
  yaz(hedef, "eski");
  Hata h = dosyaKopyala(yol(k.yol(), "yok.db"), hedef);
  ASSERT_TRUE(h);
  EXPECT_NE(h.metin().find("yok.db"), std::string::npos) << h.metin();
  {
    KopyaEngeli engel(hedef);
    EXPECT_TRUE(dosyaKopyala(kaynak, hedef));
  }
  EXPECT_EQ(oku(hedef), "eski");
  // No temporary copy is left beside the target.
  std::size_t adet = 0;
  for (const auto& g : fs::directory_iterator(fsYol(k.yol()))) adet += g.is_regular_file();
  EXPECT_EQ(adet, 2u);
  EXPECT_TRUE(dosyaKopyala(kaynak, yol(k.yol(), "klasor-yok/hedef.db")));
}

TEST_F(SihirbazIslemTesti, UnknownNamesAreRefused) {
  for (const char* ad : {"BILGI", "Bilgi", "servis/bilgi", "a/b", "", "bilgi "}) {
    EXPECT_EQ(islem(ad), (json{{"ok", false}, {"mesaj", "Bilinmeyen işlem."}})) << ad;
  }
}

TEST_F(SihirbazIslemTesti, InfoReportsTheScreensPicture) {
  json b = islem("bilgi");
  EXPECT_EQ(b["ok"], true);
  EXPECT_EQ(b["urun"], urun().Ad);
  EXPECT_EQ(b["surum"], SURUM);
  EXPECT_EQ(b["donanim"], donanimKimligi().substr(0, 16) + "…");
  EXPECT_EQ(b["cihaz"], bilgisayarAdi());
  EXPECT_EQ(b["kurulu"], false);
  EXPECT_EQ(b["sunucu"], servisAdresi());
  EXPECT_EQ(b["bilesen_hazir"], bilesenHazirMi());
  for (const char* k : {"calisiyor", "adim", "yuzde", "hata"}) {
    EXPECT_TRUE(b["hazirlik"].contains(k)) << k;
  }
  EXPECT_TRUE(b["kiosk"].is_boolean());
  kurulumYap();
  EXPECT_EQ(islem("bilgi")["kurulu"], true);
}

TEST_F(SihirbazIslemTesti, KioskStoresTrueOnlyForJsonTrue) {
  const std::pair<json, bool> tablo[] = {
      {json{{"acik", true}}, true}, {json{{"acik", "true"}}, false}, {json{{"acik", 1}}, false},
      {json::object(), false},      {json{{"acik", false}}, false},
  };
  for (const auto& [a, acik] : tablo) {
    json y = islem("kiosk", a);
    EXPECT_EQ(y["ok"], true);
    EXPECT_EQ(y["mesaj"], acik ? "Kasa kipi açıldı." : "Kasa kipi kapatıldı.") << a;
    ASSERT_TRUE(durumOku().Kiosk.has_value()) << a;
    EXPECT_EQ(*durumOku().Kiosk, acik) << a;
  }
}

TEST_F(SihirbazIslemTesti, KioskKeepsTheOtherStateFields) {
  Durum d;
  d.Port = 47999;
  d.SonGuncelleme = "2026-12-30T10:00:00+03:00";
  ASSERT_FALSE(durumYaz(d));
  islem("kiosk", {{"acik", true}});
  EXPECT_EQ(durumOku().Port, 47999);
  EXPECT_EQ(durumOku().SonGuncelleme, "2026-12-30T10:00:00+03:00");
}

TEST_F(SihirbazIslemTesti, CompanySetUpRefusesIncompleteForms) {
  const json tam = {{"firma", "Örnek Market"},
                    {"ad", "Ayşe Yılmaz"},
                    {"eposta", "ayse@ornek.com"},
                    {"parola", "gizli1234"},
                    {"telefon", ""}};
  const char* const ret =
      "Firma, yönetici adı, geçerli e-posta ve en az 8 karakterli parola gerekli.";
  auto ile = [&](const char* alan, json deger) {
    json a = tam;
    a[alan] = std::move(deger);
    return a;
  };
  const json tablo[] = {
      ile("firma", "   "),
      ile("ad", ""),
      ile("ad", 42),
      ile("eposta", "ayse.ornek"),
      ile("parola", "1234567"),
      ile("parola", "çğıöşüÇ"),  // 7 letters in 14 bytes
      ile("parola", "  1234567  "),
      json::object(),
  };
  for (const json& a : tablo) {
    EXPECT_EQ(islem("firma-kur", a), (json{{"ok", false}, {"mesaj", ret}})) << a;
  }
  // Already set up: success, and nothing is sent or changed.
  kurulumYap();
  EXPECT_EQ(islem("firma-kur", json::object()),
            (json{{"ok", true}, {"mesaj", "Kurulum zaten yapılmış."}}));
}

TEST_F(SihirbazIslemTesti, StartNeedsTheSetUpOfALocalProduct) {
  ASSERT_NE(urun().Kip, "bulut");
  EXPECT_EQ(islem("baslat"), (json{{"ok", false}, {"mesaj", "Kurulum tamamlanmadı."}}));
  EXPECT_FALSE(hazir_->kalktiMi());
  kurulumYap();
  EXPECT_EQ(islem("baslat"), (json{{"ok", true}}));
  EXPECT_TRUE(hazir_->kalktiMi());
  EXPECT_EQ(islem("baslat"), (json{{"ok", true}}));
}

TEST_F(SihirbazIslemTesti, BackupNeedsTheSetUp) {
  EXPECT_EQ(islem("yedek"), (json{{"ok", false}, {"mesaj", "Kurulum yok."}}));
}

TEST_F(SihirbazIslemTesti, ImportRefusalsChangeNothing) {
  const std::string canli = yol(depoKlasoru(), "tulvik.sqlite");
  const std::string eski = veri("eski.sqlite");
  yaz(eski, SQLITE_BASI + "eski veri");
  const std::string bos = "Eski veritabanı dosyasının yolunu yazın ya da “Gözat…” ile seçin.";
  EXPECT_EQ(islem("veri-aktar", {{"yol", "  \"\"  "}}), (json{{"ok", false}, {"mesaj", bos}}));
  EXPECT_EQ(islem("veri-aktar", json::object())["mesaj"], bos);
  EXPECT_EQ(islem("veri-aktar", {{"yol", eski}})["mesaj"],
            "Önce firma kurulumunu tamamlayın; ardından eski veri aktarılır.");

  kurulumYap();
  // A saved port of its own: the product's preset one may be in use by other tests.
  {
    Durum d;
    d.Port = bosPort();
    ASSERT_FALSE(durumYaz(d));
  }
  json y = islem("veri-aktar", {{"yol", veri("yok.sqlite")}});
  EXPECT_EQ(y["ok"], false);
  EXPECT_EQ(y["mesaj"].get<std::string>().rfind("Dosya açılamadı: ", 0), 0u) << y;

  std::string bozuk = SQLITE_BASI;
  bozuk[7] = 'F';
  for (const std::string& icerik : {std::string("SQLite format"), std::string("SQLite format "),
                                    bozuk, std::string("PK\x03\x04 zip dosyası")}) {
    yaz(veri("baska.db"), icerik);
    EXPECT_EQ(islem("veri-aktar", {{"yol", veri("baska.db")}}),
              (json{{"ok", false}, {"mesaj", "Seçilen dosya bir SQLite veritabanı değil."}}))
        << icerik;
  }

  // Without a live database there is nothing to back up, so nothing is replaced.
  y = islem("veri-aktar", {{"yol", "\"" + eski + "\""}});
  EXPECT_EQ(y["ok"], false);
  EXPECT_EQ(y["mesaj"].get<std::string>().rfind("Mevcut veri yedeklenemedi: ", 0), 0u) << y;
  EXPECT_FALSE(dosyaVar(canli));

  // The product runs in another process: its server (any listener on the saved port stands in
  // for it) holds the database open, so it is not replaced under it.
  yaz(canli, SQLITE_BASI + "canlı veri");
  {
    SihirbazSunucu dinleyici(sihirbaz_);
    ASSERT_FALSE(dinleyici.baslat());
    ASSERT_FALSE(durumDegistir([&](Durum& d) { d.Port = dinleyici.port(); }));
    y = islem("veri-aktar", {{"yol", eski}});
    EXPECT_EQ(y["ok"], false);
    EXPECT_EQ(y["mesaj"].get<std::string>().rfind("Program açıkken eski veri aktarılamaz.", 0), 0u)
        << y;
    EXPECT_EQ(oku(canli), SQLITE_BASI + "canlı veri");
  }

  // The copy over the live database fails: it is left as it was.
  yaz(canli, SQLITE_BASI + "canlı veri");
  yaz(eski, SQLITE_BASI + std::string(200 * 1024, 'e'));
  {
    KopyaEngeli engel(canli);
    y = islem("veri-aktar", {{"yol", eski}});
  }
  EXPECT_EQ(y["ok"], false);
  EXPECT_EQ(y["mesaj"].get<std::string>().rfind("Aktarım başarısız, eski hâline döndürüldü: ", 0),
            0u)
      << y;
  EXPECT_EQ(oku(canli), SQLITE_BASI + "canlı veri");
}

TEST_F(SihirbazIslemTesti, LogsShowTheTailsOfThreeFiles) {
  EXPECT_EQ(islem("gunlukler"),
            (json{{"ok", true}, {"program", ""}, {"php", ""}, {"uygulama", ""},
                  {"program_dosya", ""}, {"php_dosya", ""}, {"uygulama_dosya", ""}}));
  const std::string loglar = yol(depoKlasoru(), "logs");
  yaz(yol(veri("gunluk"), "2026-11.log"), "kasım\n");
  yaz(yol(veri("gunluk"), "2026-12.log"), satirlar(1, 500) + "\n\n");
  yaz(yol(loglar, "php-hata.log"), "PHP Warning: x\n");
  yaz(yol(loglar, "2026-12-31.log"), "uygulama satırı\n");
  json y = islem("gunlukler");
  const std::string son = satirlar(381, 500);
  EXPECT_EQ(y["program"], son.substr(0, son.size() - 1));
  EXPECT_EQ(y["php"], "PHP Warning: x");
  // PHP's error log sorts after the application's own logs but is not one of them.
  EXPECT_EQ(y["uygulama"], "uygulama satırı");
  // Each block names the file it came from.
  EXPECT_EQ(y["program_dosya"], yol(veri("gunluk"), "2026-12.log"));
  EXPECT_EQ(y["php_dosya"], yol(loglar, "php-hata.log"));
  EXPECT_EQ(y["uygulama_dosya"], yol(loglar, "2026-12-31.log"));
}

TEST_F(SihirbazIslemTesti, StatusListsTheBackupsAndRestoreTakesOnlyThoseNames) {
  const std::string yedekler = veri("yedekler");
  json d = islem("durum");
  EXPECT_EQ(d["ok"], true);
  EXPECT_EQ(d["vt_boyut"], -1);
  EXPECT_EQ(d["yedekler"], json::array());
  EXPECT_EQ(d["son_yedek"], 0);
  EXPECT_EQ(d["firma"], "");

  yaz(yol(depoKlasoru(), "tulvik.sqlite"), SQLITE_BASI + "123");
  yaz(yol(yedekler, "orbeno-20261230-100000.sqlite"), SQLITE_BASI + "eski");
  yaz(yol(yedekler, "aktarim-oncesi-20261231-090000.sqlite"), SQLITE_BASI + "daha yeni");
  // A copy under way, its journal and a stray file are no backups.
  yaz(yol(yedekler, ".orbeno-20261231-100000.sqlite.yarim"), "x");
  yaz(yol(yedekler, "notlar.txt"), "x");
  fs::create_directories(fsYol(yol(yedekler, "klasor.sqlite")));
  const auto simdi = fs::file_time_type::clock::now();
  fs::last_write_time(fsYol(yol(yedekler, "orbeno-20261230-100000.sqlite")), simdi - std::chrono::hours(24));
  fs::last_write_time(fsYol(yol(yedekler, "aktarim-oncesi-20261231-090000.sqlite")), simdi);
  d = islem("durum");
  EXPECT_EQ(d["vt_boyut"], 19);
  ASSERT_EQ(d["yedekler"].size(), 2u) << d;
  EXPECT_EQ(d["yedekler"][0]["ad"], "aktarim-oncesi-20261231-090000.sqlite");
  EXPECT_EQ(d["yedekler"][0]["boyut"], 25);
  EXPECT_EQ(d["yedekler"][1]["ad"], "orbeno-20261230-100000.sqlite");
  EXPECT_EQ(d["son_yedek"], d["yedekler"][0]["zaman"]);
  const long long fark = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch()).count() - d["son_yedek"].get<long long>();
  EXPECT_LE(std::llabs(fark), 5) << d;

  // Only a bare name of a kept backup is taken: nothing else reaches the import.
  const std::string yok = "Seçilen yedek bulunamadı; listeyi yenileyip yeniden deneyin.";
  yaz(veri("disarida.sqlite"), SQLITE_BASI);
  for (const std::string& ad : std::vector<std::string>{"", "../disarida.sqlite", "..", "yok.sqlite", "notlar.txt",
                               ".orbeno-20261231-100000.sqlite.yarim", "klasor.sqlite",
                               yol(veri_.yol(), "disarida.sqlite"), "a\\..\\disarida.sqlite"}) {
    EXPECT_EQ(islem("geri-yukle", {{"ad", ad}}), (json{{"ok", false}, {"mesaj", yok}})) << ad;
  }
  // A listed backup goes the import's way, which first wants the set-up.
  EXPECT_EQ(islem("geri-yukle", {{"ad", "orbeno-20261230-100000.sqlite"}})["mesaj"],
            "Önce firma kurulumunu tamamlayın; ardından yedek geri yüklenir.");
}

TEST_F(SihirbazIslemTesti, ImportAndRestoreEachSpeakOfThemselves) {
  kurulumYap();
  const std::string canli = yol(depoKlasoru(), "tulvik.sqlite");
  const std::string yedekler = yol(veriKlasoru(), "yedekler");
  fs::create_directories(fsYol(yedekler));
  yaz(veri("eski.sqlite"), SQLITE_BASI + "eski veri");
  struct {
    const char* islem;
    json argumanlar;
    const char* acikken;
    const char* tamam;
  } tablo[] = {
      {"veri-aktar", {{"yol", veri("eski.sqlite")}},
       "Program açıkken eski veri aktarılamaz. Programı kapatıp servis panelini yeniden açın.",
       "Eski veri aktarıldı. Önceki veri yedeklendi: "},
      {"geri-yukle", {{"ad", "orbeno-20261230-100000.sqlite"}},
       "Program açıkken yedek geri yüklenemez. Programı kapatıp servis panelini yeniden açın.",
       "Yedek geri yüklendi. Önceki veri yedeklendi: "},
  };
  for (const auto& t : tablo) {
    yaz(yol(yedekler, "orbeno-20261230-100000.sqlite"), SQLITE_BASI + "yedekteki veri");
    yaz(canli, SQLITE_BASI + "canlı veri");
    {
      // A listener on the saved port stands for the product running in another process.
      SihirbazSunucu dinleyici(sihirbaz_);
      ASSERT_FALSE(dinleyici.baslat());
      ASSERT_FALSE(durumDegistir([&](Durum& d) { d.Port = dinleyici.port(); }));
      EXPECT_EQ(islem(t.islem, t.argumanlar), (json{{"ok", false}, {"mesaj", t.acikken}}));
    }
    ASSERT_FALSE(durumDegistir([](Durum& d) { d.Port = bosPort(); }));
    const json y = islem(t.islem, t.argumanlar);
    EXPECT_EQ(y["mesaj"].get<std::string>().rfind(t.tamam, 0), 0u) << y;
    EXPECT_NE(oku(canli), SQLITE_BASI + "canlı veri") << t.islem;
  }
}

#ifndef _WIN32
// An application of our own whose command script sets a password and knows no firm-name
// command: what the panel's corrections send and what they say for each answer. (The Windows
// test prefix has no PHP.)
TEST_F(SihirbazIslemTesti, SetUpCorrectionsGoThroughTheApplicationsCommands) {
  GeciciKlasor uygulama;
  fs::create_directories(fsYol(yol(uygulama.yol(), "cli")));
  yaz(yol(yol(uygulama.yol(), "cli"), "masaustu.php"),
      "<?php\n$k = $argv[count($argv) - 1];\n"
      "file_put_contents(getenv('TULVIK_DEPO') . '/istek.json', $k . ' ' . stream_get_contents(STDIN));\n"
      "echo $k === 'parola-degistir' ? '{\"ok\":true,\"mesaj\":\"Parola değişti.\"}'\n"
      "  : (is_file(getenv('TULVIK_DEPO') . '/eski') ? '{\"ok\":false,\"mesaj\":\"Bilinmeyen komut: x\"}'\n"
      "  : '{\"ok\":false,\"mesaj\":\"yok\",\"bilinmeyen_komut\":true}'), \"\\n\";\n");
  GeciciOrtam u("VORLEK_UYGULAMA", uygulama.yol());
  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
  ASSERT_FALSE(klasorOlustur(depoKlasoru()));
  const std::string istek = yol(depoKlasoru(), "istek.json");

  EXPECT_EQ(islem("parola-degistir", {{"parola", "Yeni-Parola-1"}}),
            (json{{"ok", false}, {"mesaj", "Kurulum yok."}}));
  EXPECT_FALSE(dosyaVar(istek));

  kurulumYap();
  EXPECT_EQ(islem("parola-degistir", {{"parola", "Yeni-Parola-1"}}),
            (json{{"ok", true}, {"mesaj", "Parola değişti."}}));
  EXPECT_EQ(oku(istek), "parola-degistir {\"parola\":\"Yeni-Parola-1\"}");
  // The change is logged; the password never is.
  const std::string gunlukMetni = oku(gunlukDosyasi());
  EXPECT_NE(gunlukMetni.find("SERVİS yönetici parolasını değiştirdi"), std::string::npos);
  EXPECT_EQ(gunlukMetni.find("Yeni-Parola-1"), std::string::npos);

  EXPECT_EQ(islem("firma-degistir", {{"firma", "Yıldız Manav"}}),
            (json{{"ok", false},
                  {"mesaj", "Bu uygulama firma adının düzeltilmesini desteklemiyor."}}));
  EXPECT_EQ(oku(istek), "firma-degistir {\"firma\":\"Yıldız Manav\"}");
  // An application that answers an unknown word only with its text is taken as not knowing it.
  yaz(yol(depoKlasoru(), "eski"), "");
  EXPECT_EQ(islem("firma-degistir", {{"firma", "Yıldız Manav"}})["mesaj"],
            "Bu uygulama firma adının düzeltilmesini desteklemiyor.");
}
#endif

TEST_F(SihirbazIslemTesti, ClosingTheProgramWhenNoneRunsAsksNothing) {
  EXPECT_EQ(islem("program-kapat"), (json{{"ok", true}, {"mesaj", "Program zaten kapalı."}}));
  EXPECT_FALSE(dosyaVar(yol(veriKlasoru(), "cikis.istek")));
}

TEST_F(SihirbazIslemTesti, UpdatesWithoutTheServiceFailWithItsText) {
  // A loopback port that nobody listens on stands for a machine without network.
  GeciciOrtam v("VORLEK_VERI", veri_.yol()), p("VORLEK_PROGRAM", program_.yol());
  GeciciOrtam s("VORLEK_SUNUCU", "http://127.0.0.1:" + std::to_string(sistemPortu()));
  ASSERT_FALSE(klasorleriHazirla());
  for (const char* ad : {"guncelle-denetle", "guncelle-uygula"}) {
    json y = islem(ad);
    EXPECT_EQ(y, json({{"ok", false}, {"mesaj", "İnternete ya da VORLEK sunucusuna ulaşılamadı."}}))
        << ad;
  }
}

TEST_F(SihirbazIslemTesti, KioskThatCannotBeSavedSaysSo) {
  // A folder where the state file belongs: nothing can replace it.
  fs::create_directories(fsYol(yol(veriKlasoru(), "durum.json")));
  for (bool acik : {true, false}) {
    const json y = islem("kiosk", {{"acik", acik}});
    EXPECT_EQ(y["ok"], false) << y;
    EXPECT_EQ(y["mesaj"].get<std::string>().rfind("Kasa kipi tercihi kaydedilemedi: ", 0), 0u) << y;
  }
}

TEST_F(SihirbazIslemTesti, AStrangerOnThePresetPortDoesNotStopTheImport) {
  kurulumYap();
  const std::string canli = yol(depoKlasoru(), "tulvik.sqlite");
  const std::string eski = veri("eski.sqlite");
  yaz(canli, SQLITE_BASI + "canlı veri");
  yaz(eski, SQLITE_BASI + "eski veri");
  // Nothing saved: whoever holds the preset port, this test's listener or a program that
  // already had it, is no instance of this product.
  const int onAyarli = onAyarliPort();
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::acceptor yabanci(ioc);
  if (!tcpBaglan(onAyarli, std::chrono::milliseconds(300))) {
    boost::system::error_code e;
    yabanci.open(boost::asio::ip::tcp::v4(), e);
    // On Linux a connection of an earlier test still in TIME_WAIT would refuse the bind.
    if (!e) yabanci.set_option(boost::asio::socket_base::reuse_address(yolAyraci() == '/'), e);
    if (!e)
      yabanci.bind(
          {boost::asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(onAyarli)},
          e);
    if (!e) yabanci.listen(8, e);
  }
  ASSERT_TRUE(tcpBaglan(onAyarli, std::chrono::milliseconds(300)));
  const json y = islem("veri-aktar", {{"yol", eski}});
  EXPECT_EQ(y["mesaj"].get<std::string>().rfind("Eski veri aktarıldı.", 0), 0u) << y;
  EXPECT_EQ(oku(canli), SQLITE_BASI + "eski veri");
}

TEST_F(SihirbazIslemTesti, AnImportThatCannotRemoveTheOldLogLeavesTheLiveDatabaseAlone) {
  kurulumYap();
  const std::string canli = yol(depoKlasoru(), "tulvik.sqlite");
  const std::string eski = veri("eski.sqlite");
  yaz(canli, SQLITE_BASI + "canlı veri");
  yaz(canli + "-wal", "canlı verinin günlüğü");
  yaz(eski, SQLITE_BASI + "eski veri");
  json y;
  {
    SilmeEngeli engel(canli + "-wal");
    if (!engel.tutuyor()) GTEST_SKIP() << "no way to keep a file from being deleted here";
    y = islem("veri-aktar", {{"yol", eski}});
  }
  // The new file never lies beside the old log: SQLite would replay the one onto the other.
  EXPECT_EQ(y["ok"], false) << y;
  EXPECT_EQ(y["mesaj"].get<std::string>().rfind("Aktarım başarısız, eski hâline döndürüldü: ", 0),
            0u)
      << y;
  EXPECT_EQ(oku(canli), SQLITE_BASI + "canlı veri");
  EXPECT_EQ(oku(canli + "-wal"), "canlı verinin günlüğü");
}

TEST_F(SihirbazIslemTesti, HalfMadeCopiesOfEarlierBackupsAndImportsAreRemoved) {
  kurulumYap();
  const std::string depo = depoKlasoru(), yedekler = yol(veriKlasoru(), "yedekler");
  const std::string hex = ".0123456789abcdef.tmp";
  const std::string yarimlar[] = {
      yol(depo, "tulvik.sqlite.kopya"),
      yol(depo, "tulvik.sqlite" + hex),
      yol(depo, "tulvik.sqlite-wal" + hex),
      yol(yedekler, "aktarim-oncesi-20261230-101010.sqlite.kopya"),
      yol(yedekler, "aktarim-oncesi-20261230-101010.sqlite" + hex),
      yol(yedekler, "aktarim-oncesi-20261230-101010.sqlite-wal.kopya"),
      yol(yedekler, ".orbeno-20261230-101010.sqlite.a1b2c3d4e5f6.yarim"),
      yol(yedekler, ".orbeno-20261230-101010.sqlite.a1b2c3d4e5f6.yarim-journal"),
  };
  const std::string kalanlar[] = {
      yol(depo, "tulvik.sqlite"),
      yol(depo, "baska.sqlite.kopya"),
      yol(depo, "tulvik.sqlite.xyz.tmp"),
      yol(yedekler, "aktarim-oncesi-20261230-101010.sqlite"),
      yol(yedekler, "orbeno-20261230-101010.sqlite"),
      yol(yedekler, ".tulvik-20261230-101010.sqlite.a1b2c3d4e5f6.yarim"),
      yol(yedekler, "notlar.kopya"),
  };
  const auto eskit = [](const std::string& y) {
    fs::last_write_time(fsYol(y), fs::file_time_type::clock::now() - std::chrono::hours(1));
  };
  for (const auto& y : yarimlar) {
    yaz(y, "yarım");
    eskit(y);
  }
  for (const auto& y : kalanlar) {
    yaz(y, "kalır");
    eskit(y);
  }
  // One that is still being written, by a copy under way in another screen.
  const std::string suren = yol(depo, "tulvik.sqlite.fedcba9876543210.tmp");
  yaz(suren, "yazılıyor");
  // A folder of such a name is nobody's copy.
  fs::create_directories(fsYol(yol(yedekler, "aktarim-oncesi-x.sqlite.kopya")));

  // A backup (which itself fails here, without the application) clears them first.
  islem("yedek");
  for (const auto& y : yarimlar) EXPECT_FALSE(dosyaVar(y)) << y;
  for (const auto& y : kalanlar) EXPECT_TRUE(dosyaVar(y)) << y;
  EXPECT_TRUE(dosyaVar(suren));
  EXPECT_TRUE(fs::is_directory(fsYol(yol(yedekler, "aktarim-oncesi-x.sqlite.kopya"))));

  // So does an import.
  yaz(yarimlar[0], "yarım");
  eskit(yarimlar[0]);
  yaz(veri("eski.sqlite"), SQLITE_BASI + "eski veri");
  islem("veri-aktar", {{"yol", veri("eski.sqlite")}});
  EXPECT_FALSE(dosyaVar(yarimlar[0]));
}
