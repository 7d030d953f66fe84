// Linux edition: the window's engine as the setup screen shows it (WebKitGTK, a dependency of
// the package, so always there).
#include <webkit2/webkit2.h>

#include <string>

#include "pencere/pencere.hpp"

PencereBileseni pencereBileseni() {
  return {"WebKitGTK", std::to_string(webkit_get_major_version()) + "." +
                           std::to_string(webkit_get_minor_version()) + "." +
                           std::to_string(webkit_get_micro_version())};
}
