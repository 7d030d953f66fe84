// Serial ports: the port list, the line settings, opening a port, and the watch on devices
// coming and going.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cihaz/seri_port.hpp"
#include "platform/hata.hpp"

// The line settings of an open: rate, data bits, stop bits, parity ("odd", "even", anything
// else none) and flow control ("hardware": RTS/CTS, anything else none).
struct SeriAyar {
  int Baud = 9600;
  int VeriBiti = 8;
  int DurBiti = 1;
  std::string Parite = "none";
  std::string Akis = "none";
};

// Returns the error that refuses settings a device cannot take: a rate that is not above 0,
// data bits other than 5 to 8, stop bits other than 1 and 2, or a parity or flow control
// name that is not known; no error for settings that an open may try.
Hata seriAyarDenetle(const SeriAyar& ayar);

// Returns the time that writing `bayt` bytes may take at the settings `ayar`: the bytes'
// time on the line twice over, plus one second for the device to start taking them.
std::chrono::milliseconds seriYazmaSuresi(std::size_t bayt, const SeriAyar& ayar);

// Reads the USB vendor and product numbers out of a Windows hardware identifier such as
// "USB\VID_0403&PID_6001&REV_0600" or "FTDIBUS\VID_0403+PID_6001+A1B2C3\0000"; nothing
// when it names no USB device.
void usbKimligiCoz(const std::string& donanimKimligi, std::optional<std::uint16_t>& satici,
                   std::optional<std::uint16_t>& urun);

// Returns the machine's ports, in the order they are shown; the error is always empty.
std::vector<SeriBilgi> seriPortlar(Hata& hata);
// Opens `ad` with the line settings and puts the open port into `port`, or returns the error.
// Settings out of range are brought into it (9 data bits as 8, "mark" as no parity); a rate
// or a flow control that the device cannot make is refused.
Hata seriAc(const std::string& ad, const SeriAyar& ayar, std::shared_ptr<SeriPort>& port);
// Opens `ad` with the line settings given one by one, without flow control.
inline Hata seriAc(const std::string& ad, int baud, int veriBiti, int durBiti,
                   const std::string& parite, std::shared_ptr<SeriPort>& port) {
  return seriAc(ad, SeriAyar{baud, veriBiti, durBiti, parite, "none"}, port);
}

// Starts, once per process, the watch on the machine's devices: `degisti` is called on the
// watch's own task each time ports may have come or gone (it then lists them again). The
// watch waits on the system's notice and costs nothing while nothing changes. Returns false
// when the system gives no such notice.
bool seriIzle(std::function<void()> degisti);

// Linux edition: lists the tty devices of a sysfs class folder (normally "/sys/class/tty"):
// entries with a device, named by their path in `devKoku` (normally "/dev"), described by
// the driver of the device or of its nearest parent with a known driver, shortest names first;
// a USB device's numbers come from the nearest parent that has them.
std::vector<SeriBilgi> seriPortlariTara(const std::string& sysKoku, const std::string& devKoku);
// Linux edition: points the port list, and so what may be opened and what the watch looks at,
// at other folders (tests bring a tree whose device nodes link to pseudo-terminals); ""
// restores the system's.
void seriKokleriDegistir(const std::string& ttyKoku, const std::string& devKoku);
