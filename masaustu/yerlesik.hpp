// The page bridge: the bridge script text, page message dispatch and the open-port table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "hata.hpp"
#include "seri.hpp"

// Returns the script that the embedded window runs at document start in every frame:
// "window.__vorlekUrun=" + the product descriptor + ";\n" + the fixed bridge script.
std::string kopruBetigiUret();

// Handles one message that a page posted. `gonderen` is the address of the document that
// sent it and `baslangic` the window's start address: a message whose sender is not a page
// of the window's own application is dropped without a reply. `tamEkran` toggles full
// screen, `kapat` closes the window; either may be empty.
void sayfaIletisi(const std::string& metin, const std::string& gonderen,
                  const std::string& baslangic, const std::function<void()>& tamEkran,
                  const std::function<void()>& kapat);

// Sends one reply or event object to the page through the script runner (dropped without).
void sayfayaGonder(const nlohmann::json& nesne);

// Returns true when `hedef` is an external web address with respect to `baslangic`.
bool disAdresMi(const std::string& baslangic, const std::string& hedef);

// Records the full-screen and kiosk states last reported to the application page; "ayar.oku"
// answers them. Called each time full screen is applied to the application window.
void tamEkranDurumuKaydet(bool tamEkran, bool kiosk);

// ---- Open-port table ----

// Registers an open port under a new key (1, 2, 3, … never reused in a run) and returns it.
long long seriKaydet(std::shared_ptr<SeriPort> port);
// Runs the read pump of the port registered under `anahtar` until it is closed or fails;
// every read goes to the page as "seri.veri", a failure as "seri.kopma".
void seriOku(long long anahtar, std::shared_ptr<SeriPort> port);
// Closes and forgets every port that pages have open.
void seriHepsiniKapat();

// Replaces the port list and the opening of ports, for tests; empty functions restore the
// real ones.
using SeriListeIslevi = std::function<std::vector<SeriBilgi>()>;
using SeriAcIslevi =
    std::function<Hata(const std::string& ad, int baud, int veriBiti, int durBiti,
                       const std::string& parite, std::shared_ptr<SeriPort>& port)>;
void seriIslevleriDegistir(SeriListeIslevi liste, SeriAcIslevi ac);

// What the page messages "dis", "bildirim" and "okunmamis" call: disAc, bildirimGoster and
// okunmamisGoster. Tests replace them; an empty member keeps (or restores) the real one.
struct SayfaHizmetleri {
  std::function<void(const std::string& adres)> DisAc;
  std::function<void(const std::string& baslik, const std::string& govde)> Bildirim;
  std::function<void(long long n)> Okunmamis;
};
void sayfaHizmetleriDegistir(SayfaHizmetleri hizmetler);

// ---- Base64 (standard alphabet, with padding) ----

std::string base64Kodla(std::string_view veri);
// Decodes `metin` into `cikti`; a text that is not valid padded Base64 gives an error.
Hata base64Coz(std::string_view metin, std::string& cikti);
