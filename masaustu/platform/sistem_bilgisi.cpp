// System information, the portable half: forming the device identifier from its sources.
#include "platform/sistem_bilgisi.hpp"

#include <regex>
#include <vector>

#include "platform/ozet.hpp"

std::string kimlikHesapla(const std::string& onek, const std::string& makineGuid,
                          const std::string& urunUuid, const std::string& makineAdi) {
  std::vector<std::string> parcalar;
  if (!makineGuid.empty()) parcalar.push_back(makineGuid);
  if (!urunUuid.empty() && urunUuid.rfind("FFFFFFFF", 0) != 0 &&
      urunUuid.rfind("00000000", 0) != 0) {
    parcalar.push_back(urunUuid);
  }
  if (parcalar.empty()) parcalar.push_back(makineAdi);
  std::string birlesik;
  for (std::size_t i = 0; i < parcalar.size(); ++i) {
    if (i) birlesik += "|";
    birlesik += parcalar[i];
  }
  return onek + sha256Hex(birlesik).substr(0, 60);
}

std::string makineGuidAyikla(const std::string& regCiktisi) {
  static const std::regex desen(R"(MachineGuid\s+REG_SZ\s+(\S+))");
  std::smatch m;
  if (std::regex_search(regCiktisi, m, desen)) return m[1].str();
  return "";
}
