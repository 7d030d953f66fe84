// Runs the setup screen's server alone, without a window, for the page tests: prints
// "<address> <token>" on one line, "BASLADI" once the start operation ran, and serves until its
// standard input closes. Folders come from VORLEK_VERI / VORLEK_PROGRAM as in the program.
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "cekirdek/ortam.hpp"
#include "kurulum/sihirbaz.hpp"

int main(int argc, char** argv) {
  if (Hata h = klasorleriHazirla()) {
    std::cerr << "klasörler hazırlanamadı: " << h.metin() << "\n";
    return 1;
  }
  const std::string kip = argc > 1 ? argv[1] : "kurulum";
  auto hazir = std::make_shared<TekSeferlik>();
  auto isleyici = std::make_shared<Sihirbaz>(yeniJeton(), hazir, kip);
  SihirbazSunucu sunucu(isleyici);
  if (Hata h = sunucu.baslat()) {
    std::cerr << "sunucu açılamadı: " << h.metin() << "\n";
    return 1;
  }
  std::cout << "http://127.0.0.1:" << sunucu.port() << "/ " << isleyici->jeton() << std::endl;
  std::thread([hazir] {
    // Bounded like everything in the tests: the page tests finish long before.
    if (hazir->bekle(std::chrono::minutes(30))) std::cout << "BASLADI" << std::endl;
  }).detach();
  std::string satir;
  while (std::getline(std::cin, satir)) {
  }
  sunucu.kapat();
  return 0;
}
