// The maker's update service as the tests need it, on a loopback port: fixed answers for
// "/api/surum" and "/api/surum-indir" that a test sets, and the requests it saw.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "../sunucu/deneme_http.hpp"

class SahteServis {
 public:
  std::string adres() const { return site_.adres(); }
  std::vector<DenemeIstek> istekler() { return site_.istekler(); }

  // Answers the check with `govde` (a JSON text) and status `durum`.
  void denetim(const std::string& govde, int durum = 200) {
    DenemeYanit y;
    y.Durum = durum;
    y.Govde = govde;
    y.Basliklar = {{"Content-Type", "application/json"}};
    site_.koy("/api/surum", y);
  }
  void denetim(DenemeYanit y) { site_.koy("/api/surum", std::move(y)); }
  // Announces `surum` with the check's digest `sha256` (left out when empty).
  void surumVar(const std::string& surum, const std::string& sha256) {
    nlohmann::json j = {{"ok", true}, {"guncelleme", true}, {"surum", surum}};
    if (!sha256.empty()) j["sha256"] = sha256;
    denetim(j.dump());
  }
  // Serves the installer `veri` as the download, with the header digest `baslikOzet` when
  // not empty.
  void kurucu(const std::string& veri, const std::string& baslikOzet = "") {
    DenemeYanit y;
    y.Govde = veri;
    y.Basliklar = {{"Content-Type", "application/octet-stream"}};
    if (!baslikOzet.empty()) y.Basliklar.emplace_back("X-Content-SHA256", baslikOzet);
    site_.koy("/api/surum-indir", std::move(y));
  }
  void indirme(DenemeYanit y) { site_.koy("/api/surum-indir", std::move(y)); }
  // Answers any other path of the service.
  void koy(const std::string& yol, DenemeYanit y) { site_.koy(yol, std::move(y)); }

 private:
  DenemeSite site_;
};

// Returns the request body of the first request to `yol` as JSON (null when none came).
inline nlohmann::json istekGovdesi(const std::vector<DenemeIstek>& istekler,
                                   const std::string& yol) {
  for (const auto& i : istekler) {
    if (i.Yol == yol) return nlohmann::json::parse(i.Govde, nullptr, false);
  }
  return nullptr;
}

// Returns the value of header `ad` (case-insensitive) of a recorded request, or "".
inline std::string istekBasligi(const DenemeIstek& istek, const std::string& ad) {
  auto kucuk = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string aranan = kucuk(ad) + ":";
  size_t bas = 0;
  while (bas < istek.Basliklar.size()) {
    size_t son = istek.Basliklar.find("\r\n", bas);
    if (son == std::string::npos) son = istek.Basliklar.size();
    const std::string satir = istek.Basliklar.substr(bas, son - bas);
    if (kucuk(satir).rfind(aranan, 0) == 0) {
      std::string d = satir.substr(aranan.size());
      const size_t i = d.find_first_not_of(" \t");
      return i == std::string::npos ? "" : d.substr(i);
    }
    bas = son + 2;
  }
  return "";
}
