// The message box of the Linux edition: a GTK message dialog, and the text on standard error.
#include <gtk/gtk.h>

#include <cstdio>

#include "pencere/mesaj_kutusu.hpp"

void mesajKutusu(const std::string& baslik, const std::string& metin) {
  if (!gtk_init_check(nullptr, nullptr)) {
    // Without a display the text goes to standard error alone, with the reason why no box and
    // no window could be shown (a browser that failed says only "exit status 1").
    std::fprintf(stderr, "%s: Ekran bulunamadı (DISPLAY ya da WAYLAND_DISPLAY yok); pencere "
                 "gösterilemiyor. %s\n", baslik.c_str(), metin.c_str());
    return;
  }
  std::fprintf(stderr, "%s: %s\n", baslik.c_str(), metin.c_str());
  // The button's text is our own: GTK's stock "OK" follows the system's language, not ours.
  GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                        GTK_BUTTONS_NONE, "%s", metin.c_str());
  gtk_dialog_add_button(GTK_DIALOG(d), "Tamam", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
  gtk_window_set_title(GTK_WINDOW(d), baslik.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);
  gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
  while (gtk_events_pending()) gtk_main_iteration();
}
