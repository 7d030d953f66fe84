// An EGL vendor library for libglvnd that stands in front of Mesa's and puts off loading the
// GPU driver (with LLVM for the software one) until something needs it.
//
// WebKit's web process sets up a surfaceless EGL display and reads its extension string as it
// starts, but it needs a driver only when a page asks for a GL context (WebGL). Mesa loads the
// driver in eglInitialize, so the start pays for it on every page. This library loads Mesa's
// vendor library (small: no driver) at once and passes every call through to it, except that
// eglInitialize of a surfaceless display and its extension string are answered from a small
// cache of what Mesa said the last time on the same machine, libraries and settings. The first call that needs the driver
// (a context, a configuration, an image, a sync, any extension function, any other display
// query) initializes the display for real first; from then on everything goes straight to
// Mesa. Display, context and surface handles are Mesa's own, so nothing is translated.
//
// Without a matching cache entry nothing is put off: the display is initialized at once, as
// without this library, and the entry is written for the next start.

#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <glvnd/libeglabi.h>

#define GERCEK_SATICI "libEGL_mesa.so.0"
#define EN_COK_EKRAN 16
#define EN_COK_UZANTI 16384
#define EN_COK_SATIR 8

#define EXPORT __attribute__((visibility("default")))

// ---- State ----

typedef struct {
  EGLDisplay ekran;
  int anahtarVar;       // a surfaceless display without attributes: its answers can be cached
  uint64_t anahtar;     // the machine, libraries and settings that Mesa's answers depend on
  int ertelendi;        // told the caller "initialized" without initializing it in Mesa
  char* verilenUzanti;  // the cached extension string handed out while put off (owned)
  EGLint buyuk, kucuk;  // the cached version
} Ekran;

static pthread_mutex_t kilit = PTHREAD_MUTEX_INITIALIZER;
static Ekran ekranlar[EN_COK_EKRAN];
static int ekranSayisi;
// Set once any display has been initialized in Mesa: the driver is in, nothing is put off.
static atomic_int surucuYuklu;

static __EGLapiImports mesa;
static char mesaYolu[4096];

static PFNEGLINITIALIZEPROC mInitialize;
static PFNEGLTERMINATEPROC mTerminate;
static PFNEGLQUERYSTRINGPROC mQueryString;
static PFNEGLCHOOSECONFIGPROC mChooseConfig;
static PFNEGLGETCONFIGSPROC mGetConfigs;
static PFNEGLCREATECONTEXTPROC mCreateContext;
static PFNEGLMAKECURRENTPROC mMakeCurrent;
static PFNEGLCREATEIMAGEPROC mCreateImage;
static PFNEGLCREATESYNCPROC mCreateSync;
static PFNEGLQUERYDISPLAYATTRIBEXTPROC mQueryDisplayAttribEXT;
static PFNEGLQUERYDISPLAYATTRIBKHRPROC mQueryDisplayAttribKHR;
static PFNEGLLABELOBJECTKHRPROC mLabelObjectKHR;

// Returns the record of `d`, or NULL. Called with `kilit` held.
static Ekran* bul(EGLDisplay d) {
  for (int i = 0; i < ekranSayisi; ++i)
    if (ekranlar[i].ekran == d) return &ekranlar[i];
  return NULL;
}

// ---- The cache key ----

