// Helpers shared by the unit tests: a temporary data folder per test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

// Waits (bounded by `sinir`) until `kosul` holds; returns whether it does.
template <typename F>
bool bekle(F kosul, std::chrono::milliseconds sinir = std::chrono::seconds(10)) {
  const auto son = std::chrono::steady_clock::now() + sinir;
  while (std::chrono::steady_clock::now() < son) {
    if (kosul()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return kosul();
}

// GETs `adres` (at most 10 s) and returns its body as JSON: null when there is no answer,
// a discarded value when the body is no JSON.
nlohmann::json getJson(const std::string& adres);

// Removes the folders named on the lines after the first of `metin`: what a child test that
// was killed on purpose left behind. Only temporary test folders are touched.
void cocukKlasorleriniSil(const std::string& metin);

// Makes a fresh temporary folder and removes it (with its contents) at the end.
class GeciciKlasor {
 public:
  GeciciKlasor();
  ~GeciciKlasor();
  GeciciKlasor(const GeciciKlasor&) = delete;
  GeciciKlasor& operator=(const GeciciKlasor&) = delete;
  const std::string& yol() const { return yol_; }

 private:
  std::string yol_;
};

// Sets an environment variable (nullopt: removes it) and puts the old value back at the end.
class GeciciOrtam {
 public:
  GeciciOrtam(const char* ad, std::optional<std::string> deger);
  ~GeciciOrtam();
  GeciciOrtam(const GeciciOrtam&) = delete;
  GeciciOrtam& operator=(const GeciciOrtam&) = delete;

 private:
  std::string ad_;
  std::optional<std::string> eski_;
};

// Listens on 127.0.0.1:port (0: a port the system picks) as another program would, until
// destroyed. port() is 0 when the port could not be had.
class TestDinleyici {
 public:
  explicit TestDinleyici(int port);
  ~TestDinleyici();
  TestDinleyici(const TestDinleyici&) = delete;
  TestDinleyici& operator=(const TestDinleyici&) = delete;
  int port() const { return port_; }

 private:
  struct Ic;
  std::unique_ptr<Ic> ic_;
  int port_ = 0;
};

// A test whose data folder and program folder are fresh temporary folders.
class VeriKlasoruTesti : public ::testing::Test {
 protected:
  void SetUp() override;
  GeciciKlasor veri_;
  GeciciKlasor program_;
};

// Returns the repository's root folder and the build folder, as the running program names
// them (under Wine a Unix path becomes a Z: drive path).
std::string kaynakKlasoru();
std::string derlemeKlasoru();
// Returns a build-time Unix path as the running program names it.
std::string yerelYol(const std::string& unixYolu);
// Returns the path of the child program of the process tests, and of a product's executable.
std::string yankiProgrami();
std::string urunProgrami(const std::string& kod);
