// Helpers shared by the unit tests: a temporary data folder per test.
#pragma once

#include <gtest/gtest.h>

#include <string>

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

// A test whose data folder and program folder are fresh temporary folders.
class VeriKlasoruTesti : public ::testing::Test {
 protected:
  void SetUp() override;
  GeciciKlasor veri_;
  GeciciKlasor program_;
};

// Returns the repository's root folder and the build folder.
std::string kaynakKlasoru();
std::string derlemeKlasoru();
