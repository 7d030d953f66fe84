// The open-port table of the page bridge and the read pumps of open ports.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/hata.hpp"
#include "cihaz/seri.hpp"

// Sends the JSON text of one event object to the page that opened a port; it must not block.
using PortOlayi = std::function<void(const std::string& olayMetni)>;

// Registers an open port under a new key (1, 2, 3, … never reused in a run) and returns it.
// The port's events go through `olay`; `sahip` (may be empty) marks whose port it is.
long long seriKaydet(std::shared_ptr<SeriPort> port, PortOlayi olay, std::string sahip = {});
// Runs the read pump of the port registered under `anahtar` until it is closed or fails;
// every read goes to its page as "seri.veri", a failure as "seri.kopma".
void seriOku(long long anahtar, std::shared_ptr<SeriPort> port);
// Returns the open port registered under `anahtar`, or null.
std::shared_ptr<SeriPort> seriBul(long long anahtar);
// Takes the port registered under `anahtar` out of the table and returns it, or null.
std::shared_ptr<SeriPort> seriCikar(long long anahtar);
// Closes and forgets every port that pages have open.
void seriHepsiniKapat();
// Closes and forgets the ports registered with the owner `sahip` (not empty).
void seriSahibininPortlariniKapat(const std::string& sahip);

// Lists the ports and opens one, through the replacements of seriIslevleriDegistir when
// set, else through seriPortlar and seriAc.
std::vector<SeriBilgi> seriListele();
Hata seriPortuAc(const std::string& ad, int baud, int veriBiti, int durBiti,
                 const std::string& parite, std::shared_ptr<SeriPort>& port);

// Replaces the port list and the opening of ports, for tests; empty functions restore the
// real ones.
using SeriListeIslevi = std::function<std::vector<SeriBilgi>()>;
using SeriAcIslevi =
    std::function<Hata(const std::string& ad, int baud, int veriBiti, int durBiti,
                       const std::string& parite, std::shared_ptr<SeriPort>& port)>;
void seriIslevleriDegistir(SeriListeIslevi liste, SeriAcIslevi ac);
