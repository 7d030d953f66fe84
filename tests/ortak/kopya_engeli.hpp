// A test's way to make a file copy over a target fail the way a full disk or a locked file
// makes it fail, on either edition.
#pragma once

#include <cstddef>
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
