// Fuzz target of the setup screen's request handler. The input is the request as lines:
// method, path, Host header, X-Jeton header, then the body. A Host of "=" stands for the
// listener's own address, a token of "=" for the screen's token, "-" for a missing header.
// Operations that would start a download, an installer or a quit only count; the others run
// for real in a scratch data folder without PHP.
//
// Checked: an operation runs exactly when the request is a POST with the right Host and
// token; a refused request never carries the token; every answer forbids caching and
// framing; an operation answers with a JSON object holding "ok" (and "mesaj" when false).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "fuzz_ortak.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"
#include "kurulum/sihirbaz.hpp"

using json = nlohmann::json;

namespace {

constexpr int kPort = 41234;
const char* const kJeton = "Zk9vYmFyQmF6UXV4MDEyMzQ1";

class SayanSihirbaz : public Sihirbaz {
 public:
  using Sihirbaz::Sihirbaz;
  json islem(const std::string& ad, const json& a) override {
    ++cagri;
    static const std::set<std::string> sayilan = {"bilesen-hazirla", "guncelle-uygula"};
    if (sayilan.count(ad)) return {{"ok", true}};
    return Sihirbaz::islem(ad, a);
  }
  int cagri = 0;
};

SayanSihirbaz& isleyici() {
  static SayanSihirbaz& s = [&]() -> SayanSihirbaz& {
    const std::string k = fuzzKlasoru("sihirbaz");
    klasorleriAyarla(k, k);
    DENETLE(!klasorOlustur(yol(k, "gunluk")) && !klasorOlustur(yol(k, "depo")),
            "cannot make the data folder's folders");
    // No PHP anywhere: the operations that would run it answer that it is missing.
#ifdef _WIN32
    _putenv_s("PATH", "");
#else
    setenv("PATH", "/yok", 1);
#endif
    return *new SayanSihirbaz(kJeton, std::make_shared<TekSeferlik>(), "servis");
  }();
  return s;
}

std::string satir(const std::string& girdi, std::size_t& bas) {
  std::size_t son = girdi.find('\n', bas);
  if (son == std::string::npos) son = girdi.size();
  std::string s = girdi.substr(bas, son - bas);
  bas = son < girdi.size() ? son + 1 : son;
  return s;
}

std::string kucuk(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* veri, size_t boyut) {
  SayanSihirbaz& s = isleyici();
  const std::string girdi(reinterpret_cast<const char*>(veri), boyut);
  std::size_t bas = 0;
  SihirbazIstek istek;
  istek.Yontem = satir(girdi, bas);
  istek.Yol = satir(girdi, bas);
  const std::string host = satir(girdi, bas);
  const std::string jeton = satir(girdi, bas);
  istek.HostVar = host != "-";
  istek.Host = host == "=" ? "127.0.0.1:" + std::to_string(kPort) : istek.HostVar ? host : "";
  istek.JetonVar = jeton != "-";
  istek.Jeton = jeton == "=" ? kJeton : istek.JetonVar ? jeton : "";
  istek.Govde = girdi.substr(bas);

  const std::string p = ":" + std::to_string(kPort);
  const bool hostDogru = istek.HostVar && (kucuk(istek.Host) == "127.0.0.1" + p ||
                                           kucuk(istek.Host) == "localhost" + p);
  const bool islemli =
      hostDogru && istek.Yontem == "POST" && istek.JetonVar && istek.Jeton == kJeton;

  const int once = s.cagri;
  const SihirbazYanit y = s.ServeHTTP(istek, kPort);
  DENETLE(s.islemIstegiMi(istek, kPort) == islemli, "operation test disagrees");
  DENETLE((s.cagri != once) == islemli, islemli ? "operation did not run" : "unchecked operation");
  DENETLE(y.Durum == 200 || y.Durum == 403, "status " + std::to_string(y.Durum));
  if (!hostDogru) {
    DENETLE(y.Durum == 403, "a foreign Host was answered");
    DENETLE(y.Govde.find(kJeton) == std::string::npos, "the token went to a foreign Host");
  }
  if (y.Durum == 403) DENETLE(y.Govde.find(kJeton) == std::string::npos, "refusal holds the token");
  bool onbellek = false, cerceve = false;
  std::string tur;
  for (const auto& [ad, deger] : y.Basliklar) {
    if (ad == "Cache-Control" && deger == "no-store") onbellek = true;
    if (ad == "X-Frame-Options" && deger == "DENY") cerceve = true;
    if (ad == "Content-Type") tur = deger;
  }
  DENETLE(onbellek && cerceve, "an answer that may be cached or framed");
  if (islemli) {
    DENETLE(tur.rfind("application/json", 0) == 0, "operation answer of type " + tur);
    const json j = json::parse(y.Govde, nullptr, false);
    DENETLE(j.is_object() && j.contains("ok") && j["ok"].is_boolean(),
            "operation answer without ok: " + y.Govde);
    if (!j["ok"].get<bool>()) {
      DENETLE(j.contains("mesaj") && j["mesaj"].is_string(), "failure without a message");
    }
  }
  return 0;
}
