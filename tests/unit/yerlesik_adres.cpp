// External addresses, the bridge script's product descriptor, and Base64.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "gomulu.hpp"
#include "platform.hpp"
#include "urun.hpp"
#include "yerlesik.hpp"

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

// Reads the descriptor back out of the generated text.
nlohmann::json tanim(const std::string& betik) {
  static const std::string on = "window.__vorlekUrun=";
  EXPECT_EQ(betik.rfind(on, 0), 0u);
  std::size_t son = betik.find(";\n");
  return nlohmann::json::parse(betik.substr(on.size(), son - on.size()));
}

TEST(KopruBetigi, UrunTanimiVeKokAdres) {
  struct Durum {
    std::optional<std::string> ortam;
    const char* kok;
  };
  const Durum tablo[] = {
      {std::nullopt, ""},
      {"", ""},
      {"https://test.ornek.com:8443/alt/yol?x=1", "https://test.ornek.com:8443/"},
      {"http://127.0.0.1:5000", "http://127.0.0.1:5000/"},
      {"bir-yol-yalnizca", ""},
      {"http://bozuk host/", ""},
  };
  auto eski = ortamDegiskeni("VORLEK_BULUT_ADRES");
  for (const Durum& d : tablo) {
    ortamAyarla("VORLEK_BULUT_ADRES", d.ortam);
    std::string betik = kopruBetigiUret();
    nlohmann::json j = tanim(betik);
    EXPECT_EQ(j["kok"], d.kok) << d.ortam.value_or("(yok)");
    EXPECT_EQ(j["ad"], urun().Ad);
    EXPECT_EQ(j.dump(), R"({"ad":"ORBENO","baslangic":"","kip":"yerel","kod":"orbeno","kok":)" +
                            nlohmann::json(d.kok).dump() + R"(,"surum":"3.2.0"})");
    EXPECT_EQ(betik.substr(betik.find(";\n") + 2), std::string(kopruJs()));
  }
  ortamAyarla("VORLEK_BULUT_ADRES", eski);
}

TEST(Base64, KodlaVeCoz) {
  struct Durum {
    std::string ham;
    const char* metin;
  };
  const Durum tablo[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\x00\xfb\xff", 3), "APv/"},
  };
  for (const Durum& d : tablo) {
    EXPECT_EQ(base64Kodla(d.ham), d.metin);
    std::string cikti;
    EXPECT_FALSE(base64Coz(d.metin, cikti)) << d.metin;
    EXPECT_EQ(cikti, d.ham);
  }
  for (const char* bozuk : {"Zg", "Zg=", "Z===", "Zm9v!A==", "Zg==Zm9v", "Zm=v", "Zm9v\n"}) {
    std::string cikti = "eski";
    Hata h = base64Coz(bozuk, cikti);
    EXPECT_TRUE(h) << bozuk;
    EXPECT_FALSE(h.metin().empty()) << bozuk;
    EXPECT_TRUE(cikti.empty()) << bozuk;
  }
}

}  // namespace
