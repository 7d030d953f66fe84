// The message box: a modal information box with one OK button.
#pragma once

#include <string>

// Shows a modal information box titled `baslik` with the text `metin` and one OK button;
// returns when the user has closed it. Without a display (Linux) the text goes to standard
// error only.
void mesajKutusu(const std::string& baslik, const std::string& metin);
