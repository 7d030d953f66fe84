// The system's own file chooser: GTK's on Linux, the common item dialog on Windows.
#pragma once

#include <string>
#include <vector>

#include "platform/hata.hpp"

// One line of the chooser's kind list: its name and the file name patterns it shows
// ("*.sqlite"); patterns match regardless of case.
struct DosyaSuzgeci {
  std::string Ad;
  std::vector<std::string> Desenler;
};

// What the chooser is asked to show.
struct DosyaSecimi {
  std::string Baslik;
  std::vector<DosyaSuzgeci> Suzgecler;  // the first is selected at first
  std::string Klasor;                   // the folder it opens in; "" for the system's choice
};

// The user's answer: an error (no chooser could be shown, or one is open already), or
// whether a file was chosen and its full path.
struct DosyaSecimSonucu {
  Hata hata;
  bool Secildi = false;
  std::string Yol;
};

// Opens the chooser for one existing file and returns when the user has chosen one or
// cancelled. Call it from a task of its own, never from the UI thread: the chooser runs on
// the UI thread's loop where one runs (the embedded window's), otherwise on a thread of its
// own, owned by the open application window where there is one. One chooser at a time: a
// second call while one is open brings that one to the front and answers an error.
DosyaSecimSonucu dosyaSec(const DosyaSecimi& secim);

// Closes an open chooser as cancelled (its dosyaSec returns with nothing chosen); returns at
// once. Safe from any task; nothing happens when none is open.
void dosyaSeciciKapat();
