// GTK's file chooser for the Linux edition. GTK is used only on the thread that iterates
// GLib's default main context: the embedded window's UI thread inside gtk_main, or, where no
// loop runs (the browser fallback, a screen served without a window), a helper thread that
// takes the context for as long as the chooser is open. The caller's task only queues work
// onto that context and waits.
#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "pencere/dosya_secici.hpp"

namespace {

// How long a queued chooser may wait for a loop to take it before the request gives up.
constexpr auto kBaslamaSiniri = std::chrono::seconds(10);

const char* const kAcikMesaji =
    "Dosya seçme penceresi zaten açık; önce onu kapatın ya da orada bir dosya seçin.";
const char* const kEkranYokMesaji =
    "Dosya seçme penceresi açılamadı: ekran bulunamadı (DISPLAY ya da WAYLAND_DISPLAY yok). "
    "Dosyanın yolunu alana yazın.";
const char* const kYanitYokMesaji =
    "Dosya seçme penceresi açılamadı: pencere sistemi yanıt vermedi. Dosyanın yolunu alana "
    "yazın.";

// One open chooser, shared by the waiting task and the loop's side.
struct Istek {
  DosyaSecimi secim;

  std::mutex kilit;
  std::condition_variable cv;
  bool basladi = false;     // the loop took it
  bool vazgecildi = false;  // given up before the loop took it
  bool bitti = false;       // the answer is in `sonuc`
  bool uiBitti = false;     // the loop's side is done: no dialog left, nothing more to run
  DosyaSecimSonucu sonuc;

  GtkWidget* pencere = nullptr;  // loop thread only

  void bitir(DosyaSecimSonucu s) {
    {
      std::lock_guard<std::mutex> k(kilit);
      if (bitti) return;
      sonuc = std::move(s);
      bitti = true;
    }
    cv.notify_all();
  }
  void uiBitir() {
    {
      std::lock_guard<std::mutex> k(kilit);
      uiBitti = true;
    }
    cv.notify_all();
    g_main_context_wakeup(g_main_context_default());
  }
  bool uiBittiMi() {
    std::lock_guard<std::mutex> k(kilit);
    return uiBitti;
  }
};

std::mutex acikKilidi;
std::shared_ptr<Istek> acik;  // the chooser that is open, if any

// Runs `is` once on the thread that iterates the default main context. Always queued as a
// source of its own: g_main_context_invoke would run it right here on the caller's task when
// nobody holds the context, and the caller's task must never touch GTK.
void donguyeGonder(std::function<void()> is) {
  auto* kutu = new std::function<void()>(std::move(is));
  GSource* s = g_idle_source_new();
  g_source_set_priority(s, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      s,
      [](gpointer v) -> gboolean {
        (*static_cast<std::function<void()>*>(v))();
        return G_SOURCE_REMOVE;
      },
      kutu, [](gpointer v) { delete static_cast<std::function<void()>*>(v); });
  g_source_attach(s, g_main_context_default());
  g_source_unref(s);
}

// GTK matches patterns by case; both spellings of each are given.
std::string buyukHarf(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The window the chooser belongs to: the launcher's own window that is shown (the active one
// first), or none.
GtkWindow* sahipPencere() {
  GtkWindow* secilen = nullptr;
  GList* liste = gtk_window_list_toplevels();
  for (GList* l = liste; l; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    if (gtk_window_get_window_type(w) != GTK_WINDOW_TOPLEVEL || GTK_IS_DIALOG(w) ||
        !gtk_widget_get_visible(GTK_WIDGET(w))) {
      continue;
    }
    if (gtk_window_is_active(w)) {
      secilen = w;
      break;
    }
    if (!secilen) secilen = w;
  }
  g_list_free(liste);
  return secilen;
}

void yanitVerildi(GtkDialog* d, gint yanit, gpointer veri) {
  Istek* i = static_cast<Istek*>(veri);
  DosyaSecimSonucu s;
  if (yanit == GTK_RESPONSE_ACCEPT) {
    if (gchar* ad = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
      s.Secildi = true;
      s.Yol = ad;
      g_free(ad);
    }
  }
  i->bitir(std::move(s));
  gtk_widget_destroy(GTK_WIDGET(d));
}

void yokEdildi(GtkWidget*, gpointer veri) {
  Istek* i = static_cast<std::shared_ptr<Istek>*>(veri)->get();
  i->pencere = nullptr;
  i->bitir({});  // closed some other way (its owner went): nothing chosen
  i->uiBitir();
}

// The loop's side: makes and shows the chooser. The request stays alive through the signal
// handlers' data until the dialog is gone.
void ac(const std::shared_ptr<Istek>& i) {
  {
    std::lock_guard<std::mutex> k(i->kilit);
    if (i->vazgecildi || i->bitti) {
      i->uiBitti = true;
      return;
    }
    i->basladi = true;
  }
  i->cv.notify_all();
  if (!gtk_init_check(nullptr, nullptr)) {
    i->bitir({Hata(kEkranYokMesaji), false, ""});
    i->uiBitir();
    return;
  }
  GtkWindow* sahip = sahipPencere();
  GtkWidget* d = gtk_file_chooser_dialog_new(
      i->secim.Baslik.c_str(), sahip, GTK_FILE_CHOOSER_ACTION_OPEN, "_Vazgeç", GTK_RESPONSE_CANCEL,
      "_Aç", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
  gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(fc, TRUE);
  gtk_file_chooser_set_select_multiple(fc, FALSE);
  bool ilk = true;
  for (const DosyaSuzgeci& s : i->secim.Suzgecler) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, s.Ad.c_str());
    for (const std::string& desen : s.Desenler) {
      gtk_file_filter_add_pattern(f, desen.c_str());
      const std::string buyuk = buyukHarf(desen);
      if (buyuk != desen) gtk_file_filter_add_pattern(f, buyuk.c_str());
    }
    gtk_file_chooser_add_filter(fc, f);  // takes the floating reference
    if (ilk) gtk_file_chooser_set_filter(fc, f);
    ilk = false;
  }
  // Without a folder of its own it opens in the home folder rather than on an empty
  // "Recent" list.
  const std::string klasor = i->secim.Klasor.empty() ? g_get_home_dir() : i->secim.Klasor;
  if (!klasor.empty() && g_file_test(klasor.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(fc, klasor.c_str());
  }
  if (sahip) {
    gtk_window_set_modal(GTK_WINDOW(d), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(d), TRUE);
  } else {
    // Beside a browser window it belongs to no window of ours: it must not open behind it.
    gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);
  }
  i->pencere = d;
  g_signal_connect(d, "response", G_CALLBACK(yanitVerildi), i.get());
  auto* tutucu = new std::shared_ptr<Istek>(i);
  g_signal_connect_data(
      d, "destroy", G_CALLBACK(yokEdildi), tutucu,
      [](gpointer v, GClosure*) { delete static_cast<std::shared_ptr<Istek>*>(v); },
      static_cast<GConnectFlags>(0));
  gtk_window_present(GTK_WINDOW(d));
}

// Iterates the default main context for the chooser when no other thread does: it takes the
// context only when nobody holds it (a running gtk_main holds it for its whole run), and lets
// it go once the chooser is gone.
void donguYardimcisi(std::shared_ptr<Istek> i) {
  GMainContext* c = g_main_context_default();
  if (!g_main_context_acquire(c)) return;
  while (!i->uiBittiMi()) g_main_context_iteration(c, TRUE);
  // The dialog's unmapping reaches the display before the context is let go.
  for (int n = 0; n < 100 && g_main_context_pending(c); ++n) g_main_context_iteration(c, FALSE);
  if (GdkDisplay* ekran = gdk_display_get_default()) gdk_display_flush(ekran);
  g_main_context_release(c);
}

}  // namespace

