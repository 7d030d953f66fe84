#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../sunucu/deneme_http.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"

namespace {

DenemeYanit yanitla(const std::string&, const std::string& yol) {
  DenemeYanit y;
  const std::string uzun(300000, 'u');
  if (yol == "/tamam") {
    y.Govde = "merhaba";
    y.Basliklar = {{"X-Deneme", "evet"}};
  } else if (yol == "/yok") {
    y.Durum = 404;
    y.Govde = "{\"ok\":false}";
  } else if (yol == "/uzunluksuz") {
    y.Govde = uzun;
    y.UzunlukYok = true;
  } else if (yol == "/kesik") {
    y.Govde = uzun;
    y.Kesme = 1000;
  } else if (yol == "/yavas") {
    y.Govde = uzun;
    y.BeklemeMs = 4000;
  } else if (yol == "/yonlendir") {
    y.Durum = 302;
    y.Basliklar = {{"Location", "/tamam"}};
  } else if (yol == "/buyuk") {
    y.Govde = uzun;
  } else if (yol == "/bos") {
    y.Govde = "";
  } else {
    y.Durum = 500;
  }
  return y;
}

HttpIstek get(const DenemeHttp& s, const std::string& yol) {
  HttpIstek i;
  i.Adres = s.adres() + yol;
  i.Sinir = std::chrono::seconds(20);
  return i;
}

}  // namespace

TEST(HttpIstemci, StatusBodyAndHeadersOfAnswers) {
  DenemeHttp s(yanitla);
  struct Durum {
    std::string yol;
    int durum;
    std::string govde;
  };
  const Durum durumlar[] = {
      {"/tamam", 200, "merhaba"},
      {"/yok", 404, "{\"ok\":false}"},  // any status is an answer
      {"/yonlendir", 200, "merhaba"},   // redirects are followed
      {"/uzunluksuz", 200, std::string(300000, 'u')},
      {"/bos", 200, ""},
  };
  for (const Durum& d : durumlar) {
    HttpYanit y;
    Hata h = httpGonder(get(s, d.yol), y);
    ASSERT_FALSE(h) << d.yol << ": " << h.metin();
    EXPECT_EQ(y.Durum, d.durum) << d.yol;
    EXPECT_EQ(y.Govde, d.govde) << d.yol;
  }
  HttpYanit y;
  ASSERT_FALSE(httpGonder(get(s, "/tamam"), y));
  EXPECT_EQ(y.baslik("x-DENEME"), "evet");
  EXPECT_EQ(y.baslik("Yok-Boyle"), "");
  ASSERT_TRUE(y.Uzunluk.has_value());
  EXPECT_EQ(*y.Uzunluk, 7);
  ASSERT_FALSE(httpGonder(get(s, "/uzunluksuz"), y));
  EXPECT_FALSE(y.Uzunluk.has_value());
}

TEST(HttpIstemci, PostSendsBodyAndHeaders) {
  DenemeHttp s(yanitla);
  HttpIstek i = get(s, "/tamam");
  i.Yontem = "POST";
  i.Govde = "{\"a\":1}";
  i.Basliklar = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  HttpYanit y;
  ASSERT_FALSE(httpGonder(i, y));
  auto istekler = s.istekler();
  ASSERT_EQ(istekler.size(), 1u);
  EXPECT_EQ(istekler[0].Yontem, "POST");
  EXPECT_EQ(istekler[0].Govde, "{\"a\":1}");
  EXPECT_NE(istekler[0].Basliklar.find("Content-Type: application/json"), std::string::npos);
  EXPECT_NE(istekler[0].Basliklar.find("Accept: application/json"), std::string::npos);
}

TEST(HttpIstemci, PiecesStreamAndCanStopTheExchange) {
  DenemeHttp s(yanitla);
  std::string toplanan;
  size_t parcaSayisi = 0, enBuyuk = 0;
  int gorulenDurum = 0;
  HttpYanit y;
  Hata h = httpGonder(get(s, "/buyuk"), y, [&](const HttpYanit& yt, std::string_view p) {
    gorulenDurum = yt.Durum;
    toplanan.append(p);
    ++parcaSayisi;
    enBuyuk = std::max(enBuyuk, p.size());
    return true;
  });
  ASSERT_FALSE(h) << h.metin();
  EXPECT_EQ(gorulenDurum, 200);
  EXPECT_EQ(toplanan, std::string(300000, 'u'));
  EXPECT_TRUE(y.Govde.empty());  // the piece function took the body
  EXPECT_GT(parcaSayisi, 1u);

  h = httpGonder(get(s, "/buyuk"), y, [](const HttpYanit&, std::string_view p) {
    return p.empty();  // stop at the first piece of the body
  });
  EXPECT_TRUE(h);
  EXPECT_EQ(y.Durum, 200);
}

