// Files and folders: paths as UTF-8 text, the one atomic writer (a temporary file of its own,
// flushed, then renamed over the target), small files read without trusting what they are,
// appending, and the Turkish texts of file errors.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/hata.hpp"

// ---- Paths ----

// Returns the platform's path separator.
char yolAyraci();
// Joins path elements with the platform separator and cleans the result.
std::string yol(const std::string& a, const std::string& b);
std::string yol(const std::string& a, const std::string& b, const std::string& c);
// Converts between UTF-8 text and a filesystem path.
std::filesystem::path fsYol(const std::string& yol);
std::string yolMetni(const std::filesystem::path& yol);
// Returns the path of the running executable with links resolved, or an error; an empty
// path (no error) when the real path cannot be had.
Hata calistirilabilirYolu(std::string& yol);
// Returns in `kok` the user's data root: LOCALAPPDATA, else USERPROFILE\AppData\Local, else
// the system's known folder (Windows); XDG_DATA_HOME, else HOME/.local/share, else the home
// folder of the user's account (Linux). Only absolute paths count; an error when none is.
Hata veriKoku(std::string& kok);

// ---- Folders and files ----

// Creates the folder and its missing parents, owner-only (0700) where there are modes.
Hata klasorOlustur(const std::string& yol);
// Creates or truncates `yol` and writes `veri` whole, flushed to disk; `mod` applies where
// there are modes. For files that nobody reads while they are written (markers, a staging
// folder's files); files that others read go through atomikYaz.
Hata dosyaYaz(const std::string& yol, std::string_view veri, int mod = 0600);
// Renames `kaynak` to `hedef`, replacing an existing `hedef` (retried briefly on Windows while
// another process holds it).
Hata yenidenAdlandir(const std::string& kaynak, const std::string& hedef);
// Reads the whole file into `icerik`; false when it cannot be read.
bool dosyaOku(const std::string& yol, std::string& icerik);
bool dosyaVar(const std::string& yol);
// Deletes a file; true when it was deleted.
bool dosyaSil(const std::string& yol);
// A folder in the place of one of the launcher's own small files (a marker, a request file),
// planted or left by a copy of the data folder: an empty one is removed so that the file can be
// written again, a full one is left as it is.
enum class YerdekiKlasor { Yok, Silindi, Birakildi };
YerdekiKlasor yerdekiKlasoruKaldir(const std::string& yol);
// The Turkish words for a log line on what yerdekiKlasoruKaldir did with a folder it found.
const char* yerdekiKlasorMetni(YerdekiKlasor k);
// What is in the place of one of the launcher's own small files, looked at without following a
// link: a marker must be a plain file, and whatever else is there was planted or left.
enum class DosyaTuru { Yok, Duz, Klasor, Baglanti, Diger };
DosyaTuru dosyaTuru(const std::string& yol);
// The Turkish words for a kind that is not a plain file ("bir sembolik bağlantı", "bir FIFO").
std::string dosyaTuruMetni(const std::string& yol);
// Appends `veri` in one write, creating the file (0600) when missing; false on failure.
bool dosyayaEkle(const std::string& yol, std::string_view veri);

// ---- The atomic writer ----

// Writes a file that others may read at any moment: the bytes go to a temporary file of this
// writer's own next to the target (created new, never through a link left in its place),
// are flushed to disk, and the temporary file is then renamed over the target. A reader finds
// the old file or the new one whole; two writers never share a temporary file. The temporary
// file is removed on every way out that does not complete. Not thread-safe; one per write.
class AtomikDosya {
 public:
  AtomikDosya() = default;
  ~AtomikDosya();
  AtomikDosya(const AtomikDosya&) = delete;
  AtomikDosya& operator=(const AtomikDosya&) = delete;

  // Creates the temporary file for `hedef`; `mod` applies where there are modes.
  [[nodiscard]] Hata ac(const std::string& hedef, int mod = 0600);
  // Appends `veri` to the temporary file.
  [[nodiscard]] Hata yaz(std::string_view veri);
  // Flushes and closes the temporary file and renames it over the target.
  [[nodiscard]] Hata tamamla();
  // Returns the temporary file's path ("" before ac).
  const std::string& geciciYol() const { return gecici_; }

 private:
  void birak();
  std::string hedef_;
  std::string gecici_;
  std::intptr_t tutamac_ = -1;  // a descriptor, or a HANDLE on Windows
};

// Writes `veri` to `hedef` through AtomikDosya.
[[nodiscard]] Hata atomikYaz(const std::string& hedef, std::string_view veri, int mod = 0600);

// ---- Locks across processes ----

// An exclusive lock on a lock file that every process of the launcher takes around the same
// change (flock on Linux, LockFileEx on Windows). The lock file is created when missing and
// stays; the lock ends with the object or with the process.
class DosyaKilidi {
 public:
  DosyaKilidi() = default;
  ~DosyaKilidi();
  DosyaKilidi(const DosyaKilidi&) = delete;
  DosyaKilidi& operator=(const DosyaKilidi&) = delete;

  // Takes the lock on `yol`, waiting at most `sinir` for another holder; an error when it could
  // not be had in time or the file cannot be opened.
  [[nodiscard]] Hata al(const std::string& yol,
                        std::chrono::milliseconds sinir = std::chrono::milliseconds(5000));
  // Releases the lock now.
  void birak();

 private:
  std::intptr_t tutamac_ = -1;  // a descriptor, or a HANDLE on Windows
};

// ---- Small files ----

// What the launcher reads of its own small files (the state file, request files, markers).
inline constexpr std::size_t kKucukDosyaSiniri = 1 << 20;

enum class KucukDosyaSonucu {
  Okundu,     // `icerik` holds the file
  Yok,        // no such file
  Uygunsuz,   // a link, a device, a pipe, a folder or a file larger than the limit
  Okunamadi,  // a regular file that could not be read
};
// Reads a small file without blocking and without following a link: it must be a regular file
// of at most `enCok` bytes. `neden` (when given) gets the Turkish reason unless it was read or
// is missing.
KucukDosyaSonucu kucukDosyaOku(const std::string& yol, std::string& icerik,
                               std::string* neden = nullptr, std::size_t enCok = kKucukDosyaSiniri);

// ---- Error texts ----

// Returns the Turkish text of a C library error number (errno).
std::string hataNoMetni(int no);
// Returns an error with the Turkish text of the C library error number `no` and `no` as its
// code, so that callers tell cases apart by the number.
Hata errnoHatasi(int no);
