// Data embedded into the program at build time.
#pragma once

#include <string_view>

std::string_view kopruJs();
std::string_view sihirbazHtml();
std::string_view sihirbazCss();
std::string_view sihirbazJs();
std::string_view ikonPng();
