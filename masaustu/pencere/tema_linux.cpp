// Linux edition of the window: the setup screen's dark look (the view's background and the
// desktop's dark variant of the window frame).
#include <optional>
#include <string>

#include "pencere/pencere_linux.hpp"

namespace gtk_pencere {

// The setup screen's page background.
constexpr const char* kKurulumZemini = "#0d1016";

GdkRGBA gorunumZemini(const std::string& profil) {
  GdkRGBA zemin{1.0, 1.0, 1.0, 1.0};
  if (profil == "sihirbaz") gdk_rgba_parse(&zemin, kKurulumZemini);
  return zemin;
}

// The setup screen's window asks for the desktop's dark variant, so that a light title bar
// does not sit over its dark page; other windows keep what the desktop chose.
void koyuTemaIste(bool koyu) {
  GtkSettings* s = gtk_settings_get_default();
  if (!s) return;
  static std::optional<gboolean> masaustununki;
  if (!masaustununki) {
    gboolean v = FALSE;
    g_object_get(s, "gtk-application-prefer-dark-theme", &v, nullptr);
    masaustununki = v;
  }
  g_object_set(s, "gtk-application-prefer-dark-theme", koyu ? TRUE : *masaustununki, nullptr);
}

}  // namespace gtk_pencere
