// The interface of an open port that COM ports and USB scales share, and one entry of the
// port list. It lies below both the serial ports and the scales, which each implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/hata.hpp"

// The input lines of a port: clear to send, data carrier detect, data set ready, ring
// indicator.
struct SeriGirisler {
  bool Cts = false;
  bool Dcd = false;
  bool Dsr = false;
  bool Ri = false;
};

// The output lines that a page sets: a member without a value stays as it is.
struct SeriCikislar {
  std::optional<bool> Dtr;
  std::optional<bool> Rts;
  std::optional<bool> Brk;  // a break held on the transmit line while true
};

// An open port. Close may come from any task while another task is inside Read; writes and
// the lines may be used while a read is in progress. The owner keeps it in a shared_ptr until
// every task is done.
class SeriPort {
 public:
  virtual ~SeriPort() = default;
  // Releases the device; a second call does nothing and returns no error.
  virtual Hata Close() = 0;
  // Blocks until at least one byte has arrived, the port fails or the port is closed; fills
  // `tampon` from its start and sets `adet` to the count (0 together with an error).
  virtual Hata Read(std::span<std::uint8_t> tampon, std::size_t& adet) = 0;
  // Sends the bytes; `adet` gets the count that the device took.
  virtual Hata Write(std::span<const std::uint8_t> veri, std::size_t& adet) = 0;
  // Sets the output lines that `cikis` names. A device without lines (a scale) takes it as
  // done: there is nothing on it to set.
  virtual Hata CikislariAyarla(const SeriCikislar& cikis) {
    (void)cikis;
    return Hata();
  }
  // Reads the input lines into `giris`. A device without lines answers as a device that is
  // there and ready (clear to send, carrier, data set ready; no ring).
  virtual Hata GirisleriOku(SeriGirisler& giris) {
    giris = SeriGirisler{true, true, true, false};
    return Hata();
  }
};

// One entry of the port list: the name by which the port is opened, a text for people and,
// for a USB device, the vendor's and the product's numbers.
struct SeriBilgi {
  std::string Ad;                            // "ad"
  std::string Aciklama;                      // "aciklama"
  std::optional<std::uint16_t> UsbSatici{};  // "usbVendorId"
  std::optional<std::uint16_t> UsbUrun{};    // "usbProductId"
};
