// The platform's side of USB HID scales: finding devices of the scale usage page (0x8D) and
// opening one as a report source. hid_windows: SetupDi, HidD, HidP; hid_linux: hidapi.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/hata.hpp"

// A raw report source: one open HID device. RaporOku is called by one task only; Kapat may
// come from any task while RaporOku waits, and makes it return.
class hidOkuyucu {
 public:
  virtual ~hidOkuyucu() = default;
  // Releases the device and ends a read that waits; a second call does nothing.
  virtual Hata Kapat() = 0;
  // Blocks until the device delivers one input report and puts it into `rapor`.
  virtual Hata RaporOku(std::vector<std::uint8_t>& rapor) = 0;
};

// One scale found on the machine: its device path, its description for people, the
// length of its input reports in bytes (0 when unknown) and its USB vendor and product
// numbers (0 when unknown).
struct hidAygit {
  std::string yol;
  std::string ad;
  int girdiU = 0;
  std::uint16_t satici = 0;
  std::uint16_t urun = 0;
};

// Returns the HID devices of the scale page present now, in the system's order; devices that
// cannot be queried are skipped.
std::vector<hidAygit> hidAygitlariTara();
// Opens `aygit` for reading its input reports.
Hata hidAygitAc(const hidAygit& aygit, std::shared_ptr<hidOkuyucu>& okuyucu);
