// Sets up a surfaceless EGL display through libglvnd as WebKit's web process does, reads its
// extension string, then draws one pixel with GLES in a pbuffer, and prints at each step
// whether a GPU driver (Mesa's DRI or gallium library, LLVM) is loaded in the process:
//   baslat=<1|0> <major>.<minor>
//   surucu_basta=<0|1>
//   uzanti=<the display's extensions>
//   piksel=<r>,<g>,<b>,<a>       or  piksel=yok <step that failed>
//   surucu_sonda=<0|1>
// With "--cizme" it stops after the extension string.
#include <stdio.h>
#include <string.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

static int surucuYuklu(void) {
  FILE* f = fopen("/proc/self/maps", "r");
  if (!f) return -1;
  char satir[1024];
  int var = 0;
  while (!var && fgets(satir, sizeof satir, f))
    var = strstr(satir, "_dri.so") || strstr(satir, "libgallium") || strstr(satir, "libLLVM");
  fclose(f);
  return var;
}

static int ciz(EGLDisplay d) {
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return printf("piksel=yok eglBindAPI\n"), 1;
  const EGLint istek[] = {EGL_SURFACE_TYPE,
                          EGL_PBUFFER_BIT,
                          EGL_RENDERABLE_TYPE,
                          EGL_OPENGL_ES2_BIT,
                          EGL_RED_SIZE,
                          8,
                          EGL_GREEN_SIZE,
                          8,
                          EGL_BLUE_SIZE,
                          8,
                          EGL_ALPHA_SIZE,
                          8,
                          EGL_NONE};
  EGLConfig yapi;
  EGLint kac = 0;
  if (!eglChooseConfig(d, istek, &yapi, 1, &kac) || kac < 1)
    return printf("piksel=yok eglChooseConfig\n"), 1;
  const EGLint boy[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
  EGLSurface yuzey = eglCreatePbufferSurface(d, yapi, boy);
  if (yuzey == EGL_NO_SURFACE) return printf("piksel=yok eglCreatePbufferSurface\n"), 1;
  const EGLint surum[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext baglam = eglCreateContext(d, yapi, EGL_NO_CONTEXT, surum);
  if (baglam == EGL_NO_CONTEXT) return printf("piksel=yok eglCreateContext\n"), 1;
  if (!eglMakeCurrent(d, yuzey, yuzey, baglam)) return printf("piksel=yok eglMakeCurrent\n"), 1;
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char p[4] = {0};
  glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  printf("piksel=%d,%d,%d,%d\n", p[0], p[1], p[2], p[3]);
  eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(d, baglam);
  eglDestroySurface(d, yuzey);
  return 0;
}

int main(int argc, char** argv) {
  const int cizme = argc > 1 && strcmp(argv[1], "--cizme") == 0;
  EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
  EGLint buyuk = 0, kucuk = 0;
  const EGLBoolean tamam = d != EGL_NO_DISPLAY && eglInitialize(d, &buyuk, &kucuk);
  printf("baslat=%d %d.%d\n", tamam ? 1 : 0, buyuk, kucuk);
  if (!tamam) return 1;
  const char* uzanti = eglQueryString(d, EGL_EXTENSIONS);
  printf("surucu_basta=%d\n", surucuYuklu());
  printf("uzanti=%s\n", uzanti ? uzanti : "");
  int sonuc = 0;
  if (!cizme) sonuc = ciz(d);
  printf("surucu_sonda=%d\n", surucuYuklu());
  eglTerminate(d);
  return sonuc;
}