TEST(HttpIstemci, NoAnswerIsToldApartFromABodyThatBrokeOff) {
  DenemeHttp s(yanitla);
  HttpYanit y;
  // A port nobody listens on: no answer at all, no status.
  const int kapali = sistemPortu();
  ASSERT_GT(kapali, 0);
  HttpIstek i;
  i.Adres = "http://127.0.0.1:" + std::to_string(kapali) + "/x";
  i.Sinir = std::chrono::seconds(10);
  Hata yok = httpGonder(i, y);
  EXPECT_TRUE(yok);
  EXPECT_EQ(y.Durum, 0);
  // Said in Turkish, the same on both editions.
  EXPECT_EQ(yok.metin(), "HTTP isteği başarısız: sunucuya bağlanılamadı");

  // A status arrived, then the body broke off.
  Hata h = httpGonder(get(s, "/kesik"), y);
  EXPECT_TRUE(h);
  EXPECT_EQ(y.Durum, 200);
}

TEST(HttpIstemci, TheLimitCoversTheWholeExchange) {
  DenemeHttp s(yanitla);
  HttpIstek i = get(s, "/yavas");
  i.Sinir = std::chrono::milliseconds(800);
  HttpYanit y;
  const auto bas = std::chrono::steady_clock::now();
  Hata h = httpGonder(i, y);
  EXPECT_TRUE(h);
  EXPECT_EQ(h.metin(), "HTTP isteği zaman aşımına uğradı");
  // Generous: the server stalls for 4 s; the client must give up well before it resumes.
  EXPECT_LT(std::chrono::steady_clock::now() - bas, std::chrono::milliseconds(3800));
}

TEST(HttpIstemci, OneLimitBoundsEveryPhaseAndEveryRedirectTogether) {
  using namespace std::chrono_literals;
  // Each step stays well inside the limit; only their sum exceeds it.
  auto zincir = [](const std::string&, const std::string& yol) {
    DenemeYanit y;
    const int adim = yol.rfind("/adim/", 0) == 0 ? std::atoi(yol.c_str() + 6) : -1;
    if (yol == "/sessiz") {
      y.OnceMs = 30000;  // accepts, reads the request and says nothing (until it is shut down)
    } else if (adim >= 0 && adim < 5) {
      y.OnceMs = 1200;
      y.Durum = 302;
      y.Basliklar = {{"Location", "/adim/" + std::to_string(adim + 1)}};
    } else {
      y.OnceMs = 1200;
      y.Govde = "son";
    }
    return y;
  };
  const std::pair<const char*, bool> durumlar[] = {
      {"/sessiz", true},  // no status ever arrives
      {"/adim/0", false},
  };
  for (const auto& [yol, durumsuz] : durumlar) {
    DenemeHttp s(zincir);  // one each: a client that gave up may still be busy with the last
    HttpIstek i = get(s, yol);
    i.Sinir = 2s;
    HttpYanit y;
    const auto bas = std::chrono::steady_clock::now();
    Hata h = httpGonder(i, y);
    const auto gecen = std::chrono::steady_clock::now() - bas;
    EXPECT_TRUE(h) << yol << ": " << y.Govde;
    if (durumsuz) {
      EXPECT_EQ(y.Durum, 0) << yol;
    }
    EXPECT_GE(gecen, 1500ms) << yol;
    EXPECT_LT(gecen, 3500ms) << yol;
  }
}

TEST(HttpIstemci, AFakeClientReplacesTheRealOne) {
  httpIstemciDegistir([](const HttpIstek& i, HttpYanit& y, const HttpParca&) {
    y.Durum = 299;
    y.Govde = i.Adres;
    return Hata();
  });
  HttpIstek i;
  i.Adres = "http://127.0.0.1:9/sahte";
  HttpYanit y;
  EXPECT_FALSE(httpGonder(i, y));
  EXPECT_EQ(y.Durum, 299);
  EXPECT_EQ(y.Govde, i.Adres);
  httpIstemciDegistir({});
  EXPECT_TRUE(httpGonder(i, y));
}
