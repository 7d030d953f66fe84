// Address rules: external addresses with respect to a window's start address.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kopru/adres.hpp"

namespace {

TEST(DisAdresMi, Tablo) {
  struct Durum {
    const char* baslangic;
    const char* hedef;
    bool dis;
  };
  const Durum tablo[] = {
      {"http://127.0.0.1:47811/", "http://127.0.0.1:47811/rapor.php", false},
      {"http://127.0.0.1:47811/", "http://127.0.0.1:9000/", false},
      {"http://127.0.0.1:47811/", "http://localhost/", false},
      {"http://127.0.0.1:47811/", "https://localhost:8443/x", false},
      {"http://127.0.0.1:47811/", "https://www.gib.gov.tr/", true},
      {"https://kasa.brenza.com.tr/giris", "https://KASA.Brenza.com.tr/satis", false},
      {"https://kasa.brenza.com.tr/giris", "http://kasa.brenza.com.tr/", false},
      {"https://kasa.brenza.com.tr/giris", "https://kasa.brenza.com.tr:8443/", true},
      {"https://kasa.brenza.com.tr/giris", "https://user@kasa.brenza.com.tr/", false},
      {"https://kasa.brenza.com.tr/giris", "https://kasa.brenza.com.tr.kotu.com/", true},
      {"https://kasa.brenza.com.tr/giris", "HTTPS://odeme.banka.com/", true},
      {"https://kasa.brenza.com.tr/giris", "mailto:destek@brenza.com.tr", false},
      {"https://kasa.brenza.com.tr/giris", "ftp://kasa.brenza.com.tr/", false},
      {"https://kasa.brenza.com.tr/giris", "javascript:alert(1)", false},
      {"https://kasa.brenza.com.tr/giris", "/goreli/yol", false},
      {"https://kasa.brenza.com.tr/giris", "https://bad host/", false},
      {"https://kasa.brenza.com.tr/giris", "https://a.com:xx/", false},
      {"https://kasa.brenza.com.tr/giris", "https://a.com/%zz", false},
      {"https://kasa.brenza.com.tr/giris", "https://[::1]:8080/", true},
      {"http://[::1", "https://ornek.com/", false},
      {"", "https://ornek.com/", true},
  };
  for (const Durum& d : tablo) {
    EXPECT_EQ(disAdresMi(d.baslangic, d.hedef), d.dis) << d.baslangic << " → " << d.hedef;
  }
}

}  // namespace

namespace {

// Addresses that people and browsers read differently: each is parsed as a browser does for
// http and https (backslash as slash, user info, port, letter case, number forms of IPv4),
// for both the external-address rule and the check of a message's sender.
TEST(AdresKurallari, TarayiciGibiCozulur) {
  struct Durum {
    const char* baslangic;
    const char* adres;
    bool dis;    // disAdresMi(baslangic, adres)
    bool kendi;  // uygulamaSayfasiMi(adres, baslangic)
  };
  const char* yerel = "http://127.0.0.1:47811/";
  const char* bulut = "https://kasa.brenza.com.tr/giris";
  const Durum tablo[] = {
      // The host ends at a backslash, which browsers take for a slash.
      {yerel, "http://evil.com\\@127.0.0.1:47811/", true, false},
      {yerel, "http://evil.com\\\\@127.0.0.1:47811/", true, false},
      {bulut, "https://evil.com\\@kasa.brenza.com.tr/", true, false},
      {yerel, "http:\\\\evil.com\\kasa", true, false},
      {yerel, "http:/\\evil.com/", true, false},
      {yerel, "http:evil.com/", true, false},
      {yerel, "http:\\\\127.0.0.1:47811\\satis.php", false, true},
      // User info before the last "@" of the authority is no host.
      {yerel, "http://127.0.0.1:47811@evil.com/", true, false},
      {yerel, "http://a:b@127.0.0.1:47811/", false, true},
      {bulut, "https://kasa.brenza.com.tr@evil.com/", true, false},
      {bulut, "https://a@b@kasa.brenza.com.tr/", false, true},
      // The authority ends at "?" and "#" too.
      {yerel, "http://evil.com?@127.0.0.1:47811/", true, false},
      {yerel, "http://evil.com#@127.0.0.1:47811/", true, false},
      // Ports: the scheme's default is no port, leading zeros count for nothing, an
      // impossible port is no address.
      {bulut, "https://kasa.brenza.com.tr:443/satis", false, true},
      {bulut, "https://kasa.brenza.com.tr:0443/satis", false, true},
      {bulut, "https://kasa.brenza.com.tr:/satis", false, true},
      {bulut, "http://kasa.brenza.com.tr:443/", true, false},
      {bulut, "https://kasa.brenza.com.tr:99999/", false, false},
      {bulut, "https://kasa.brenza.com.tr:8443/", true, false},
      // Letter case, escapes and the number forms of an IPv4 address.
      {bulut, "HTTPS://KASA.Brenza.COM.tr/", false, true},
      {bulut, "https://kasa%2Ebrenza.com.tr/", false, true},
      {bulut, "https://kasa.brenza.com.tr%2eevil.com/", true, false},
      {yerel, "http://2130706433:47811/", false, true},
      {yerel, "http://0x7f.1:47811/", false, true},
      {yerel, "http://0177.0.0.1:47811/", false, true},
      {yerel, "http://127.1:47811/", false, true},
      // Another name of the machine is another site (another program may serve [::1]:47811).
      {yerel, "http://LOCALHOST:47811/", false, false},
      {yerel, "http://127.0.0.1.evil.com/", true, false},
      {yerel, "http://localhost.evil.com/", true, false},
      {yerel, "http://127.0.0.256/", false, false},
      // Blanks and line breaks that browsers drop; hosts that they refuse.
      {yerel, "  http://evil.com/ ", true, false},
      {yerel, "ht\ttp://ev\nil.com/", true, false},
      {yerel, "http://ev il.com/", false, false},
      {yerel, "http://evil<.com/", false, false},
      {yerel, "http:///", false, false},
      {yerel, "http://@/", false, false},
      // Other schemes are neither external nor the application's.
      {yerel, "javascript://127.0.0.1:47811/%0aalert(1)", false, false},
      {yerel, "blob:http://127.0.0.1:47811/x", false, false},
  };
  for (const Durum& d : tablo) {
    EXPECT_EQ(disAdresMi(d.baslangic, d.adres), d.dis) << d.baslangic << " → " << d.adres;
    EXPECT_EQ(uygulamaSayfasiMi(d.adres, d.baslangic), d.kendi) << d.baslangic << " ← " << d.adres;
  }
}

}  // namespace

