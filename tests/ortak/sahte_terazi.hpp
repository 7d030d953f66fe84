// A USB scale's report source for tests, where no scale can be plugged in: it hands out the
// reports that the test gives it, then the error that the test sets, or waits until closed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "cihaz/terazi_hid.hpp"

class SahteKaynak : public hidOkuyucu {
 public:
  void ver(std::vector<std::uint8_t> rapor) {
    std::lock_guard<std::mutex> k(kilit_);
    raporlar_.push_back(std::move(rapor));
    cv_.notify_all();
  }
  void bozul(const std::string& metin) {
    std::lock_guard<std::mutex> k(kilit_);
    hata_ = Hata(metin);
    cv_.notify_all();
  }
  Hata Kapat() override {
    std::lock_guard<std::mutex> k(kilit_);
    ++kapatma_;
    kapali_ = true;
    cv_.notify_all();
    return Hata();
  }
  Hata RaporOku(std::vector<std::uint8_t>& rapor) override {
    std::unique_lock<std::mutex> k(kilit_);
    // Bounded: a scale that is never closed still lets the test end.
    cv_.wait_for(k, std::chrono::seconds(20), [this] { return kapali_ || hata_ || !raporlar_.empty(); });
    if (kapali_) return Hata("kapalı");
    if (!raporlar_.empty()) {
      rapor = std::move(raporlar_.front());
      raporlar_.pop_front();
      return Hata();
    }
    return hata_ ? hata_ : Hata("süre doldu");
  }
  int kapatma() {
    std::lock_guard<std::mutex> k(kilit_);
    return kapatma_;
  }

 private:
  std::mutex kilit_;
  std::condition_variable cv_;
  std::deque<std::vector<std::uint8_t>> raporlar_;
  Hata hata_;
  bool kapali_ = false;
  int kapatma_ = 0;
};


// Restores the platform's way of finding and opening scales when the test ends, however it
// ends.
struct HidArkaUcGeriAl {
  ~HidArkaUcGeriAl() { hidArkaUcDegistir({}); }
};
