// The platform's side of USB HID scales: finding devices of the scale usage page (0x8D) and
// opening one as a report source. hid_windows: SetupDi, HidD, HidP; hid_linux: hidapi.
#pragma once

#include <memory>
#include <vector>

#include "platform/hata.hpp"
#include "cihaz/terazi_hid.hpp"

// Returns the HID devices of the scale page present now, in the system's order; devices that
// cannot be queried are skipped.
std::vector<hidAygit> hidAygitlariTara();
// Opens `aygit` for reading its input reports.
Hata hidAygitAc(const hidAygit& aygit, std::shared_ptr<hidOkuyucu>& okuyucu);
