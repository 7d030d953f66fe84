// The page bridge: the bridge script text, page message dispatch and the open-port table.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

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

// Closes and forgets every port that pages have open.
void seriHepsiniKapat();
