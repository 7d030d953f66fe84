// A test's ways to make a file operation fail the way a full disk, a locked file or a file
// that the system will not let go of makes it fail, on either edition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// While it lives, a copy of more than `sinir` bytes over `hedef` fails and leaves `hedef` as
// it was: on Linux the process may not write files past `sinir` bytes (as on a full disk), on
// Windows `hedef` is held open so that nothing can replace it. Reading `hedef` still works.
class KopyaEngeli {
 public:
  explicit KopyaEngeli(const std::string& hedef, std::size_t sinir = 64 * 1024);
  ~KopyaEngeli();
  KopyaEngeli(const KopyaEngeli&) = delete;
  KopyaEngeli& operator=(const KopyaEngeli&) = delete;

 private:
  struct Ic;
  std::unique_ptr<Ic> ic_;
};

// While it lives, `yol` (an existing file) cannot be deleted: on Linux it is marked immutable
// (root on a file system that has the flag), on Windows it is held open without leave to
// delete it. Reading it still works. `tutuyor` says whether the mark could be set.
class SilmeEngeli {
 public:
  explicit SilmeEngeli(const std::string& yol);
  ~SilmeEngeli();
  SilmeEngeli(const SilmeEngeli&) = delete;
  SilmeEngeli& operator=(const SilmeEngeli&) = delete;
  bool tutuyor() const { return tutuyor_; }

 private:
  std::string yol_;
  std::intptr_t tutamac_ = -1;
  bool tutuyor_ = false;
};
