// Linux side of the browser fallback: the browser candidates on PATH, starting one, and
// whether a running browser holds a profile folder.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "pencere/pencere_tarayici.hpp"
#include "platform/platform.hpp"

std::string tarayiciBul() {
  for (const char* ad : {"chromium", "google-chrome", "microsoft-edge"}) {
    std::string aday = programBul(ad);
    if (!aday.empty()) return aday;
  }
  return "";
}

std::string tarayiciAdi() {
  const std::string yolu = tarayiciBul();
  const std::string ad = yolu.substr(yolu.rfind('/') + 1);
  if (ad == "chromium") return "Chromium";
  if (ad == "google-chrome") return "Google Chrome";
  if (ad == "microsoft-edge") return "Microsoft Edge";
  return "tarayıcı";
}

Hata tarayiciBaslat(const std::string& program, const std::vector<std::string>& argumanlar,
                    std::shared_ptr<Surec>& surec) {
  return surecBaslat(gizliKomut(program, argumanlar), surec);
}

// Chromium-based browsers keep the link "SingletonLock" in their profile folder while they
// run, pointing at "<host name>-<process id>"; a link left by a browser that died names a
// process that is gone.
bool tarayiciProfiliKullanimda(const std::string& klasor) {
  char hedef[512];
  const ssize_t n = ::readlink((klasor + "/SingletonLock").c_str(), hedef, sizeof hedef - 1);
  if (n <= 0) return false;
  const std::string metin(hedef, static_cast<std::size_t>(n));
  const std::size_t tire = metin.rfind('-');
  if (tire == std::string::npos || tire + 1 >= metin.size()) return false;
  char konak[256] = {};
  if (::gethostname(konak, sizeof konak - 1) != 0 || metin.substr(0, tire) != konak) return false;
  long long pid = 0;
  for (char c : metin.substr(tire + 1)) {
    if (c < '0' || c > '9' || pid > 4194304) return false;
    pid = pid * 10 + (c - '0');
  }
  if (pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
