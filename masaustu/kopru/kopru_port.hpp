// The open-port table of the page bridge and the read pumps of open ports.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cihaz/seri.hpp"
#include "platform/hata.hpp"

// Sends the JSON text of one event object to the page that opened a port; it must not block.
using PortOlayi = std::function<void(const std::string& olayMetni)>;

// Registers an open port under a new key (1, 2, 3, … never reused in a run) and returns it.
// The port's events go through `olay`; `sahip` (may be empty) marks whose port it is, `ad`
// (may be empty) the name it was opened by.
long long seriKaydet(std::shared_ptr<SeriPort> port, PortOlayi olay, std::string sahip = {},
                     std::string ad = {});
// Opens `ad` with `ayar` for the document `sahip` (empty: the window) and registers it; puts
// the key into `anahtar`, or returns the error. An open that ends after its document has gone
// (seriSahibininPortlariniKapat meanwhile), or later than the page waits for its answer, is
// closed again and refused: nobody would ever close it.
Hata seriSahipliAc(const std::string& ad, const SeriAyar& ayar, PortOlayi olay,
                   const std::string& sahip, long long& anahtar);
// Sets how long an open may take before the page has stopped waiting for it (normally 10 s,
// well inside the bridge's 15 s wait for an answer), for tests.
void seriAcmaSuresiDegistir(std::chrono::milliseconds sure);
// Runs the read pump of the port registered under `anahtar` until it is closed or fails;
// every read goes to its page as "seri.veri", a failure as "seri.kopma".
void seriOku(long long anahtar, std::shared_ptr<SeriPort> port);
// Returns the open port registered under `anahtar`, or null.
std::shared_ptr<SeriPort> seriBul(long long anahtar);
// Takes the port registered under `anahtar` out of the table and returns it, or null.
std::shared_ptr<SeriPort> seriCikar(long long anahtar);
// Closes and forgets every port that pages have open.
void seriHepsiniKapat();
// Closes and forgets the ports registered with the owner `sahip` (not empty): the document has
// gone. Opens for it that are still under way are closed when they end.
void seriSahibininPortlariniKapat(const std::string& sahip);

// Returns the list entry as the page gets it: "ad", "aciklama" and, for a USB device,
// "usbVendorId" and "usbProductId".
nlohmann::ordered_json seriGirisi(const SeriBilgi& b);
// Starts, once, the watch on ports coming and going; each change goes to the pages through
// `gonder` (the JSON text of {"olay": "seri.baglandi", "ad", …the list entry} or
// {"olay": "seri.ayrildi", "ad"}), and the open ports of a device that went report
// "seri.kopma" to their pages and close.
void seriIzlemeyiBaslat(std::function<void(const std::string& olayMetni)> gonder);
// Lists the ports again and tells the pages what came and went since the last look (the
// watch calls it; tests too).
void seriAygitlariDegisti();

// Lists the ports and opens one, through the replacements of seriIslevleriDegistir when
// set, else through seriPortlar and seriAc.
std::vector<SeriBilgi> seriListele();
Hata seriPortuAc(const std::string& ad, const SeriAyar& ayar, std::shared_ptr<SeriPort>& port);

// Replaces the port list and the opening of ports, for tests; empty functions restore the
// real ones.
using SeriListeIslevi = std::function<std::vector<SeriBilgi>()>;
using SeriAcIslevi = std::function<Hata(const std::string& ad, const SeriAyar& ayar,
                                        std::shared_ptr<SeriPort>& port)>;
void seriIslevleriDegistir(SeriListeIslevi liste, SeriAcIslevi ac);
