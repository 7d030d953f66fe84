// The bridge script: the product descriptor in front of the fixed script, and its root address.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/gomulu.hpp"
#include "kopru/kopru.hpp"
#include "platform/platform.hpp"
#include "cekirdek/urun.hpp"

namespace {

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

}  // namespace

namespace {

// The sites whose top documents get the bridge: the start address's origin, and for a cloud
// product's own window all of the product's addresses.
TEST(KopruBetigi, KendiSiteleri) {
  Urun yerel = urun();
  Urun bulut = yerel;
  bulut.Kip = "bulut";
  bulut.BulutAdres = "https://kasa.brenza.com.tr/";
  struct Durum {
    const Urun* u;
    std::optional<std::string> ortam;
    const char* baslangic;
    std::vector<std::string> siteler;
  };
  const Durum tablo[] = {
      {&yerel, std::nullopt, "http://127.0.0.1:47811/", {"http://127.0.0.1:47811"}},
      {&yerel, "http://127.0.0.1:9000/", "http://127.0.0.1:47811/", {"http://127.0.0.1:47811"}},
      {&bulut, std::nullopt, "https://kasa.brenza.com.tr/giris", {"https://kasa.brenza.com.tr"}},
      {&bulut,
       "http://127.0.0.1:9000/kasa?x=1",
       "http://127.0.0.1:9000/kasa?x=1",
       {"http://127.0.0.1:9000", "https://kasa.brenza.com.tr"}},
      // The setup screen of a cloud product keeps to its own loopback server.
      {&bulut, std::nullopt, "http://127.0.0.1:51234/?t=abc", {"http://127.0.0.1:51234"}},
      {&yerel, std::nullopt, "about:blank", {}},
  };
  auto eski = ortamDegiskeni("VORLEK_BULUT_ADRES");
  for (const Durum& d : tablo) {
    ortamAyarla("VORLEK_BULUT_ADRES", d.ortam);
    EXPECT_EQ(kopruSiteleri(d.baslangic, *d.u), d.siteler) << d.baslangic;
  }
  ortamAyarla("VORLEK_BULUT_ADRES", eski);
}

// A cloud product opens VORLEK_BULUT_ADRES whole when it names a page of its own; the start
// path goes only onto a bare root (the page tests show the bridge leaving that page alone).
TEST(KopruBetigi, BulutAdresiOlduguGibiAcilir) {
  Urun bulut = urun();
  bulut.Kip = "bulut";
  bulut.BulutAdres = "https://kasa.brenza.com.tr/";
  bulut.Baslangic = "giris";
  struct Durum {
    std::optional<std::string> ortam;
    const char* acilan;
  } tablo[] = {
      {std::nullopt, "https://kasa.brenza.com.tr/giris"},
      {"http://127.0.0.1:9000", "http://127.0.0.1:9000/giris"},
      {"http://127.0.0.1:9000/", "http://127.0.0.1:9000/giris"},
      {"http://127.0.0.1:9000/kendi/sayfa.html", "http://127.0.0.1:9000/kendi/sayfa.html"},
      {"http://127.0.0.1:9000/?sube=2", "http://127.0.0.1:9000/?sube=2"},
      {"bir-yol-yalnizca", "bir-yol-yalnizca"},
  };
  auto eski = ortamDegiskeni("VORLEK_BULUT_ADRES");
  for (const Durum& d : tablo) {
    ortamAyarla("VORLEK_BULUT_ADRES", d.ortam);
    EXPECT_EQ(bulutAcilisAdresi(bulut), d.acilan) << d.ortam.value_or("(yok)");
    // A local product's descriptor names no page of its own: the redirect is the cloud's.
    EXPECT_FALSE(tanim(kopruBetigiUret()).contains("acilis")) << d.ortam.value_or("(yok)");
  }
  ortamAyarla("VORLEK_BULUT_ADRES", eski);
}

// The window's script wraps the bridge in its check, with the window's sites in it.
TEST(KopruBetigi, PencereninBetigiSiteDenetimiyleSarilir) {
  const std::string betik = kopruBetigiUret("http://127.0.0.1:47811/satis");
  EXPECT_EQ(betik.rfind("(function () {\n", 0), 0u);
  EXPECT_NE(betik.find(R"(var siteler = ["http://127.0.0.1:47811"];)"), std::string::npos);
  const std::size_t govde = betik.find(kopruBetigiUret());
  ASSERT_NE(govde, std::string::npos);
  EXPECT_LT(betik.find("window.top !== window"), govde);
  EXPECT_LT(betik.find("window.opener.location.href"), govde);
  EXPECT_EQ(betik.substr(govde + kopruBetigiUret().size()), "\n})();\n");
  EXPECT_NE(kopruBetigiUret("about:blank").find("var siteler = [];"), std::string::npos);
}

}  // namespace
