// The HTTP client of the Linux edition, through libcurl: one deadline for the exchange,
// redirects (never from https down to http), the body whole or in pieces. libcurl is loaded
// on the first request: most starts make none before the window is up.
#include <curl/curl.h>

#include <chrono>
#include <string>

#include "platform/http_istemci.hpp"
#include "platform/kitaplik_linux.hpp"
#include "platform/metin.hpp"

namespace {

// The libcurl functions the client calls, taken from the library loaded by name.
struct CurlIslevleri {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_cleanup)(CURL*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

// Returns the functions of libcurl 4 (initialised once), or nullptr when it cannot be loaded.
const CurlIslevleri* curl() {
  static const CurlIslevleri* islevler = []() -> const CurlIslevleri* {
    static Kitaplik k({"libcurl.so.4", "libcurl-gnutls.so.4"});
    static CurlIslevleri f;
    if (!(k.al(f.global_init, "curl_global_init") && k.al(f.easy_init, "curl_easy_init") &&
          k.al(f.easy_setopt, "curl_easy_setopt") && k.al(f.easy_perform, "curl_easy_perform") &&
          k.al(f.easy_getinfo, "curl_easy_getinfo") && k.al(f.easy_cleanup, "curl_easy_cleanup") &&
          k.al(f.slist_append, "curl_slist_append") &&
          k.al(f.slist_free_all, "curl_slist_free_all")))
      return nullptr;
    f.global_init(CURL_GLOBAL_DEFAULT);
    return &f;
  }();
  return islevler;
}

// Frees an easy handle and its header list on every way out.
struct CurlIstek {
  CURL* c = nullptr;
  curl_slist* basliklar = nullptr;
  ~CurlIstek() {
    if (basliklar) curl()->slist_free_all(basliklar);
    if (c) curl()->easy_cleanup(c);
  }
};

struct CurlAktarim {
  CURL* c = nullptr;
  HttpYanit* yanit = nullptr;
  const HttpParca* parca = nullptr;
  const HttpIstek* istek = nullptr;
  bool basladi = false;     // the piece function has seen the headers
  bool durduruldu = false;  // the piece function asked to stop
  bool yavas = false;       // the lowest speed was not reached
  bool vazgecildi = false;  // the request's own stop was asked for
  // The window over which the speed is measured: its start and the bytes by then.
  std::chrono::steady_clock::time_point pencereBasi = std::chrono::steady_clock::now();
  curl_off_t pencereBayti = 0;
};

// libcurl's progress function, called often during the exchange and about once a second
// while nothing arrives: the request's stop and its lowest speed. Non-zero ends the exchange.
int curlIlerleme(void* kullanici, curl_off_t, curl_off_t alinan, curl_off_t, curl_off_t) {
  auto& a = *static_cast<CurlAktarim*>(kullanici);
  if (a.istek->Vazgec && a.istek->Vazgec()) {
    a.vazgecildi = true;
    return 1;
  }
  if (a.istek->HizSuresi.count() > 0) {
    const auto simdi = std::chrono::steady_clock::now();
    if (simdi - a.pencereBasi >= a.istek->HizSuresi) {
      const long long gereken = a.istek->EnDusukHiz * a.istek->HizSuresi.count() / 1000;
      if (alinan - a.pencereBayti < gereken) {
        a.yavas = true;
        return 1;
      }
      a.pencereBasi = simdi;
      a.pencereBayti = alinan;
    }
  }
  return 0;
}

// Returns the Turkish text of a libcurl error.
std::string curlHataMetni(CURLcode r) {
  switch (r) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "bu adres türü desteklenmiyor";
    case CURLE_URL_MALFORMAT:
      return "adres geçersiz";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "vekil sunucunun adı çözülemedi";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "sunucunun adı çözülemedi";
    case CURLE_COULDNT_CONNECT:
      return "sunucuya bağlanılamadı";
    case CURLE_SSL_CONNECT_ERROR:
      return "güvenli bağlantı kurulamadı";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "sunucunun sertifikası doğrulanamadı";
    case CURLE_SSL_CACERT_BADFILE:
      return "sertifika deposu okunamadı";
    case CURLE_GOT_NOTHING:
      return "sunucu yanıt vermedi";
    case CURLE_SEND_ERROR:
      return "veri gönderilemedi, bağlantı koptu";
    case CURLE_RECV_ERROR:
      return "veri alınamadı, bağlantı koptu";
    case CURLE_PARTIAL_FILE:
      return "yanıt yarıda kesildi";
    case CURLE_TOO_MANY_REDIRECTS:
      return "çok fazla yönlendirme";
    case CURLE_WRITE_ERROR:
      return "alınan veri yazılamadı";
    case CURLE_OUT_OF_MEMORY:
      return "bellek yetmedi";
    case CURLE_WEIRD_SERVER_REPLY:
      return "sunucunun yanıtı anlaşılamadı";
    default:
      return "bağlantı hatası (curl " + std::to_string(static_cast<int>(r)) + ")";
  }
}

// Fills the status and length of the final answer (after redirects) once.
void yanitBasi(CurlAktarim& a) {
  if (a.basladi) return;
  a.basladi = true;
  long kod = 0;
  curl()->easy_getinfo(a.c, CURLINFO_RESPONSE_CODE, &kod);
  a.yanit->Durum = static_cast<int>(kod);
  curl_off_t uz = -1;
  curl()->easy_getinfo(a.c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &uz);
  if (uz >= 0) a.yanit->Uzunluk = static_cast<long long>(uz);
}

size_t curlBaslik(char* veri, size_t boyut, size_t adet, void* kullanici) {
  auto& a = *static_cast<CurlAktarim*>(kullanici);
  std::string satir(veri, boyut * adet);
  while (!satir.empty() && (satir.back() == '\n' || satir.back() == '\r')) satir.pop_back();
  // Every answer of a redirect chain starts with its status line; keep the last one's.
  if (satir.rfind("HTTP/", 0) == 0) {
    a.yanit->Basliklar.clear();
  } else if (size_t i = satir.find(':'); i != std::string::npos) {
    a.yanit->Basliklar.emplace_back(satir.substr(0, i), bosluklariKirp(satir.substr(i + 1)));
  }
  return boyut * adet;
}

size_t curlGovde(char* veri, size_t boyut, size_t adet, void* kullanici) {
  auto& a = *static_cast<CurlAktarim*>(kullanici);
  const size_t n = boyut * adet;
  if (!a.parca || !*a.parca) {
    a.yanit->Govde.append(veri, n);
    return n;
  }
  if (!a.basladi) {
    yanitBasi(a);
    if (!(*a.parca)(*a.yanit, std::string_view())) {
      a.durduruldu = true;
      return 0;
    }
  }
  if (!(*a.parca)(*a.yanit, std::string_view(veri, n))) {
    a.durduruldu = true;
    return 0;
  }
  return n;
}

Hata curlGonder(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca) {
  yanit = HttpYanit{};
  const CurlIslevleri* cf = curl();
  if (!cf) return Hata("HTTP istemcisi başlatılamadı");
  CurlIstek ci;
  ci.c = cf->easy_init();
  if (!ci.c) return Hata("HTTP istemcisi başlatılamadı");
  CurlAktarim a;
  a.c = ci.c;
  a.yanit = &yanit;
  a.parca = &parca;
  a.istek = &istek;

  CURL* c = ci.c;
  cf->easy_setopt(c, CURLOPT_URL, istek.Adres.c_str());
  cf->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  cf->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Like any browser the client follows redirects (the Visual C++ link is one), but never
  // from https down to plain http.
  // A request kept to its own site follows none here: httpGonder decides each hop.
  const bool guvenli = istek.Adres.rfind("https://", 0) == 0;
  cf->easy_setopt(c, CURLOPT_FOLLOWLOCATION, istek.Yon == Yonlendirme::Izle ? 1L : 0L);
  cf->easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  cf->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, guvenli ? "https" : "http,https");
  if (istek.Vazgec || istek.HizSuresi.count() > 0) {
    cf->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, curlIlerleme);
    cf->easy_setopt(c, CURLOPT_XFERINFODATA, &a);
    cf->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  }
  cf->easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(istek.Sinir.count()));
  cf->easy_setopt(c, CURLOPT_USERAGENT, httpAjani().c_str());
  cf->easy_setopt(c, CURLOPT_HEADERFUNCTION, curlBaslik);
  cf->easy_setopt(c, CURLOPT_HEADERDATA, &a);
  cf->easy_setopt(c, CURLOPT_WRITEFUNCTION, curlGovde);
  cf->easy_setopt(c, CURLOPT_WRITEDATA, &a);
  if (!istek.Govde.empty() || istek.Yontem == "POST" || istek.Yontem == "PUT") {
    cf->easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(istek.Govde.size()));
    cf->easy_setopt(c, CURLOPT_POSTFIELDS, istek.Govde.data());
  }
  // GET and POST follow from the body; a custom method word would also be sent to every
  // address of a redirect, so only other methods get one.
  if (istek.Yontem == "HEAD") {
    cf->easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (istek.Yontem != "GET" && istek.Yontem != "POST") {
    cf->easy_setopt(c, CURLOPT_CUSTOMREQUEST, istek.Yontem.c_str());
  }
  // No "Expect: 100-continue" round trip for bodies.
  ci.basliklar = cf->slist_append(ci.basliklar, "Expect:");
  for (const auto& [ad, deger] : istek.Basliklar) {
    ci.basliklar = cf->slist_append(ci.basliklar, (ad + ": " + deger).c_str());
  }
  cf->easy_setopt(c, CURLOPT_HTTPHEADER, ci.basliklar);

  const CURLcode r = cf->easy_perform(c);
  if (r == CURLE_OK) {
    if (parca && !a.basladi) {
      yanitBasi(a);
      if (!parca(yanit, std::string_view())) return Hata("HTTP aktarımı durduruldu");
    }
    if (!a.basladi) yanitBasi(a);
    return {};
  }
  // A status that arrived stays in the answer, so callers tell a broken body from no answer.
  long kod = 0;
  cf->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &kod);
  if (!a.basladi && kod > 0) yanitBasi(a);
  if (a.vazgecildi) return Hata("HTTP aktarımı durduruldu", kHataVazgecildi);
  if (a.yavas) return Hata("HTTP aktarımı çok yavaş", kHataYavas);
  if (a.durduruldu) return Hata("HTTP aktarımı durduruldu");
  if (r == CURLE_OPERATION_TIMEDOUT) return Hata("HTTP isteği zaman aşımına uğradı");
  return Hata("HTTP isteği başarısız: " + curlHataMetni(r));
}

}  // namespace

Hata httpGonderSistem(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca) {
  return curlGonder(istek, yanit, parca);
}
