// Linux edition of the window: downloads. A response that the view cannot show, or one sent
// as an attachment, is saved under a free name in the user's downloads folder, and a balloon
// says where it went or that it failed.
#include <string>

#include "cekirdek/ortam.hpp"
#include "pencere/pencere.hpp"
#include "pencere/pencere_linux.hpp"
#include "pencere/tepsi.hpp"
#include "platform/platform.hpp"

namespace gtk_pencere {

namespace {

std::string indirmeKlasoru() {
  const char* k = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (k && *k) return k;
  return g_get_home_dir();
}

// The suggested name reduced to a plain file name.
std::string dosyaAdiTemizle(const std::string& oneri) {
  std::string ad =
      oneri.substr(oneri.find_last_of('/') == std::string::npos ? 0 : oneri.find_last_of('/') + 1);
  if (ad.empty() || ad == "." || ad == ".." || ad.find('\0') != std::string::npos) ad = "indirilen";
  return ad;
}

std::string sonParca(const std::string& yolu) {
  const size_t i = yolu.find_last_of('/');
  return i == std::string::npos ? yolu : yolu.substr(i + 1);
}

gboolean indirmeHedefi(WebKitDownload* d, gchar* oneri, gpointer) {
  const std::string hedef = bosAd(indirmeKlasoru(), dosyaAdiTemizle(oneri ? oneri : ""));
  g_object_set_data_full(G_OBJECT(d), "vorlek-hedef", g_strdup(hedef.c_str()), g_free);
  gchar* uri = g_filename_to_uri(hedef.c_str(), nullptr, nullptr);
  if (uri) {
    webkit_download_set_allow_overwrite(d, FALSE);
    webkit_download_set_destination(d, uri);
    g_free(uri);
  } else {
    webkit_download_cancel(d);
  }
  return TRUE;
}

void indirmeBasarisiz(WebKitDownload* d, GError* hata, gpointer) {
  g_object_set_data(G_OBJECT(d), "vorlek-hata", GINT_TO_POINTER(1));
  if (hata && g_error_matches(hata, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
    return;
  const char* h = static_cast<const char*>(g_object_get_data(G_OBJECT(d), "vorlek-hedef"));
  const std::string ad = h ? sonParca(h) : "Dosya";
  gunluk("indirme başarısız: %s", ad);
  balonGoster("İndirme başarısız", utf16Kes(ad + " indirilemedi.", 256), {});
}

void indirmeBitti(WebKitDownload* d, gpointer) {
  if (g_object_get_data(G_OBJECT(d), "vorlek-hata")) return;
  const char* h = static_cast<const char*>(g_object_get_data(G_OBJECT(d), "vorlek-hedef"));
  if (!h) return;
  gunluk("indirme kaydedildi: %s", std::string(h));
  balonGoster("İndirme tamamlandı", utf16Kes(indirmeBalonu(h, g_get_home_dir()), 256), {});
}

}  // namespace

std::string indirmeBalonu(const std::string& hedef, const std::string& ev) {
  // Without a download folder of the desktop's (or with one that is the home folder itself)
  // the file went to the home folder, and the balloon says so.
  const std::string klasor = hedef.substr(0, hedef.find_last_of('/'));
  return sonParca(hedef) + (klasor == ev ? " ev klasörüne (" + klasor + ") kaydedildi."
                                         : " İndirilenler klasörüne kaydedildi.");
}

// A free name in `klasor`: "rapor.pdf", then "rapor (1).pdf", "rapor (2).pdf", ...
std::string bosAd(const std::string& klasor, const std::string& ad) {
  size_t nokta = ad.find_last_of('.');
  if (nokta == 0 || nokta == std::string::npos) nokta = ad.size();
  const std::string kok = ad.substr(0, nokta), uzanti = ad.substr(nokta);
  std::string aday = klasor + "/" + ad;
  for (int i = 1; i < 10000 && dosyaVar(aday); ++i) {
    aday = klasor + "/" + kok + " (" + std::to_string(i) + ")" + uzanti;
  }
  return aday;
}

void indirmeBasladi(WebKitWebContext*, WebKitDownload* d, gpointer) {
  g_signal_connect(d, "decide-destination", G_CALLBACK(indirmeHedefi), nullptr);
  g_signal_connect(d, "failed", G_CALLBACK(indirmeBasarisiz), nullptr);
  g_signal_connect(d, "finished", G_CALLBACK(indirmeBitti), nullptr);
}

gboolean karar(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType tur, gpointer) {
  if (tur != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* r = WEBKIT_RESPONSE_POLICY_DECISION(d);
  WebKitURIResponse* yanit = webkit_response_policy_decision_get_response(r);
  bool ek = false;
  if (SoupMessageHeaders* b = yanit ? webkit_uri_response_get_http_headers(yanit) : nullptr) {
    const char* cd = soup_message_headers_get_one(b, "Content-Disposition");
    ek = cd && g_ascii_strncasecmp(cd, "attachment", 10) == 0;
  }
  // A report or export that the view cannot show, or one sent as an attachment, is saved.
  if (ek || !webkit_response_policy_decision_is_mime_type_supported(r)) {
    if (webkit_response_policy_decision_is_main_frame_main_resource(r) || ek) {
      webkit_policy_decision_download(d);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace gtk_pencere
