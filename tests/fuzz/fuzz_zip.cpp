// Fuzz target of the ZIP reader: the input is an archive, unpacked with zipAc into a sandbox
// folder. Checked: nothing lands outside the sandbox (its parent holds only the archive and
// the sandbox afterwards), inside it only files and folders that entries name (a name the
// system reads otherwise shows as a file of another name), no links, and an archive that
// unpacked without error left every file entry as a regular file. Every error has a text.
// Each entry's name also goes through the path rule of both editions.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "fuzz_ortak.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"
#include "cekirdek/zip.hpp"

namespace fs = std::filesystem;

namespace {

const std::string& kok() {
  static const std::string k = fuzzKlasoru("zip");
  return k;
}

// Checks the path rule for both editions' separators, whichever this one is: a target lies
// strictly inside the folder, holds no NUL, no "." or ".." part, and on Windows no ":" past
// the drive.
void kuralDenetle(const std::string& ad) {
  struct Kok {
    char ayirac;
    const char* yol;
  };
  for (const Kok& k : {Kok{'/', "/v/kum"}, Kok{'\\', "C:\\v\\kum"}}) {
    const std::string t = zipHedefi(k.yol, ad, k.ayirac);
    if (t.empty()) continue;
    const std::string onek = std::string(k.yol) + k.ayirac;
    DENETLE(t.size() > onek.size() && t.compare(0, onek.size(), onek) == 0,
            "target outside the folder: " + t);
    DENETLE(t.find('\0') == std::string::npos, "target with a NUL");
    if (k.ayirac == '\\') DENETLE(t.find(':', 2) == std::string::npos, "stream or drive: " + t);
    std::size_t bas = onek.size();
    while (bas <= t.size()) {
      std::size_t son = t.find(k.ayirac, bas);
      if (son == std::string::npos) son = t.size();
      const std::string parca = t.substr(bas, son - bas);
      DENETLE(!parca.empty() && parca != "." && parca != "..", "target part \"" + parca + "\"");
      if (k.ayirac == '\\') DENETLE(parca.find('/') == std::string::npos, "a slash left: " + t);
      bas = son + 1;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* veri, size_t boyut) {
  // Deep inside a folder of its own, so that a name climbing out still lands in `kok`.
  const std::string ust = yol(kok(), "a", "b");
  const std::string kum = yol(ust, "kum");
  const std::string arsiv = yol(ust, "girdi.zip");
  std::error_code ec;
  fs::remove_all(fsYol(kok()), ec);
  fs::create_directories(fsYol(kum), ec);
  DENETLE(!ec, "cannot make the sandbox");
  DENETLE(!dosyaYaz(arsiv, std::string_view(reinterpret_cast<const char*>(veri), boyut), 0600),
          "cannot write the archive");

  const Hata h = zipAc(arsiv, kum);
  if (h) DENETLE(!h.metin().empty(), "an error without a text");

  // What an archive may leave: its entries' targets and the folders above them.
  std::set<std::string> izinli;
  ZipArsiv z;
  const bool acildi = !z.ac(arsiv);
  if (acildi) {
    for (const ZipGirdi& g : z.girdiler()) {
      kuralDenetle(g.Ad);
      for (fs::path p = fsYol(zipHedefi(kum, g.Ad, yolAyraci())); !p.empty() && p != fsYol(kum);
           p = p.parent_path()) {
        if (!izinli.insert(p.lexically_relative(fsYol(kok())).generic_string()).second) break;
        if (p == p.parent_path()) break;
      }
    }
  } else {
    DENETLE(h, "an archive that does not open unpacked without error");
  }

  // Nothing outside the sandbox, and inside it only what the entries name.
  for (auto it = fs::recursive_directory_iterator(fsYol(kok()), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string s = it->path().lexically_relative(fsYol(kok())).generic_string();
    const bool yolUstu = s == "a" || s == "a/b" || s == "a/b/kum" || s == "a/b/girdi.zip";
    DENETLE(yolUstu || s.rfind("a/b/kum/", 0) == 0, "an entry landed outside the sandbox: " + s);
    DENETLE(yolUstu || izinli.count(s), "a file that no entry names: " + s);
    DENETLE(!it->is_symlink(ec), "a link in the sandbox: " + s);
  }
  DENETLE(!ec, "cannot walk the sandbox");

  if (!h) {
    for (const ZipGirdi& g : z.girdiler()) {
      if (g.Klasor) continue;
      const std::string hedef = zipHedefi(kum, g.Ad, yolAyraci());
      DENETLE(!hedef.empty(), "an entry outside was unpacked: " + g.Ad);
      DENETLE(fs::is_regular_file(fsYol(hedef), ec), "a file entry left no file: " + g.Ad);
    }
  }
  return 0;
}
