// The bridge script: the product descriptor in front of the fixed script, and its root address.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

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
