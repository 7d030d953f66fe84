// Serial ports: the port list, opening a port, and the interface of an open port that COM
// ports and USB scales share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/hata.hpp"

// An open port. Close may come from any task while another task is inside Read; writes may
// overlap a read in progress. The owner keeps it in a shared_ptr until every task is done.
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
};

// One entry of the port list: the name by which the port is opened and a text for people.
struct SeriBilgi {
  std::string Ad;        // "ad"
  std::string Aciklama;  // "aciklama"
};

// Returns the machine's ports, in the order they are shown; the error is always empty.
std::vector<SeriBilgi> seriPortlar(Hata& hata);
// Opens `ad` with the line settings (parity "odd", "even", anything else none) and puts the
// open port into `port`, or returns the error.
Hata seriAc(const std::string& ad, int baud, int veriBiti, int durBiti, const std::string& parite,
            std::shared_ptr<SeriPort>& port);

// Linux edition: lists the tty devices of a sysfs class folder (normally "/sys/class/tty"):
// entries with a device, named by their path in `devKoku` (normally "/dev"), described by
// the driver of the device or of its nearest parent with a known driver, shortest names first.
std::vector<SeriBilgi> seriPortlariTara(const std::string& sysKoku, const std::string& devKoku);
// Linux edition: points the port list, and so what may be opened, at other folders (tests
// bring a tree whose device nodes link to pseudo-terminals); "" restores the system's.
void seriKokleriDegistir(const std::string& ttyKoku, const std::string& devKoku);
