// PencereAyar: what a window is asked to open, shared by the window kinds and their rules.
#pragma once

#include <string>

// What a window is asked to open.
struct PencereAyar {
  std::string Adres;
  std::string Profil;  // "uygulama" (the application) or "sihirbaz" (the setup screen)
  std::string Baslik;  // empty: the product's Ad
  bool TamEkr = false;
  bool Kiosk = false;
  int Genislik = 0;  // 0: 1366 x 820
  int Yukseklik = 0;
};
