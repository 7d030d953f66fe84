// USB HID scales: their reports as the text lines of a serial scale, the scale as a port,
// and the table of scales by name. Portable; the devices themselves are found and read by
// hid_windows | hid_linux (hid.hpp), which knows nothing of the scale as a port.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "cihaz/hid.hpp"
#include "cihaz/seri_port.hpp"
#include "platform/hata.hpp"

// Returns the text line for one scale data report ("ST,GS,+    1.250kg", "OL", "ERR"), or
// "" when the report gives none (shorter than 6 bytes, or 4 and fewer).
std::string hidRaporSatir(std::span<const std::uint8_t> rapor);

// A scale as a port: every decoded report is queued as a line with CR LF at once, and the
// last line again every 400 ms, in the manner of a scale that sends its weight continuously.
// Its two tasks hold it until the end signal; Close raises the signal and closes the source.
class hidTerazi : public SeriPort, public std::enable_shared_from_this<hidTerazi> {
 public:
  static constexpr std::size_t kKuyrukBoyu = 16;
  explicit hidTerazi(std::shared_ptr<hidOkuyucu> kaynak);

  Hata Close() override;
  Hata Read(std::span<std::uint8_t> tampon, std::size_t& adet) override;
  // Discards the bytes (a scale takes no commands) and reports all of them written.
  Hata Write(std::span<const std::uint8_t> veri, std::size_t& adet) override;

 private:
  friend std::shared_ptr<hidTerazi> yeniHidTerazi(std::shared_ptr<hidOkuyucu> kaynak);
  void raporGorevi();
  void tekrarGorevi();
  void sun(const std::string& satir);  // offers a line to the queue without waiting
  void bitir();                        // raises the end signal once

  std::shared_ptr<hidOkuyucu> kaynak_;
  std::mutex kuyrukKilidi_;
  std::condition_variable kuyrukDegisti_;  // a line was queued or the signal was raised
  std::deque<std::string> satirlar_;
  bool kapali_ = false;  // the one-shot end signal, under kuyrukKilidi_
  std::mutex sonKilit_;
  std::string son_;
  Hata hata_;
};

// Starts the report task and the repeat task of a scale that reads `kaynak`, and returns it.
std::shared_ptr<hidTerazi> yeniHidTerazi(std::shared_ptr<hidOkuyucu> kaynak);

// Returns the scales present now as "USB-TERAZI-1", "USB-TERAZI-2", … in enumeration order,
// and records their devices in the scale table under those names.
std::vector<SeriBilgi> hidTeraziler();
// Opens the scale named `ad` (listed before, or found by a fresh enumeration).
Hata hidTeraziAc(const std::string& ad, std::shared_ptr<SeriPort>& port);

// Replaces how scales are found and opened (tests bring a scale of their own); an empty
// function restores the platform's.
struct HidArkaUc {
  std::function<std::vector<hidAygit>()> Tara;
  std::function<Hata(const hidAygit& aygit, std::shared_ptr<hidOkuyucu>& okuyucu)> Ac;
};
void hidArkaUcDegistir(HidArkaUc yeni);