DosyaSecimSonucu dosyaSec(const DosyaSecimi& secim) {
  auto i = std::make_shared<Istek>();
  i->secim = secim;
  {
    std::lock_guard<std::mutex> k(acikKilidi);
    if (acik) {
      std::shared_ptr<Istek> onceki = acik;
      donguyeGonder([onceki] {
        if (onceki->pencere) gtk_window_present(GTK_WINDOW(onceki->pencere));
      });
      return {Hata(kAcikMesaji), false, ""};
    }
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wl || !*wl)) return {Hata(kEkranYokMesaji), false, ""};
    acik = i;
  }
  donguyeGonder([i] { ac(i); });
  std::thread(donguYardimcisi, i).detach();

  DosyaSecimSonucu sonuc;
  {
    std::unique_lock<std::mutex> k(i->kilit);
    if (!i->cv.wait_for(k, kBaslamaSiniri, [&] { return i->basladi || i->bitti; })) {
      // No loop took it: the queued work finds it given up and does nothing.
      i->vazgecildi = true;
      i->bitti = true;
      i->uiBitti = true;
      i->sonuc = {Hata(kYanitYokMesaji), false, ""};
    }
    // The user takes as long as they like; dosyaSeciciKapat ends the wait with the screen.
    i->cv.wait(k, [&] { return i->bitti; });
    sonuc = i->sonuc;
  }
  g_main_context_wakeup(g_main_context_default());
  {
    std::lock_guard<std::mutex> k(acikKilidi);
    if (acik == i) acik.reset();
  }
  return sonuc;
}

void dosyaSeciciKapat() {
  std::shared_ptr<Istek> i;
  {
    std::lock_guard<std::mutex> k(acikKilidi);
    i = acik;
  }
  if (!i) return;
  i->bitir({});
  donguyeGonder([i] {
    if (i->pencere) gtk_widget_destroy(i->pencere);
  });
}
