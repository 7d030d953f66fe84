// Fuzz target of the state file: any bytes as "durum.json" are read without harm, and what
// was read is written and read back unchanged; a change through durumDegistir keeps the rest,
// and no temporary file stays behind.
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <string>

#include "fuzz_ortak.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"

namespace {

bool ayni(const Durum& a, const Durum& b) {
  return a.SonGuncelleme == b.SonGuncelleme && a.Kiosk == b.Kiosk && a.TamEkran == b.TamEkran &&
         a.TamEkrBaslat == b.TamEkrBaslat && a.Port == b.Port;
}

const std::string& veriKlasoruHazirla() {
  static const std::string klasor = [] {
    std::string k = fuzzKlasoru("durum");
    klasorleriAyarla(k, k);
    return k;
  }();
  return klasor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* veri, size_t boyut) {
  const std::string& klasor = veriKlasoruHazirla();
  const std::string metin(reinterpret_cast<const char*>(veri), boyut);
  const std::string dosya = yol(klasor, "durum.json");
  DENETLE(!dosyaYaz(dosya, metin, 0600), "cannot plant the state file");

  const Durum okunan = durumOku();
  DENETLE(ayni(okunan, durumCoz(metin)), "the file and its text read differently");

  // What was read survives a write and a read.
  const std::string yazilan = durumMetni(okunan);
  DENETLE(!durumYaz(okunan), "state file not written");
  std::string diskte;
  DENETLE(dosyaOku(dosya, diskte) && diskte == yazilan, "written text differs");
  DENETLE(ayni(durumOku(), okunan), "state changed on its way through the file");
  DENETLE(durumMetni(durumCoz(yazilan)) == yazilan, "text of the state is not stable");

  // A change of one field leaves the others as they were.
  DENETLE(!durumDegistir([](Durum& d) { d.Kiosk = !d.Kiosk.value_or(false); }),
          "state change not written");
  Durum beklenen = okunan;
  beklenen.Kiosk = !okunan.Kiosk.value_or(false);
  DENETLE(ayni(durumOku(), beklenen), "a change touched other fields");

  // The writes leave nothing half-made beside the state file: only it, its lock file and
  // the log folder.
  std::error_code ec;
  for (const auto& g : std::filesystem::directory_iterator(fsYol(klasor), ec)) {
    const std::string ad = g.path().filename().string();
    DENETLE(ad == "durum.json" || ad == "durum.json.lock" || ad == "gunluk",
            "left beside the state file: " + ad);
  }
  DENETLE(!ec, "cannot list the data folder");
  return 0;
}
