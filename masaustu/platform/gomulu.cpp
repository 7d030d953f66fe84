// Data embedded into the program at build time: the bridge script, the setup page and the icon.
#include "platform/gomulu.hpp"

#include <cstddef>

extern const unsigned char gomulu_kopru_js[];
extern const std::size_t gomulu_kopru_js_boyut;
extern const unsigned char gomulu_sihirbaz_html[];
extern const std::size_t gomulu_sihirbaz_html_boyut;
extern const unsigned char gomulu_sihirbaz_css[];
extern const std::size_t gomulu_sihirbaz_css_boyut;
extern const unsigned char gomulu_sihirbaz_js[];
extern const std::size_t gomulu_sihirbaz_js_boyut;
extern const unsigned char gomulu_ikon_png[];
extern const std::size_t gomulu_ikon_png_boyut;

namespace {
std::string_view gorunum(const unsigned char* veri, std::size_t boyut) {
  return {reinterpret_cast<const char*>(veri), boyut};
}
}  // namespace

std::string_view kopruJs() { return gorunum(gomulu_kopru_js, gomulu_kopru_js_boyut); }
std::string_view sihirbazHtml() {
  return gorunum(gomulu_sihirbaz_html, gomulu_sihirbaz_html_boyut);
}
std::string_view sihirbazCss() { return gorunum(gomulu_sihirbaz_css, gomulu_sihirbaz_css_boyut); }
std::string_view sihirbazJs() { return gorunum(gomulu_sihirbaz_js, gomulu_sihirbaz_js_boyut); }
std::string_view ikonPng() { return gorunum(gomulu_ikon_png, gomulu_ikon_png_boyut); }
