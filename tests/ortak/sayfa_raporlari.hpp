// Window tests: a loopback server of the test's own that serves one page of the source tree and
// keeps the JSON objects that the page reports with a POST to "/olay".
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "kurulum/sihirbaz_sunucu.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"

class SayfaRaporlari : public IstekIsleyici {
 public:
  // Serves `sayfa` (a path below the source folder) for every address but "/olay".
  explicit SayfaRaporlari(std::string sayfa) : sayfa_(std::move(sayfa)) {}

  bool govdeGerekir(const SihirbazIstek& istek, int) const override { return istek.Yol == "/olay"; }
  SihirbazYanit ServeHTTP(const SihirbazIstek& istek, int) override {
    SihirbazYanit y;
    if (istek.Yol == "/olay") {
      nlohmann::json j = nlohmann::json::parse(istek.Govde, nullptr, false);
      {
        std::lock_guard<std::mutex> k(kilit_);
        if (j.is_object()) raporlar_.push_back(j);
      }
      degisti_.notify_all();
      y.Govde = "ok";
      return y;
    }
    dosyaOku(kaynakKlasoru() + "/" + sayfa_, y.Govde);
    y.Basliklar = {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}};
    return y;
  }
  // Waits (at most `sure`) for the first report that `uygun` takes and returns it; an empty
  // object when none came.
  nlohmann::json bekle(const std::function<bool(const nlohmann::json&)>& uygun,
                       std::chrono::milliseconds sure) {
    std::unique_lock<std::mutex> k(kilit_);
    nlohmann::json bulunan = nlohmann::json::object();
    degisti_.wait_for(k, sure, [&] {
      for (const auto& r : raporlar_) {
        if (uygun(r)) {
          bulunan = r;
          return true;
        }
      }
      return false;
    });
    return bulunan;
  }

 private:
  const std::string sayfa_;
  std::mutex kilit_;
  std::condition_variable degisti_;
  std::vector<nlohmann::json> raporlar_;
};
