// Tray icon and balloon notifications of the embedded window on Linux (tepsi_linux); the
// Windows window keeps its tray in its own record (pencere_tepsisi_windows).
// Everything here runs on the UI thread.
#pragma once

#include <functional>
#include <string>

// What the tray menu's items do: the window item, "Uygulama ayarları…" and "Çıkış".
struct TepsiMenusu {
  std::function<void()> Ac;
  std::function<void()> Ayarlar;
  std::function<void()> Cikis;
};

// Returns true when the desktop shows tray icons (a status notifier host or a system tray).
bool tepsiVar();
// Adds the tray icon with the menu; its text is the product's name. Replaces an earlier one.
void tepsiSimgesiEkle(const TepsiMenusu& menu);
// Removes the tray icon, if there is one.
void tepsiSimgesiKaldir();
// Sets the icon's text (its title and tooltip).
void tepsiYazisi(const std::string& metin);
// Shows a notification with the program's icon; `tiklaninca` runs when the user clicks it.
// The texts are already cut to their fields.
void balonGoster(const std::string& baslik, const std::string& govde,
                 std::function<void()> tiklaninca);
