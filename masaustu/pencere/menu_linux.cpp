// Linux edition of the window: the header bar's menu, which stands in for the system menu
// (full screen, the application's settings, the service panel, "Hakkında").
#include <string>

#include "kopru/kopru.hpp"
#include "pencere/pencere.hpp"
#include "pencere/pencere_linux.hpp"

namespace gtk_pencere {

namespace {

void menuTamEkran(GtkCheckMenuItem*, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  tamEkranDegistir(p);
  if (p->ayar.Kiosk) tamEkranUygula(p, true);  // put the check mark back
}

void menuAyarlar(GtkMenuItem*, gpointer) { sayfayaGonder(nlohmann::json{{"olay", "ayarlar"}}); }

// Opens the service panel as a process of its own beside the running product (the panel opens
// while the product runs).
void menuServis(GtkMenuItem*, gpointer) { servisPaneliAc(); }

// The product, its version, the data folder and the hardware identifier, with a button that
// copies them for support.
void menuHakkinda(GtkMenuItem*, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  const std::string bilgi = hakkindaMetni();
  GtkWidget* d = gtk_message_dialog_new(GTK_WINDOW(p->pencere), GTK_DIALOG_MODAL,
                                        GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
                                        hakkindaBasligi().c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", bilgi.c_str());
  gtk_window_set_title(GTK_WINDOW(d), "Hakkında");
  gtk_dialog_add_button(GTK_DIALOG(d), "Kopyala", 1);
  gtk_dialog_add_button(GTK_DIALOG(d), "Kapat", GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_CLOSE);
  // "Kopyala" leaves the box open; anything else closes it.
  while (gtk_dialog_run(GTK_DIALOG(d)) == 1) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), bilgi.c_str(), -1);
  }
  gtk_widget_destroy(d);
}

// "Yenile": loads the page again, as F5 does where the page leaves that key alone.
void menuYenile(GtkMenuItem*, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  if (p->gorunum) webkit_web_view_reload(p->gorunum);
}

}  // namespace

// The header-bar menu standing in for the system menu: full screen and the settings.
void menuKur(Pencere* p) {
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* tam = gtk_check_menu_item_new_with_label("Tam ekran");
  gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(tam))), GDK_KEY_F11,
                            static_cast<GdkModifierType>(0));
  gtk_widget_set_sensitive(tam, !p->ayar.Kiosk);
  p->tamEkranSinyali = g_signal_connect(tam, "toggled", G_CALLBACK(menuTamEkran), p);
  p->tamEkranOgesi = tam;
  GtkWidget* ayar = gtk_menu_item_new_with_label("Uygulama ayarları…");
  gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(ayar))), GDK_KEY_comma,
                            GDK_CONTROL_MASK);
  g_signal_connect(ayar, "activate", G_CALLBACK(menuAyarlar), p);
  GtkWidget* yenile = gtk_menu_item_new_with_label("Yenile");
  gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(yenile))), GDK_KEY_F5,
                            static_cast<GdkModifierType>(0));
  g_signal_connect(yenile, "activate", G_CALLBACK(menuYenile), p);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), tam);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), ayar);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), yenile);
  GtkWidget* servis = gtk_menu_item_new_with_label("Servis paneli…");
  g_signal_connect(servis, "activate", G_CALLBACK(menuServis), p);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), servis);
  GtkWidget* hakkinda = gtk_menu_item_new_with_label("Hakkında");
  g_signal_connect(hakkinda, "activate", G_CALLBACK(menuHakkinda), p);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), hakkinda);
  gtk_widget_show_all(menu);

  GtkWidget* dugme = gtk_menu_button_new();
  gtk_widget_set_name(dugme, "pencere-menusu");
  gtk_button_set_image(GTK_BUTTON(dugme),
                       gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
  gtk_widget_set_tooltip_text(dugme, "Menü");
  gtk_menu_button_set_popup(GTK_MENU_BUTTON(dugme), menu);
  gtk_header_bar_pack_end(GTK_HEADER_BAR(p->basCubugu), dugme);
}

}  // namespace gtk_pencere
