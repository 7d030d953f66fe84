// Linux edition of the window: the environment that WebKit's web processes start with (the
// render device, the launcher's EGL vendor in front of Mesa's, the preloaded libraries), set
// before main for the web view only.
#include <dirent.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cekirdek/ortam.hpp"
#include "pencere/pencere_linux.hpp"
#include "platform/platform.hpp"

namespace gtk_pencere {

namespace {

// WebKit's renderer without DMA-BUF buffers gave the fastest start and the least memory in
// our measurements. The variable is set (unless the user set it) before main, while the
// process has a single thread: setenv beside another thread reading the environment (a PHP
// start on its task) is not safe.
//
// WebKit also names the GPU device that its web processes render with, and without being told
// it finds it by setting up an EGL display in the launcher itself, which loads Mesa's driver
// and LLVM (about 80 ms of the start and 10 MB of private memory) only to ask for the device's
// file. The device is the machine's first DRM render node; without one there is no GPU to
// name, and /dev/null says so. The web process still sets up its own EGL display, so WebGL
// works either way.
std::string renderAygiti() {
  int enKucuk = -1;
  if (DIR* d = opendir("/dev/dri")) {
    while (dirent* g = readdir(d)) {
      const std::string ad = g->d_name;
      if (ad.rfind("renderD", 0) != 0 || ad.size() == 7 ||
          ad.find_first_not_of("0123456789", 7) != std::string::npos || ad.size() > 12)
        continue;
      const int n = std::stoi(ad.substr(7));
      if (enKucuk < 0 || n < enKucuk) enKucuk = n;
    }
    closedir(d);
  }
  return enKucuk < 0 ? "/dev/null" : "/dev/dri/renderD" + std::to_string(enKucuk);
}

// glvnd's list of EGL vendors for the web processes: the launcher's own vendor library in
// front of Mesa's. It answers the web process's start-up EGL calls from what Mesa said at an
// earlier start and loads the driver (40-80 ms and 10 MB with LLVM) only when a page asks
// for a GL context (egl/vorlek_egl.c). Only where Mesa's vendor is the machine's only one and
// the library lies beside the executable (a build) or in the package's lib folder; Mesa's own
// files follow in the list, so a library that does not load leaves Mesa's vendor as it was.
// Empty when any of that does not hold.
std::string eglSaticilari() {
  for (char** e = ::environ; e && *e; ++e) {
    // The user's own EGL settings stay as they are.
    if (std::strncmp(*e, "__EGL_", 6) == 0 || std::strncmp(*e, "EGL_", 4) == 0) return {};
  }
  std::string klasor;
  if (calistirilabilirYolu(klasor)) return {};
  klasor = yolMetni(fsYol(klasor).parent_path());
  std::string bizim;
  for (const char* alt : {"/", "/lib/"}) {
    const std::string json = klasor + alt + "vorlek_egl.json";
    if (access(json.c_str(), R_OK) == 0 &&
        access((klasor + alt + "libvorlek_egl.so").c_str(), R_OK) == 0) {
      bizim = json;
      break;
    }
  }
  if (bizim.empty()) return {};
  std::string liste = bizim;
  bool mesaVar = false;
  for (const char* k : {"/etc/glvnd/egl_vendor.d", "/usr/share/glvnd/egl_vendor.d"}) {
    dirent** girdiler = nullptr;
    const int say = scandir(k, &girdiler, nullptr, alphasort);
    bool baskasi = false;
    for (int i = 0; i < say; ++i) {
      const std::string ad = girdiler[i]->d_name;
      free(girdiler[i]);
      if (baskasi || ad.size() < 6 || ad.compare(ad.size() - 5, 5, ".json") != 0) continue;
      const std::string yol = std::string(k) + "/" + ad;
      std::string metin;
      const auto j =
          dosyaOku(yol, metin) ? nlohmann::json::parse(metin, nullptr, false) : nlohmann::json();
      const std::string* kitaplik = nullptr;  // null unless the file names a library
      if (j.is_object() && j.contains("ICD") && j["ICD"].is_object() &&
          j["ICD"].contains("library_path"))
        kitaplik = j["ICD"]["library_path"].get_ptr<const std::string*>();
      if (!kitaplik ||
          !(*kitaplik == "libEGL_mesa.so.0" || kitaplik->ends_with("/libEGL_mesa.so.0"))) {
        baskasi = true;  // another vendor (a GPU maker's) keeps its place first
        continue;
      }
      liste += ":" + yol;
      mesaVar = true;
    }
    free(girdiler);
    if (baskasi) return {};
  }
  return mesaVar ? liste : std::string();
}

// WebKit's libraries that the build puts first in the executable's load order
// (VORLEK_ONCE_YUKLENEN, CMakeLists.txt), for WebKit's own processes, which load the same ones:
// the paths this process loaded them from, in the build's order, for LD_PRELOAD, which puts
// them first in a process's order without loading anything the process would not load. Only
// those that this process has loaded (the same WebKit's); "" when it has none of them.
std::string onceYuklenenler() {
#ifdef VORLEK_ONCE_YUKLENEN
  std::vector<std::string> yuklu;
  dl_iterate_phdr(
      [](dl_phdr_info* b, size_t, void* v) {
        if (b->dlpi_name && b->dlpi_name[0] == '/')
          static_cast<std::vector<std::string>*>(v)->push_back(b->dlpi_name);
        return 0;
      },
      &yuklu);
  std::string liste;
  std::istringstream adlar(VORLEK_ONCE_YUKLENEN);
  for (std::string ad; std::getline(adlar, ad, ':');) {
    for (const std::string& y : yuklu) {
      // A path with a separator of LD_PRELOAD in it is left out rather than split.
      if (y.find_first_of(": ") == std::string::npos && fsYol(y).filename() == ad) {
        liste += (liste.empty() ? "" : ":") + y;
        break;
      }
    }
  }
  return liste;
#else
  return {};
#endif
}

// The variables below that the launcher set itself (the user's own stay as they are), so that
// programs it opens for the user do not inherit them.
constexpr const char* kendiDegiskenleri[] = {"WEBKIT_DISABLE_DMABUF_RENDERER",
                                             "WEBKIT_WEB_RENDER_DEVICE_FILE", "GDK_GL",
                                             "__EGL_VENDOR_LIBRARY_FILENAMES", "LD_PRELOAD"};
constexpr int kendiDegiskenSayisi = sizeof kendiDegiskenleri / sizeof *kendiDegiskenleri;
bool kendiKoydu[kendiDegiskenSayisi] = {};

const bool renderAyari = [] {
  const std::string degerler[kendiDegiskenSayisi] = {
      "1", renderAygiti(),
      // GDK probes the X server's GLX when it opens the display, which loads the same driver
      // again; the launcher's windows draw no GL of their own (the web process renders pages).
      "disable", eglSaticilari(), onceYuklenenler()};
  for (int i = 0; i < kendiDegiskenSayisi; ++i) {
    if (degerler[i].empty() || std::getenv(kendiDegiskenleri[i])) continue;
    kendiKoydu[i] = setenv(kendiDegiskenleri[i], degerler[i].c_str(), 0) == 0;
    // Programs that the launcher starts itself (its PHP server, a browser) go without them.
    if (kendiKoydu[i]) kendiOrtamDegiskeni(kendiDegiskenleri[i]);
  }
  return true;
}();

}  // namespace

void kendiDegiskenleriniCikar(GAppLaunchContext* baglam) {
  for (int i = 0; i < kendiDegiskenSayisi; ++i) {
    if (kendiKoydu[i]) g_app_launch_context_unsetenv(baglam, kendiDegiskenleri[i]);
  }
}

}  // namespace gtk_pencere
