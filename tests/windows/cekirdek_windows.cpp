// Windows edition under Wine: the system commands behind the device identifier, and hidden
// children of the system's own programs.
#include <gtest/gtest.h>

#include <regex>

#include "platform/platform.hpp"

TEST(WindowsSistem, RegistryGuidBecomesTheIdentifier) {
  const std::string cikti =
      komutCikti("reg", {"query", "HKLM\\SOFTWARE\\Microsoft\\Cryptography", "/v", "MachineGuid"});
  const std::string guid = makineGuidAyikla(cikti);
  ASSERT_FALSE(guid.empty()) << cikti;
  const std::string kimlik = donanimKimligi();
  EXPECT_TRUE(std::regex_match(kimlik, std::regex("WIN-[0-9a-f]{60}"))) << kimlik;
  // Without PowerShell (as under Wine) the product UUID contributes nothing.
  const std::string uuid =
      komutCikti("powershell",
                 {"-NoProfile", "-Command", "(Get-CimInstance Win32_ComputerSystemProduct).UUID"});
  EXPECT_EQ(kimlik, kimlikHesapla("WIN-", guid, uuid, bilgisayarAdi()));
  EXPECT_EQ(isletimAdi().substr(isletimAdi().size() - 4), " x64");
}

TEST(WindowsSistem, HiddenChildOutputIsCollectedAndTrimmed) {
  EXPECT_EQ(komutCikti("cmd", {"/c", "echo merhaba"}), "merhaba");
  EXPECT_EQ(komutCikti("cmd", {"/c", "exit 2"}), "");
}
