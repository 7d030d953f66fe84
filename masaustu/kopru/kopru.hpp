// The page bridge: the bridge script text, page message dispatch, and the way out to the
// page (the script runner that replies and events take).
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cekirdek/urun.hpp"
#include "kopru/adres.hpp"

// Returns the bridge as a page of the product's own site runs it:
// "window.__vorlekUrun=" + the product descriptor + ";\n" + the fixed bridge script.
std::string kopruBetigiUret();

// Returns the address that a cloud product `u` opens: VORLEK_BULUT_ADRES when it is set, whole
// when it names a page of its own (a path, a query), else its root and the product's start
// path; without it the catalogue's address and start path.
std::string bulutAcilisAdresi(const Urun& u);

// Returns the script that the embedded window opened at `baslangic` runs at the start of every
// document: the bridge of kopruBetigiUret() inside a check that lets it run only in a top
// document of the product's own site (kopruSiteleri) that no page of another site opened.
// Elsewhere it installs nothing, so other sites read neither the descriptor nor the bridge.
std::string kopruBetigiUret(const std::string& baslangic);

// Returns the origins of the product's own site for a window opened at `baslangic`: the start
// address's origin; for a cloud product whose start address lies on one of its own addresses
// (the catalogue's, and VORLEK_BULUT_ADRES), the origins of all of them.
std::vector<std::string> kopruSiteleri(const std::string& baslangic, const Urun& u = urun());

// Returns true when the bridge of the window opened at `baslangic` answers the top document at
// `gonderen` shown in view `gorunum` (kopruGondereniMi over kopruSiteleri).
bool kopruYanitlarMi(const std::string& gonderen, const std::string& baslangic,
                     KopruGorunumu gorunum);

// Returns the script that hands the JSON text of one reply or event to the page's receiver:
// "window.__vorlekAl && window.__vorlekAl(" + JSON + ")".
std::string alBetigi(const std::string& json);

// What a page message may ask of the window that received it. The window fills these with
// its own functions; tests put recorders in. An empty member does nothing.
struct SayfaIslevleri {
  // "pencere.tamekran": toggles full screen (queued to the window's UI thread).
  std::function<void()> TamEkran;
  // "pencere.kapat": closes the window.
  std::function<void()> Kapat;
  // "dis": opens an external address with the desktop's default program.
  std::function<void(const std::string& adres)> DisAc;
  // "bildirim": shows a balloon notification.
  std::function<void(const std::string& baslik, const std::string& govde)> Bildirim;
  // "okunmamis": shows the unread count.
  std::function<void(long long n)> Okunmamis;
  // The way back to the document that sent the message: takes the JSON text of a reply or
  // event for it. Replies and the events of ports that the message opens take it; empty:
  // the script runner.
  std::function<void(const std::string& json)> Yanit;
  // Marks the ports that the message opens as the sender's, so that they close with it
  // (seriSahibininPortlariniKapat); empty: they belong to the window.
  std::string PortSahibi;
};

// Handles one message that a page posted. `gonderen` is the address of the document that
// sent it and `baslangic` the window's start address: a message whose sender is not a page
// of the product's own site (kopruYanitlarMi) is dropped without a reply. Runs on a task of
// its own.
void sayfaIletisi(const std::string& metin, const std::string& gonderen,
                  const std::string& baslangic, const SayfaIslevleri& islevler);

// Sends one reply or event object to the page through the script runner (dropped without).
void sayfayaGonder(const nlohmann::json& nesne);

// Records the full-screen and kiosk states for "ayar.oku" and sends the page
// {"olay": "tamekran", "v": ..., "kiosk": ...}.
void tamEkranBildir(bool tamEkran, bool kiosk);

// The script runner of the open embedded window: hands a script to the window's UI thread.
using BetikCalistirici = std::function<void(const std::string& betik)>;
// Sets (or with an empty function removes) the script runner, under its lock.
void betikCalistiriciAyarla(BetikCalistirici calistirici);
// Runs `betik` in the current page through the script runner; false when none is set.
bool betikCalistir(const std::string& betik);
