// Tray icon and notifications, Windows edition. The icon belongs to the embedded window,
// which this edition does not host yet (the run falls back to the browser), so there is
// nothing to show an icon or a balloon for.
#include "tepsi.hpp"

bool tepsiVar() { return false; }
void tepsiSimgesiEkle(const TepsiMenusu&) {}
void tepsiSimgesiKaldir() {}
void tepsiYazisi(const std::string&) {}
void balonGoster(const std::string&, const std::string&, std::function<void()>) {}