static uint64_t fnv(uint64_t h, const void* veri, size_t n) {
  const unsigned char* p = veri;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

static uint64_t fnvYazi(uint64_t h, const char* s) { return fnv(h, s, strlen(s) + 1); }

static uint64_t fnvDosya(uint64_t h, const char* yol) {
  struct stat s;
  if (stat(yol, &s) != 0) return fnvYazi(h, "-");
  const long long alanlar[] = {(long long)s.st_dev,          (long long)s.st_ino,
                               (long long)s.st_size,         (long long)s.st_mtim.tv_sec,
                               (long long)s.st_mtim.tv_nsec, (long long)s.st_rdev};
  return fnv(h, alanlar, sizeof alanlar);
}

static uint64_t fnvIcerik(uint64_t h, const char* yol) {
  char tampon[256];
  const int fd = open(yol, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fnvYazi(h, "-");
  const ssize_t n = read(fd, tampon, sizeof tampon);
  close(fd);
  return n > 0 ? fnv(h, tampon, (size_t)n) : fnvYazi(h, "-");
}

// Forms the key of what Mesa answers for a surfaceless display here: its vendor library and
// driver folder (a package update replaces both), the render nodes and the devices behind
// them (which driver Mesa picks), and every variable that steers Mesa's choice of driver or
// its extensions.
static uint64_t anahtarYap(void) {
  uint64_t h = 14695981039346656037ull;
  h = fnvYazi(h, "vorlek-egl 1");
  h = fnvYazi(h, mesaYolu);
  h = fnvDosya(h, mesaYolu);
  char klasor[sizeof mesaYolu + 8];
  snprintf(klasor, sizeof klasor, "%s", mesaYolu);
  char* bolu = strrchr(klasor, '/');
  if (bolu) {
    strcpy(bolu, "/dri");
    h = fnvDosya(h, klasor);
  }
  struct dirent** girdiler = NULL;
  const int n = scandir("/dev/dri", &girdiler, NULL, alphasort);
  for (int i = 0; i < n; ++i) {
    const char* ad = girdiler[i]->d_name;
    if (strncmp(ad, "renderD", 7) == 0 || strncmp(ad, "card", 4) == 0) {
      char yol[512];
      h = fnvYazi(h, ad);
      snprintf(yol, sizeof yol, "/dev/dri/%s", ad);
      h = fnvDosya(h, yol);
      snprintf(yol, sizeof yol, "/sys/class/drm/%s/device/vendor", ad);
      h = fnvIcerik(h, yol);
      snprintf(yol, sizeof yol, "/sys/class/drm/%s/device/device", ad);
      h = fnvIcerik(h, yol);
      snprintf(yol, sizeof yol, "/sys/class/drm/%s/device/driver", ad);
      char hedef[512];
      const ssize_t k = readlink(yol, hedef, sizeof hedef - 1);
      hedef[k > 0 ? k : 0] = '\0';
      h = fnvYazi(h, hedef);
    }
    free(girdiler[i]);
  }
  free(girdiler);
  static const char* const onekler[] = {"MESA_", "LIBGL_",   "GALLIUM_", "DRI_", "EGL_",   "GBM_",
                                        "LP_",   "NOUVEAU_", "RADV_",    "AMD_", "INTEL_", "ST_"};
  extern char** environ;
  for (char** e = environ; e && *e; ++e)
    for (size_t i = 0; i < sizeof onekler / sizeof *onekler; ++i)
      if (strncmp(*e, onekler[i], strlen(onekler[i])) == 0) h = fnvYazi(h, *e);
  return h;
}

// ---- The cache file ----

// Writes the cache file's path to `yol`; false when there is no home to put it in.
static int onbellekYolu(char* yol, size_t boy, int klasorYap) {
  const char* x = getenv("XDG_CACHE_HOME");
  char kok[4096];
  if (x && x[0] == '/') {
    snprintf(kok, sizeof kok, "%s", x);
  } else {
    const char* ev = getenv("HOME");
    if (!ev || ev[0] != '/') return 0;
    snprintf(kok, sizeof kok, "%s/.cache", ev);
  }
  if (klasorYap) mkdir(kok, 0700);
  if ((size_t)snprintf(yol, boy, "%s/vorlek", kok) >= boy) return 0;
  if (klasorYap) mkdir(yol, 0700);
  return (size_t)snprintf(yol, boy, "%s/vorlek/egl-surucu", kok) < boy;
}

// Reads the whole cache file (at most 64 KB) into a new string, or NULL.
static char* onbellekOku(void) {
  char yol[4200];
  if (!onbellekYolu(yol, sizeof yol, 0)) return NULL;
  // O_NONBLOCK: a pipe in the file's place must not stop the process at its start waiting
  // for a writer; only a plain file is read.
  const int fd = open(yol, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return NULL;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return NULL;
  }
  const size_t en = 64 * 1024;
  char* metin = malloc(en + 1);
  size_t n = 0;
  while (metin && n < en) {
    const ssize_t k = read(fd, metin + n, en - n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    n += (size_t)k;
  }
  close(fd);
  if (metin) metin[n] = '\0';
  return metin;
}

// An extension string as EGL gives it: names that begin with "EGL_" followed by letters,
// digits and underscores, each once, between single spaces, none before the first and at most
// one after the last. Anything else in the file is damage (or planted), and the entry is not used.
static int uzantiGecerli(const char* s, size_t n) {
  if (n == 0 || n >= EN_COK_UZANTI) return 0;
  for (size_t bas = 0; bas < n;) {
    size_t son = bas;
    while (son < n && s[son] != ' ') ++son;
    if (son - bas <= 4 || memcmp(s + bas, "EGL_", 4) != 0) return 0;
    for (size_t i = bas + 4; i < son; ++i) {
      const char c = s[i];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
        return 0;
    }
    // The same name again later in the string.
    for (size_t j = son + 1; j + (son - bas) <= n; ++j) {
      if ((s[j - 1] == ' ') && memcmp(s + j, s + bas, son - bas) == 0 &&
          (j + (son - bas) == n || s[j + (son - bas)] == ' '))
        return 0;
    }
    // Mesa ends its string with a blank after the last name.
    if (son == n || son + 1 == n) break;
    bas = son + 1;
  }
  return 1;
}

// Parses one line "<key in 16 hex digits> <major> <minor> <extensions>". On success returns 1
// and sets the fields; `uzanti` points into the line and `uzantiBoy` is its length.
static int satirCoz(const char* satir, size_t boy, uint64_t* anahtar, int* buyuk, int* kucuk,
                    const char** uzanti, size_t* uzantiBoy) {
  if (boy < 22 || satir[16] != ' ') return 0;
  uint64_t a = 0;
  for (int i = 0; i < 16; ++i) {
    const char c = satir[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return 0;
    a = a << 4 | (uint64_t)d;
  }
  // EGL 1.4 and 1.5 are the versions a surfaceless display of Mesa can have.
  if (satir[17] != '1' || satir[18] != ' ' || satir[19] < '4' || satir[19] > '5' ||
      satir[20] != ' ')
    return 0;
  if (!uzantiGecerli(satir + 21, boy - 21)) return 0;
  *anahtar = a;
  *buyuk = 1;
  *kucuk = satir[19] - '0';
  *uzanti = satir + 21;
  *uzantiBoy = boy - 21;
  return 1;
}

// Looks up `anahtar` in the cache: on a hit returns a new copy of the extension string and
// sets the version.
static char* onbellekBul(uint64_t anahtar, EGLint* buyuk, EGLint* kucuk) {
  char* metin = onbellekOku();
  if (!metin) return NULL;
  char* sonuc = NULL;
  for (char* s = metin; *s && !sonuc;) {
    char* son = strchr(s, '\n');
    if (!son) break;  // a cut last line is damage
    uint64_t a;
    int b, k;
    const char* u;
    size_t ub;
    if (satirCoz(s, (size_t)(son - s), &a, &b, &k, &u, &ub) && a == anahtar) {
      sonuc = strndup(u, ub);
      *buyuk = b;
      *kucuk = k;
    }
    s = son + 1;
  }
  free(metin);
  return sonuc;
}

// Puts the entry for `anahtar` first in the cache file, keeps the few other sound entries
// after it, and replaces the file in one rename. An entry that cannot be stored is only a
// slower next start. `uzanti` NULL drops the entry.
static void onbellekYaz(uint64_t anahtar, EGLint buyuk, EGLint kucuk, const char* uzanti) {
  if (uzanti && (buyuk != 1 || kucuk < 4 || kucuk > 5 || !uzantiGecerli(uzanti, strlen(uzanti))))
    uzanti = NULL;
  char yol[4200], gecici[4300];
  if (!onbellekYolu(yol, sizeof yol, 1)) return;
  snprintf(gecici, sizeof gecici, "%s.XXXXXX", yol);
  const int fd = mkostemp(gecici, O_CLOEXEC);
  if (fd < 0) return;
  FILE* f = fdopen(fd, "w");
  if (!f) {
    close(fd);
    unlink(gecici);
    return;
  }
  if (uzanti) fprintf(f, "%016llx 1 %d %s\n", (unsigned long long)anahtar, (int)kucuk, uzanti);
  char* eski = onbellekOku();
  int yazilan = 1;
  for (char* s = eski; s && *s && yazilan < EN_COK_SATIR;) {
    char* son = strchr(s, '\n');
    if (!son) break;
    uint64_t a;
    int b, k;
    const char* u;
    size_t ub;
    if (satirCoz(s, (size_t)(son - s), &a, &b, &k, &u, &ub) && a != anahtar) {
      fwrite(s, 1, (size_t)(son - s) + 1, f);
      ++yazilan;
    }
    s = son + 1;
  }
  free(eski);
  if (fclose(f) != 0 || rename(gecici, yol) != 0) unlink(gecici);
}

// ---- Initializing for real ----

// Initializes `e` in Mesa, checks what Mesa says against what was handed out, and keeps the
// cache in step. Called with `kilit` held; Mesa never calls back into this library.
static EGLBoolean gercektenBaslat(Ekran* e, EGLint* buyuk, EGLint* kucuk) {
  EGLint b = 0, k = 0;
  const EGLBoolean tamam = mInitialize(e->ekran, &b, &k);
  atomic_store(&surucuYuklu, 1);
  if (buyuk) *buyuk = b;
  if (kucuk) *kucuk = k;
  if (!e->anahtarVar) return tamam;
  if (!tamam) {
    // The driver no longer starts here: the next start must not say that it did.
    if (e->ertelendi) fprintf(stderr, "vorlek-egl: ertelenen EGL ekranı başlatılamadı\n");
    onbellekYaz(e->anahtar, 0, 0, NULL);
    return tamam;
  }
  const char* uzanti = mQueryString(e->ekran, EGL_EXTENSIONS);
  if (!uzanti) return tamam;
  if (e->verilenUzanti && strcmp(e->verilenUzanti, uzanti) != 0)
    fprintf(stderr,
            "vorlek-egl: sürücünün EGL uzantıları önbellektekinden farklı; "
            "önbellek yenilendi\n");
  if (!e->verilenUzanti || strcmp(e->verilenUzanti, uzanti) != 0)
    onbellekYaz(e->anahtar, b, k, uzanti);
  return tamam;
}

// Initializes every display that was put off. Called before anything that needs the driver.
static void surucuGerekli(void) {
  if (atomic_load(&surucuYuklu)) return;
  pthread_mutex_lock(&kilit);
  for (int i = 0; i < ekranSayisi; ++i) {
    Ekran* e = &ekranlar[i];
    if (e->ertelendi) {
      gercektenBaslat(e, NULL, NULL);
      e->ertelendi = 0;
    }
  }
  atomic_store(&surucuYuklu, 1);
  pthread_mutex_unlock(&kilit);
}

// ---- Entry points ----

static EGLDisplay getPlatformDisplay(EGLenum platform, void* yerel, const EGLAttrib* ozellik) {
  const EGLDisplay d = mesa.getPlatformDisplay(platform, yerel, ozellik);
  if (d == EGL_NO_DISPLAY) return d;
  pthread_mutex_lock(&kilit);
  if (!bul(d) && ekranSayisi < EN_COK_EKRAN) {
    Ekran* e = &ekranlar[ekranSayisi++];
    memset(e, 0, sizeof *e);
    e->ekran = d;
    e->anahtarVar = platform == EGL_PLATFORM_SURFACELESS_MESA && yerel == NULL &&
                    (ozellik == NULL || ozellik[0] == EGL_NONE);
    if (e->anahtarVar) e->anahtar = anahtarYap();
  }
  pthread_mutex_unlock(&kilit);
  return d;
}

static EGLBoolean EGLAPIENTRY kInitialize(EGLDisplay d, EGLint* buyuk, EGLint* kucuk) {
  if (atomic_load(&surucuYuklu)) return mInitialize(d, buyuk, kucuk);
  pthread_mutex_lock(&kilit);
  Ekran* e = bul(d);
  if (e && !e->verilenUzanti && e->anahtarVar)
    e->verilenUzanti = onbellekBul(e->anahtar, &e->buyuk, &e->kucuk);
  EGLBoolean sonuc;
  if (e && e->verilenUzanti && !atomic_load(&surucuYuklu)) {
    e->ertelendi = 1;
    if (buyuk) *buyuk = e->buyuk;
    if (kucuk) *kucuk = e->kucuk;
    sonuc = EGL_TRUE;
  } else if (e) {
    sonuc = gercektenBaslat(e, buyuk, kucuk);
  } else {
    sonuc = mInitialize(d, buyuk, kucuk);
  }
  pthread_mutex_unlock(&kilit);
  return sonuc;
}

// Returns whether `d` is put off right now.
static int ertelenmis(EGLDisplay d) {
  if (atomic_load(&surucuYuklu)) return 0;
  pthread_mutex_lock(&kilit);
  const Ekran* e = bul(d);
  const int sonuc = e && e->ertelendi;
  pthread_mutex_unlock(&kilit);
  return sonuc;
}

static EGLBoolean EGLAPIENTRY kTerminate(EGLDisplay d) {
  if (!atomic_load(&surucuYuklu)) {
    pthread_mutex_lock(&kilit);
    Ekran* e = bul(d);
    if (e && e->ertelendi) {
      // Never initialized in Mesa: nothing to end there.
      e->ertelendi = 0;
      pthread_mutex_unlock(&kilit);
      return EGL_TRUE;
    }
    pthread_mutex_unlock(&kilit);
  }
  return mTerminate(d);
}

static const char* EGLAPIENTRY kQueryString(EGLDisplay d, EGLint ad) {
  if (d != EGL_NO_DISPLAY && ertelenmis(d)) {
    if (ad == EGL_EXTENSIONS) {
      pthread_mutex_lock(&kilit);
      const Ekran* e = bul(d);
      const char* u = e ? e->verilenUzanti : NULL;
      pthread_mutex_unlock(&kilit);
      if (u) return u;
    }
    surucuGerekli();
  }
  return mQueryString(d, ad);
}

static EGLBoolean EGLAPIENTRY kMakeCurrent(EGLDisplay d, EGLSurface c, EGLSurface o, EGLContext b) {
  // Releasing on a display that never made a context has nothing to release.
  if (c == EGL_NO_SURFACE && o == EGL_NO_SURFACE && b == EGL_NO_CONTEXT && ertelenmis(d))
    return EGL_TRUE;
  surucuGerekli();
  return mMakeCurrent(d, c, o, b);
}

static EGLBoolean EGLAPIENTRY kChooseConfig(EGLDisplay d, const EGLint* o, EGLConfig* c, EGLint n,
                                            EGLint* kac) {
  surucuGerekli();
  return mChooseConfig(d, o, c, n, kac);
}

static EGLBoolean EGLAPIENTRY kGetConfigs(EGLDisplay d, EGLConfig* c, EGLint n, EGLint* kac) {
  surucuGerekli();
  return mGetConfigs(d, c, n, kac);
}

static EGLContext EGLAPIENTRY kCreateContext(EGLDisplay d, EGLConfig c, EGLContext p,
                                             const EGLint* o) {
  surucuGerekli();
  return mCreateContext(d, c, p, o);
}

static EGLImage EGLAPIENTRY kCreateImage(EGLDisplay d, EGLContext c, EGLenum t, EGLClientBuffer b,
                                         const EGLAttrib* o) {
  surucuGerekli();
  return mCreateImage(d, c, t, b, o);
}

static EGLSync EGLAPIENTRY kCreateSync(EGLDisplay d, EGLenum t, const EGLAttrib* o) {
  surucuGerekli();
  return mCreateSync(d, t, o);
}

static EGLBoolean EGLAPIENTRY kQueryDisplayAttribEXT(EGLDisplay d, EGLint a, EGLAttrib* v) {
  surucuGerekli();
  return mQueryDisplayAttribEXT(d, a, v);
}

static EGLBoolean EGLAPIENTRY kQueryDisplayAttribKHR(EGLDisplay d, EGLint a, EGLAttrib* v) {
  surucuGerekli();
  return mQueryDisplayAttribKHR(d, a, v);
}

static EGLint EGLAPIENTRY kLabelObjectKHR(EGLDisplay d, EGLenum t, EGLObjectKHR n, EGLLabelKHR e) {
  surucuGerekli();
  return mLabelObjectKHR(d, t, n, e);
}

// The functions answered here, each with where Mesa's own goes. Every other function that
// takes a display works only on objects that one of these made, so it goes to Mesa as it is.
typedef struct {
  const char* ad;
  void* bizim;
  void** mesanin;
} Sarma;

static const Sarma sarmalar[] = {
    {"eglInitialize", (void*)kInitialize, (void**)&mInitialize},
    {"eglTerminate", (void*)kTerminate, (void**)&mTerminate},
    {"eglQueryString", (void*)kQueryString, (void**)&mQueryString},
    {"eglMakeCurrent", (void*)kMakeCurrent, (void**)&mMakeCurrent},
    {"eglChooseConfig", (void*)kChooseConfig, (void**)&mChooseConfig},
    {"eglGetConfigs", (void*)kGetConfigs, (void**)&mGetConfigs},
    {"eglCreateContext", (void*)kCreateContext, (void**)&mCreateContext},
    {"eglCreateImage", (void*)kCreateImage, (void**)&mCreateImage},
    {"eglCreateSync", (void*)kCreateSync, (void**)&mCreateSync},
    {"eglQueryDisplayAttribEXT", (void*)kQueryDisplayAttribEXT, (void**)&mQueryDisplayAttribEXT},
    {"eglQueryDisplayAttribKHR", (void*)kQueryDisplayAttribKHR, (void**)&mQueryDisplayAttribKHR},
    {"eglLabelObjectKHR", (void*)kLabelObjectKHR, (void**)&mLabelObjectKHR},
};

// The functions that libglvnd takes from every vendor when it loads it; none of them needs the
// driver before a display is initialized.
static const char* const yukleneler[] = {
    "eglCopyBuffers",
    "eglCreatePbufferSurface",
    "eglCreatePixmapSurface",
    "eglCreateWindowSurface",
    "eglDestroyContext",
    "eglDestroySurface",
    "eglGetConfigAttrib",
    "eglQueryContext",
    "eglQuerySurface",
    "eglSwapBuffers",
    "eglWaitGL",
    "eglWaitNative",
    "eglBindTexImage",
    "eglReleaseTexImage",
    "eglSurfaceAttrib",
    "eglSwapInterval",
    "eglCreatePbufferFromClientBuffer",
    "eglReleaseThread",
    "eglWaitClient",
    "eglGetError",
    "eglBindAPI",
    "eglDestroySync",
    "eglClientWaitSync",
    "eglGetSyncAttrib",
    "eglDestroyImage",
    "eglCreatePlatformWindowSurface",
    "eglCreatePlatformPixmapSurface",
    "eglWaitSync",
    "eglQueryDevicesEXT",
    "eglDebugMessageControlKHR",
    "eglQueryDebugKHR",
};

static void* getProcAddress(const char* ad) {
  for (size_t i = 0; i < sizeof sarmalar / sizeof *sarmalar; ++i)
    if (strcmp(ad, sarmalar[i].ad) == 0) return *sarmalar[i].mesanin ? sarmalar[i].bizim : NULL;
  void* p = mesa.getProcAddress(ad);
  if (strncmp(ad, "egl", 3) != 0) return p;  // GL runs only in a context, made after the driver
  for (size_t i = 0; i < sizeof yukleneler / sizeof *yukleneler; ++i)
    if (strcmp(ad, yukleneler[i]) == 0) return p;
  // Any other EGL function (an extension's, asked for when first called) may need the driver.
  surucuGerekli();
  return p;
}

// Called by libglvnd when it loads this library: loads Mesa's vendor library and takes its
// entry points, with this library's in front of the few that initialize or need the driver.
EXPORT EGLBoolean __egl_Main(uint32_t surum, const __EGLapiExports* disa, __EGLvendorInfo* satici,
                             __EGLapiImports* ice) {
  if (EGL_VENDOR_ABI_GET_MAJOR_VERSION(surum) != EGL_VENDOR_ABI_MAJOR_VERSION) return EGL_FALSE;
  void* kitaplik = dlopen(GERCEK_SATICI, RTLD_NOW | RTLD_LOCAL);
  if (!kitaplik) return EGL_FALSE;
  __PFNEGLMAINPROC ana = (__PFNEGLMAINPROC)dlsym(kitaplik, __EGL_MAIN_PROTO_NAME);
  Dl_info bilgi;
  if (!ana || !dladdr((void*)ana, &bilgi) || !bilgi.dli_fname ||
      snprintf(mesaYolu, sizeof mesaYolu, "%s", bilgi.dli_fname) >= (int)sizeof mesaYolu) {
    dlclose(kitaplik);
    return EGL_FALSE;
  }
  memset(&mesa, 0, sizeof mesa);
  // Mesa's vendor keeps no vendor record of its own: its dispatch goes through libglvnd's
  // display table, which names this library, and comes back through getProcAddress below.
  if (!ana(surum, disa, satici, &mesa) || !mesa.getPlatformDisplay || !mesa.getSupportsAPI ||
      !mesa.getProcAddress || !mesa.getDispatchAddress || !mesa.setDispatchIndex) {
    dlclose(kitaplik);
    return EGL_FALSE;
  }
  for (size_t i = 0; i < sizeof sarmalar / sizeof *sarmalar; ++i)
    *sarmalar[i].mesanin = mesa.getProcAddress(sarmalar[i].ad);
  if (!mInitialize || !mTerminate || !mQueryString) {
    dlclose(kitaplik);
    return EGL_FALSE;
  }
  *ice = mesa;
  ice->getPlatformDisplay = getPlatformDisplay;
  ice->getProcAddress = getProcAddress;
  return EGL_TRUE;
}
