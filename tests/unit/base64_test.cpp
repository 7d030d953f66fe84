// Base64: encoding, decoding and the refusal of malformed text.
#include <gtest/gtest.h>

#include <string>

#include "platform/base64.hpp"

namespace {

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

// Appending keeps what the text held, and every byte value survives the round trip.
TEST(Base64, EklemeVeButunBaytlar) {
  std::string tum;
  for (int i = 0; i < 256; ++i) tum += static_cast<char>(i);
  for (std::size_t n : {std::size_t{254}, std::size_t{255}, std::size_t{256}}) {
    std::string metin = "{\"b64\":\"";
    base64Ekle(metin, std::string_view(tum).substr(0, n));
    ASSERT_EQ(metin.compare(0, 8, "{\"b64\":\""), 0);
    EXPECT_EQ(metin.substr(8), base64Kodla(tum.substr(0, n)));
    std::string cikti;
    EXPECT_FALSE(base64Coz(metin.substr(8), cikti));
    EXPECT_EQ(cikti, tum.substr(0, n));
  }
}

}  // namespace
