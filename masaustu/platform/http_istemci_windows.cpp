// The HTTP client of the Windows edition, through WinHTTP: asynchronous operations waited for
// against one deadline for the whole exchange, redirects included.
#include <windows.h>

#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/http_istemci.hpp"
#include "platform/metin.hpp"
#include "platform/metin_windows.hpp"

namespace {

// Closes a WinHTTP handle when it goes out of scope.
struct WinHttpTutamac {
  HINTERNET h = nullptr;
  explicit WinHttpTutamac(HINTERNET x) : h(x) {}
  ~WinHttpTutamac() {
    if (h) WinHttpCloseHandle(h);
  }
  WinHttpTutamac(const WinHttpTutamac&) = delete;
  WinHttpTutamac& operator=(const WinHttpTutamac&) = delete;
};

// The exchange's own ends, beside WinHTTP's errors (in the range of codes applications define).
constexpr DWORD kYavas = 0xE0000001;
constexpr DWORD kVazgecildi = 0xE0000002;

Hata httpHatasi(DWORD e) {
  switch (e) {
    case kYavas:
      return Hata("HTTP aktarımı çok yavaş", kHataYavas);
    case kVazgecildi:
      return Hata("HTTP aktarımı durduruldu", kHataVazgecildi);
    case ERROR_WINHTTP_TIMEOUT:
    case ERROR_TIMEOUT:
    case 10060:  // WSAETIMEDOUT, which some WinHTTP versions pass on from the socket
      return Hata("HTTP isteği zaman aşımına uğradı");
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return Hata("HTTP isteği başarısız: sunucunun adı çözülemedi");
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case 10061:  // WSAECONNREFUSED
      return Hata("HTTP isteği başarısız: sunucuya bağlanılamadı");
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return Hata("HTTP isteği başarısız: bağlantı koptu");
    case ERROR_WINHTTP_SECURE_FAILURE:
      return Hata("HTTP isteği başarısız: güvenli bağlantı kurulamadı");
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return Hata("HTTP isteği başarısız: adres geçersiz");
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return Hata("HTTP isteği başarısız: yönlendirme izlenemedi");
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return Hata("HTTP isteği başarısız: sunucunun yanıtı anlaşılamadı");
    default:
      return Hata("HTTP isteği başarısız (WinHTTP " + std::to_string(e) + ")");
  }
}

// What one exchange shares with WinHTTP's notifications. The request handle holds a
// reference from the moment its notifications are set until its last one (HANDLE_CLOSING),
// so an operation that completes after the caller gave up still writes into live memory.
struct WinHttpAkis {
  std::mutex m;
  std::condition_variable cv;
  bool tamam = false;  // the operation in progress has completed
  DWORD hata = 0;      // its error; 0 on success
  DWORD okunan = 0;    // the bytes of a completed read
  std::string govde;   // the request body, which WinHTTP reads while it sends
  std::string tampon;  // the buffer of the read in progress
};

void CALLBACK winHttpBildirimi(HINTERNET, DWORD_PTR baglam, DWORD olay, LPVOID bilgi,
                               DWORD uzunluk) {
  auto* tutucu = reinterpret_cast<std::shared_ptr<WinHttpAkis>*>(baglam);
  if (!tutucu) return;
  if (olay == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    delete tutucu;  // the handle's last notification: its reference ends here
    return;
  }
  WinHttpAkis& a = **tutucu;
  std::lock_guard<std::mutex> k(a.m);
  switch (olay) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      a.okunan = uzunluk;
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      const DWORD e = static_cast<const WINHTTP_ASYNC_RESULT*>(bilgi)->dwError;
      a.hata = e ? e : ERROR_WINHTTP_INTERNAL_ERROR;
      break;
    }
    default:
      return;
  }
  a.tamam = true;
  a.cv.notify_all();
}

