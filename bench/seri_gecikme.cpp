// The delay from a write on the other side of a pseudo-terminal to its "seri.veri" event in
// a page of the Linux edition's real window (goal: median under 5 ms). Run by hand under a
// display and a session bus:
//   dbus-run-session -- build/linux/bench/bench_seri_gecikme [samples, default 200]
// Two figures: the way there and back (write, event in the page, the page's message back to
// the launcher), timed by the launcher's clock alone: an upper bound of the delay, checked
// against the goal; and the page's own view, its clock against the writer's (both the
// machine's real-time clock, which pages see to the millisecond).
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ortam.hpp"
#include "pencere.hpp"
#include "platform.hpp"
#include "seri.hpp"
#include "terazi_hid.hpp"
#include "yerlesik.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int adet = argc > 1 ? std::atoi(argv[1]) : 200;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "bir ekran gerekli (DISPLAY)\n");
    return 2;
  }
  fs::path kok = fs::temp_directory_path() / ("vorlek-bench-gecikme-" + std::to_string(::getpid()));
  fs::create_directories(kok / "veri" / "gunluk");
  fs::create_directories(kok / "class" / "tty" / "ttyVB0");
  fs::create_directories(kok / "devices" / "ttyVB0");
  fs::create_directories(kok / "dev");
  fs::create_directory_symlink(kok / "devices" / "ttyVB0", kok / "class" / "tty" / "ttyVB0" / "device");
  klasorleriAyarla(kok.string(), (kok / "veri").string());
  int ana = -1, yan = -1;
  if (::openpty(&ana, &yan, nullptr, nullptr, nullptr) != 0) return 1;
  fs::create_symlink(::ttyname(yan), kok / "dev" / "ttyVB0");
  seriKokleriDegistir((kok / "class" / "tty").string(), (kok / "dev").string());
  hidArkaUcDegistir({[] { return std::vector<hidAygit>{}; }, nullptr});

  std::mutex kilit;
  std::condition_variable cv;
  nlohmann::json son;
  std::vector<double> donus;
  auto simdiUs = [] {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  sayfaHizmetleriDegistir({nullptr,
                           [&](const std::string& baslik, const std::string& govde) {
                             if (baslik == "yanki") {
                               const long long t = std::atoll(govde.c_str());
                               std::lock_guard<std::mutex> k(kilit);
                               if (t > 0) donus.push_back((simdiUs() - t) / 1000.0);
                               return;
                             }
                             if (baslik != "gecikme") return;
                             std::lock_guard<std::mutex> k(kilit);
                             son = nlohmann::json::parse(govde, nullptr, false);
                             cv.notify_all();
                           },
                           nullptr});
  auto bekle = [&](const char* alan) {
    std::unique_lock<std::mutex> k(kilit);
    cv.wait_for(k, std::chrono::seconds(30),
                [&] { return son.is_object() && (son.contains(alan) || son.contains("hata")); });
    return son.is_object() ? son : nlohmann::json::object();
  };

  const int port = sistemPortu();
  std::shared_ptr<Surec> php;
  Komut k = gizliKomut("php", {"-S", "127.0.0.1:" + std::to_string(port), "-t",
                               fs::path(__FILE__).parent_path().string()});
  k.Bagli = true;
  if (surecBaslat(k, php) || !portHazirMi(port, std::chrono::seconds(10))) {
    std::fprintf(stderr, "php -S başlatılamadı\n");
    return 1;
  }

  std::vector<double> olcum;
  std::string hata;
  std::thread surucu([&] {
    nlohmann::json j = bekle("hazir");
    if (!j.contains("hazir")) {
      hata = j.value("hata", "sayfa portu açmadı");
    } else {
      for (int i = 0; i < adet; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto t = simdiUs();
        const std::string satir = std::to_string(t) + "\n";
        if (::write(ana, satir.data(), satir.size()) < 0) break;
      }
      if (::write(ana, "son\n", 4) < 0) hata = "yazılamadı";
      j = bekle("olcum");
      if (j.contains("olcum")) {
        for (const auto& v : j["olcum"]) olcum.push_back(v.get<double>());
      } else {
        hata = j.value("hata", "sonuç gelmedi");
      }
    }
    pencereKapat();
  });
  PencereAyar a;
  a.Adres = "http://127.0.0.1:" + std::to_string(port) + "/seri_gecikme.html";
  a.Profil = "uygulama";
  Hata h = yerlesikCalistir(a);
  surucu.join();
  php->sonlandir();
  php->bekle();
  ::close(ana);
  ::close(yan);
  std::error_code e;
  fs::remove_all(kok, e);
  if (h || !hata.empty() || olcum.empty()) {
    std::fprintf(stderr, "ölçülemedi: %s%s\n", h.metin().c_str(), hata.c_str());
    return 1;
  }
  std::sort(olcum.begin(), olcum.end());
  std::vector<double> d;
  {
    std::lock_guard<std::mutex> kl(kilit);
    d = donus;
  }
  if (d.empty()) {
    std::fprintf(stderr, "ölçülemedi: yanıt gelmedi\n");
    return 1;
  }
  std::sort(d.begin(), d.end());
  const double ortanca = d[d.size() / 2];
  std::printf("gidiş-dönüş, %zu ölçüm: ortanca %.2f ms, %%90 %.2f ms, en çok %.2f ms\n", d.size(),
              ortanca, d[d.size() * 9 / 10], d.back());
  std::printf("sayfanın saatiyle, %zu ölçüm: ortanca %.0f ms, %%90 %.0f ms\n", olcum.size(),
              olcum[olcum.size() / 2], olcum[olcum.size() * 9 / 10]);
  std::printf("hedef: yazmadan olaya ortanca < 5 ms (gidiş-dönüş üst sınırıyla) %s\n",
              ortanca < 5.0 ? "TAMAM" : "HEDEFİN ALTINDA");
  return 0;
}