namespace {

// The bridge's sender decision: in which view and from which top document a page message is
// answered. Only the product's own origins count (another loopback port or another name for
// the same machine is another site); another site's pop-up gets nothing, whatever it shows.
TEST(KopruGondereni, GorunumVeAdresTablosu) {
  const std::vector<std::string> yerel = {"http://127.0.0.1:47811"};
  const std::vector<std::string> bulut = {"https://kasa.brenza.com.tr", "http://127.0.0.1:9000"};
  struct Durum {
    const std::vector<std::string>* siteler;
    const char* gonderen;
    bool ana, acilir;  // the window's view, a pop-up of the product's own pages
  };
  const Durum tablo[] = {
      {&yerel, "http://127.0.0.1:47811/satis.php?x=1", true, true},
      {&yerel, "http://127.0.0.1:47811", true, true},
      {&yerel, "http://127.0.0.1:9000/ayar.php", false, false},
      {&yerel, "http://127.0.0.1:47812/", false, false},
      {&yerel, "http://localhost:47811/", false, false},
      {&yerel, "http://[::1]:47811/", false, false},
      {&yerel, "https://127.0.0.1:47811/", false, false},
      {&yerel, "http://2130706433:47811/", true, true},
      {&yerel, "http://127.0.0.1.evil.com:47811/", false, false},
      {&yerel, "https://ornek.com.tr/", false, false},
      {&yerel, "about:blank", false, false},
      {&yerel, "about:srcdoc", false, false},
      {&yerel, "data:text/html,<script>top.x=1</script>", false, false},
      {&yerel, "blob:http://127.0.0.1:47811/9f2a", false, false},
      {&yerel, "file:///etc/passwd", false, false},
      {&yerel, "", false, false},
      {&bulut, "https://KASA.Brenza.com.tr/satis", true, true},
      {&bulut, "https://kasa.brenza.com.tr:443/", true, true},
      {&bulut, "http://kasa.brenza.com.tr/", false, false},
      {&bulut, "https://kasa.brenza.com.tr:8443/", false, false},
      {&bulut, "https://odeme.brenza.com.tr/", false, false},
      {&bulut, "http://127.0.0.1:9000/giris", true, true},
      {&bulut, "http://127.0.0.1:9001/giris", false, false},
  };
  for (const Durum& d : tablo) {
    SCOPED_TRACE(d.gonderen);
    EXPECT_EQ(kopruGondereniMi(d.gonderen, *d.siteler, KopruGorunumu::Ana), d.ana);
    EXPECT_EQ(kopruGondereniMi(d.gonderen, *d.siteler, KopruGorunumu::Acilir), d.acilir);
    EXPECT_FALSE(kopruGondereniMi(d.gonderen, *d.siteler, KopruGorunumu::YabanciAcilir));
  }
  EXPECT_FALSE(kopruGondereniMi("http://127.0.0.1:47811/", {}, KopruGorunumu::Ana));
}

TEST(AdresKokeni, TarayicininYazdigiGibi) {
  const std::pair<const char*, const char*> tablo[] = {
      {"http://127.0.0.1:47811/satis?x#y", "http://127.0.0.1:47811"},
      {"HTTPS://Kasa.Brenza.COM.tr:443/giris", "https://kasa.brenza.com.tr"},
      {"http://kasa.brenza.com.tr:80", "http://kasa.brenza.com.tr"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"http://0x7f.1:5000/", "http://127.0.0.1:5000"},
      {"mailto:destek@ornek.com.tr", ""},
      {"about:blank", ""},
      {"/goreli", ""},
      {"http:///", ""},
  };
  for (const auto& [adres, koken] : tablo) EXPECT_EQ(adresKokeni(adres), koken) << adres;
}

}  // namespace