// WinHTTP works asynchronously here so that the caller waits for each operation itself and
// can stop at one deadline for the whole exchange: name lookup, connecting, sending,
// redirects and the body. Its own per-phase limits, set to the time left before each phase,
// are only a second line; on the deadline the caller stops waiting and closes the handles
// itself, on its own thread, after which it touches them no more.
Hata winHttpGonder(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca) {
  yanit = HttpYanit{};
  const auto son = std::chrono::steady_clock::now() + istek.Sinir;
  auto kalan = [&]() -> DWORD {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  son - std::chrono::steady_clock::now())
                  .count();
    return ms <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(ms, 0x7fffffff));
  };

  std::wstring adres = genis(istek.Adres);
  URL_COMPONENTS p{};
  p.dwStructSize = sizeof p;
  p.dwSchemeLength = static_cast<DWORD>(-1);
  p.dwHostNameLength = static_cast<DWORD>(-1);
  p.dwUrlPathLength = static_cast<DWORD>(-1);
  p.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(adres.c_str(), 0, 0, &p)) return Hata("geçersiz adres: " + istek.Adres);
  const std::wstring sunucu(p.lpszHostName, p.dwHostNameLength);
  std::wstring yolu(p.lpszUrlPath ? p.lpszUrlPath : L"", p.dwUrlPathLength);
  if (p.lpszExtraInfo) yolu.append(p.lpszExtraInfo, p.dwExtraInfoLength);
  if (yolu.empty()) yolu = L"/";
  const bool guvenli = p.nScheme == INTERNET_SCHEME_HTTPS;

  // The system's own proxy settings (Windows 8.1 and later); older systems refuse the flag
  // and get WinHTTP's configured proxy.
  const std::wstring ajan = genis(httpAjani());
  WinHttpTutamac oturum(WinHttpOpen(ajan.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                    WINHTTP_FLAG_ASYNC));
  if (!oturum.h) {
    oturum.h = WinHttpOpen(ajan.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  }
  if (!oturum.h) return httpHatasi(GetLastError());
  WinHttpTutamac baglanti(WinHttpConnect(oturum.h, sunucu.c_str(), p.nPort, 0));
  if (!baglanti.h) return httpHatasi(GetLastError());
  // Declared after its parents, so it is closed first.
  WinHttpTutamac rq(WinHttpOpenRequest(baglanti.h, genis(istek.Yontem).c_str(), yolu.c_str(),
                                       nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                       guvenli ? WINHTTP_FLAG_SECURE : 0));
  if (!rq.h) return httpHatasi(GetLastError());
  // A request kept to its own site follows none here: httpGonder decides each hop.
  if (istek.Yon == Yonlendirme::AyniKaynak) {
    DWORD politika = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(rq.h, WINHTTP_OPTION_REDIRECT_POLICY, &politika, sizeof politika);
  }

  auto akis = std::make_shared<WinHttpAkis>();
  akis->govde = istek.Govde;
  akis->tampon.resize(65536);
  auto* tutucu = new std::shared_ptr<WinHttpAkis>(akis);
  DWORD_PTR baglam = reinterpret_cast<DWORD_PTR>(tutucu);
  if (!WinHttpSetOption(rq.h, WINHTTP_OPTION_CONTEXT_VALUE, &baglam, sizeof baglam) ||
      WinHttpSetStatusCallback(
          rq.h, winHttpBildirimi,
          WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
          0) == WINHTTP_INVALID_STATUS_CALLBACK) {
    const DWORD e = GetLastError();
    delete tutucu;  // no notification will come for it
    return httpHatasi(e);
  }

  // The request's stop and its lowest speed, looked at while the operations run: the bytes of
  // the body so far, and the window over which the speed is measured.
  long long alinan = 0;
  auto pencereBasi = std::chrono::steady_clock::now();
  long long pencereBayti = 0;
  auto denetim = [&](std::chrono::steady_clock::time_point simdi) -> DWORD {
    if (istek.Vazgec && istek.Vazgec()) return kVazgecildi;
    if (istek.HizSuresi.count() <= 0 || simdi - pencereBasi < istek.HizSuresi) return 0;
    if (alinan - pencereBayti < istek.EnDusukHiz * istek.HizSuresi.count() / 1000) return kYavas;
    pencereBasi = simdi;
    pencereBayti = alinan;
    return 0;
  };
  const bool denetimVar = istek.Vazgec || istek.HizSuresi.count() > 0;

  // Starts one operation and waits for its completion, at most until the deadline. Returns 0
  // or the error (ERROR_WINHTTP_TIMEOUT when the deadline came first, kVazgecildi or kYavas
  // when the request's stop or its lowest speed ended it); `okunan` gets the bytes of a read.
  auto islem = [&](auto&& baslat, DWORD* okunan = nullptr) -> DWORD {
    if (kalan() == 0) return ERROR_WINHTTP_TIMEOUT;
    {
      std::lock_guard<std::mutex> k(akis->m);
      akis->tamam = false;
      akis->hata = 0;
      akis->okunan = 0;
    }
    if (!baslat()) {
      const DWORD e = GetLastError();
      return e ? e : ERROR_WINHTTP_INTERNAL_ERROR;
    }
    std::unique_lock<std::mutex> k(akis->m);
    for (;;) {
      const auto simdi = std::chrono::steady_clock::now();
      if (akis->tamam) break;
      if (simdi >= son) return ERROR_WINHTTP_TIMEOUT;
      if (!denetimVar) {
        akis->cv.wait_until(k, son, [&] { return akis->tamam; });
        continue;
      }
      if (const DWORD d = denetim(simdi)) return d;
      // Woken at least four times a second to look at the stop and the speed again.
      akis->cv.wait_until(k, std::min(son, simdi + std::chrono::milliseconds(250)),
                          [&] { return akis->tamam; });
    }
    if (okunan) *okunan = akis->okunan;
    return akis->hata;
  };
  // Gives WinHTTP's receive limit the time left; the headers of the answer have a limit of
  // their own (90 s by default), which gets the same.
  auto alimSiniri = [&](bool basliklar) {
    DWORD zaman = kalan();
    WinHttpSetOption(rq.h, WINHTTP_OPTION_RECEIVE_TIMEOUT, &zaman, sizeof zaman);
    if (basliklar) {
      WinHttpSetOption(rq.h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &zaman, sizeof zaman);
    }
  };

  for (const auto& [ad, deger] : istek.Basliklar) {
    const std::wstring satir = genis(ad + ": " + deger);
    WinHttpAddRequestHeaders(rq.h, satir.c_str(), static_cast<DWORD>(satir.size()),
                             WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
  }
  {
    const int k = static_cast<int>(kalan());
    if (k == 0) return httpHatasi(ERROR_WINHTTP_TIMEOUT);  // 0 would mean no limit
    WinHttpSetTimeouts(rq.h, k, k, k, k);
  }
  const DWORD govdeUz = static_cast<DWORD>(akis->govde.size());
  DWORD e = islem([&] {
    return WinHttpSendRequest(rq.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                              govdeUz ? akis->govde.data() : nullptr, govdeUz, govdeUz, baglam);
  });
  if (e == 0) {
    alimSiniri(true);
    e = islem([&] { return WinHttpReceiveResponse(rq.h, nullptr); });
  }
  if (e != 0) return httpHatasi(e);

  DWORD durum = 0, boy = sizeof durum;
  if (!WinHttpQueryHeaders(rq.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &durum, &boy, WINHTTP_NO_HEADER_INDEX)) {
    return httpHatasi(GetLastError());
  }
  yanit.Durum = static_cast<int>(durum);
  DWORD ham = 0;
  WinHttpQueryHeaders(rq.h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                      &ham, WINHTTP_NO_HEADER_INDEX);
  if (ham > 0) {
    std::wstring metin(ham / sizeof(wchar_t) + 1, L'\0');
    if (WinHttpQueryHeaders(rq.h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                            metin.data(), &ham, WINHTTP_NO_HEADER_INDEX)) {
      metin.resize(ham / sizeof(wchar_t));
      const std::string basliklar = dar(metin);
      size_t bas = basliklar.find("\r\n");  // after the status line
      while (bas != std::string::npos && bas + 2 < basliklar.size()) {
        bas += 2;
        size_t sonu = basliklar.find("\r\n", bas);
        const std::string satir =
            basliklar.substr(bas, sonu == std::string::npos ? std::string::npos : sonu - bas);
        if (size_t i = satir.find(':'); i != std::string::npos) {
          yanit.Basliklar.emplace_back(satir.substr(0, i), bosluklariKirp(satir.substr(i + 1)));
        }
        bas = sonu;
      }
    }
  }
  const std::string uzunluk = yanit.baslik("Content-Length");
  if (!uzunluk.empty()) {
    char* bit = nullptr;
    const long long n = std::strtoll(uzunluk.c_str(), &bit, 10);
    if (bit && *bit == '\0' && n >= 0) yanit.Uzunluk = n;
  }

  if (parca && !parca(yanit, std::string_view())) return Hata("HTTP aktarımı durduruldu");
  for (;;) {
    alimSiniri(false);
    DWORD okunan = 0;
    // Asynchronous reads report their size in the notification only.
    e = islem(
        [&] {
          return WinHttpReadData(rq.h, akis->tampon.data(), static_cast<DWORD>(akis->tampon.size()),
                                 nullptr);
        },
        &okunan);
    if (e != 0) return httpHatasi(e);
    if (okunan == 0) break;
    alinan += okunan;
    const std::string_view p(akis->tampon.data(), okunan);
    if (parca) {
      if (!parca(yanit, p)) return Hata("HTTP aktarımı durduruldu");
    } else {
      yanit.Govde.append(p);
    }
  }
  // A body that ends before its announced length broke off.
  if (yanit.Uzunluk && alinan < *yanit.Uzunluk && istek.Yontem != "HEAD") {
    return Hata("HTTP yanıtı yarıda kesildi");
  }
  return {};
}

}  // namespace

Hata httpGonderSistem(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca) {
  return winHttpGonder(istek, yanit, parca);
}
