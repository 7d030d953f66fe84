#include "test_ortak.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "ortam.hpp"
#include "platform.hpp"

namespace fs = std::filesystem;

GeciciKlasor::GeciciKlasor() {
  static std::atomic<int> sayac{0};
  auto an = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path p = fs::temp_directory_path() /
               ("vorlek-test-" + std::to_string(an) + "-" + std::to_string(sayac++));
  fs::create_directories(p);
  yol_ = yolMetni(p);
}

GeciciKlasor::~GeciciKlasor() {
  std::error_code e;
  fs::remove_all(fsYol(yol_), e);
}

void VeriKlasoruTesti::SetUp() { klasorleriAyarla(program_.yol(), veri_.yol()); }

std::string kaynakKlasoru() { return VORLEK_KAYNAK_KLASORU; }
std::string derlemeKlasoru() { return VORLEK_DERLEME_KLASORU; }
