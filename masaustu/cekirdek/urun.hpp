// Product catalogue and build identity.
#pragma once

#include <string>

struct Urun {
  std::string Kod;
  std::string Ad;
  std::string Aciklama;
  std::string Kip;         // "yerel" or "bulut"; only "bulut" selects the cloud run
  std::string BulutAdres;  // https URL ending in "/", empty for local products
  std::string Renk;        // "#rrggbb"
  bool Kiosk = false;
  bool TamEkran = false;
  std::string Baslangic;  // start page relative to BulutAdres
  bool Tepside = false;
  std::string Klasor;
};

// The version fixed in the build.
inline constexpr const char* SURUM = VORLEK_SURUM;

// Returns the product code this executable was built for.
std::string urunKodu();
// Returns the catalogue row of the build's product ("orbeno" when the code is unknown).
Urun urun();
// Returns the catalogue row for `kod`, or the "orbeno" row when there is none.
Urun urunBul(const std::string& kod);
// Escapes `metin` as a URL query component (space as "+", other bytes as %XX).
std::string sorguKacis(const std::string& metin);
// Returns the compose address of the mail product: taban + "posta?yaz=" + escaped mailto.
std::string quendaYaz(const std::string& taban, const std::string& mailto);
