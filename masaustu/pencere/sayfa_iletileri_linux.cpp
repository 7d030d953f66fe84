// Linux edition of the window: the page messages' way in and out. The bridge script and its
// listener in a script world of their own, the look-up of the view that shows a document, and
// the replies that go back to that document alone.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kopru/adres.hpp"
#include "kopru/kopru.hpp"
#include "kopru/kopru_port.hpp"
#include "pencere/pencere.hpp"
#include "pencere/pencere_linux.hpp"

namespace gtk_pencere {

namespace {

// The script world of the bridge's message handler. Pages' own scripts never run in it and
// frames get nothing there: only the listener below, injected into top documents, reaches
// the handler, and it takes the texts that the bridge script of the same document hands it.
// Each top document gets a random name of its own there, which its page never sees: a
// message carries it with the document's address; the launcher finds out once which view
// shows the document (asking each view's world), and its replies and events name it.
constexpr const char* kKopruDunyasi = "vorlek-kopru";
constexpr const char* kAktarici = R"JS((function () {
  var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vorlek;
  if (!h) return;
  var b = new Uint32Array(4);
  crypto.getRandomValues(b);
  var belge = Array.prototype.join.call(b, '-');
  // Who opened the document's window, read before the page runs: an opener of another origin
  // (a frame of another site) cannot be read from here.
  var acan = 'yok';
  try {
    if (window.opener) {
      void window.opener.location.href;
      acan = 'kendi';
    }
  } catch (e) {
    acan = 'yabanci';
  }
  var gelinen = String(document.referrer);
  function ilet(ileti) {
    h.postMessage(JSON.stringify({belge: belge, adres: String(location.href), acan: acan,
                                  gelinen: gelinen, ileti: ileti}));
  }
  document.addEventListener('vorlek-ileti', function (e) {
    if (typeof e.detail === 'string') ilet(e.detail);
  });
  // A window that another site opened says so at once, so that nothing it opens in turn
  // counts as the application's.
  if (acan === 'yabanci') ilet('');
  window.__vorlekBelgeMi = function (hedef) { return hedef === belge; };
  window.__vorlekTeslim = function (hedef, metin) {
    if (hedef === belge) document.dispatchEvent(new CustomEvent('vorlek-yanit', {detail: metin}));
  };
})();)JS";

// The messages that wait for the look-up of one document's view are bounded.
constexpr std::size_t kEnCokBekleyen = 64;

// The window's views: its main view and the pop-ups that are still open. UI thread.
std::vector<WebKitWebView*> gorunumler(Pencere* p) {
  std::vector<WebKitWebView*> v = p->acilirlar;
  if (p->gorunum) v.insert(v.begin(), p->gorunum);
  return v;
}

// Whether view `v` may speak to the launcher from address `adres`: the window's view and the
// pop-ups that the application's own pages opened, from pages of the product's own site.
bool kopruluMu(Pencere* p, WebKitWebView* v, const std::string& adres) {
  const KopruGorunumu g = v == p->gorunum      ? KopruGorunumu::Ana
                          : yabanciAcilirMi(v) ? KopruGorunumu::YabanciAcilir
                                               : KopruGorunumu::Acilir;
  return kopruYanitlarMi(adres, p->ayar.Adres, g);
}

// Runs `betik` in the bridge's world of view `v` while it shows a page of the application.
void dunyadaCalistir(Pencere* p, WebKitWebView* v, const std::string& betik) {
  const gchar* uri = webkit_web_view_get_uri(v);
  if (!uri || !kopruluMu(p, v, uri)) return;
  webkit_web_view_evaluate_javascript(v, betik.c_str(), -1, kKopruDunyasi, nullptr, nullptr,
                                      nullptr, nullptr);
}

// What a message of the top document `belge` in view `v` may ask: the application's window
// answers them all; a pop-up closes itself, and neither switches full screen nor sets the
// unread count, which only the application's own page tells. Replies and port events go to
// that document alone.
SayfaIslevleri belgeIslevleri(Pencere* p, WebKitWebView* v, const std::string& belge) {
  SayfaIslevleri f;
  if (v == p->gorunum) {
    f = pencereSayfaIslevleri([p] { uiDa(p, [p] { tamEkranDegistir(p); }); });
  } else {
    f.DisAc = [](const std::string& adres) { disAc(adres); };
    f.Bildirim = [](const std::string& baslik, const std::string& govde) {
      bildirimGoster(baslik, govde);
    };
    f.Kapat = [p, v] {
      uiDa(p, [p, v] {
        if (canli(p, v)) acilirKapat(v, nullptr);
      });
    };
  }
  // A port belongs to the document that opened it, in the window as in a pop-up.
  f.PortSahibi = belge;
  f.Yanit = [p, v, belge](const std::string& metin) {
    const std::string betik =
        "window.__vorlekTeslim && window.__vorlekTeslim(" + nlohmann::json(belge).dump() + "," +
        nlohmann::json(metin).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
    uiDa(p, [p, v, betik] {
      if (canli(p, v)) dunyadaCalistir(p, v, betik);
    });
  };
  return f;
}

// Hands one message of the document `belge`, shown by view `v`, to the dispatch on a task. A
// pop-up whose document another site opened becomes that site's window for good.
void belgeIletisi(Pencere* p, WebKitWebView* v, const std::string& belge, Ileti i) {
  std::string ileti = std::move(i.metin);
  std::string gonderen = std::move(i.gonderen);
  if (v != p->gorunum && i.yabanciActi) yabanciAcilirYap(v);
  if (ileti.empty() || !kopruluMu(p, v, gonderen)) return;
  std::thread([f = belgeIslevleri(p, v, belge), ileti = std::move(ileti),
               gonderen = std::move(gonderen), baslangic = p->ayar.Adres] {
    try {
      sayfaIletisi(ileti, gonderen, baslangic, f);
    } catch (...) {
    }
  }).detach();
}

// One view's answer to whether it shows the document looked for.
struct Yoklama {
  Pencere* p;
  std::string belge;
  WebKitWebView* v;
};

void yoklamaBitti(GObject* kaynak, GAsyncResult* sonuc, gpointer veri) {
  std::unique_ptr<Yoklama> y(static_cast<Yoklama*>(veri));
  Pencere* p = y->p;
  try {
    GError* hata = nullptr;
    JSCValue* deger =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(kaynak), sonuc, &hata);
    const bool bizim = deger && jsc_value_is_boolean(deger) && jsc_value_to_boolean(deger);
    if (deger) g_object_unref(deger);
    if (hata) g_error_free(hata);
    auto it = p->bekleyenler.find(y->belge);
    if (it != p->bekleyenler.end()) {
      if (bizim && !p->bitti && canli(p, y->v)) {
        p->belgeler[y->belge] = y->v;
        auto iletiler = std::move(it->second.iletiler);
        p->bekleyenler.erase(it);
        for (Ileti& i : iletiler) belgeIletisi(p, y->v, y->belge, std::move(i));
      } else if (--it->second.kalan == 0) {
        p->bekleyenler.erase(it);  // no view shows that document (any more): dropped
      }
    }
  } catch (...) {
  }
  g_object_unref(kaynak);
}

}  // namespace

// A content manager for a window's views (its pop-ups share it, as WebKit gives related views
// one), with the message handler "vorlek" in the bridge's world only; kopruKur adds the
// scripts once the window's address is known. The caller owns the returned reference.
WebKitUserContentManager* icerikYap() {
  WebKitUserContentManager* icerik = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_in_world(icerik, "vorlek",
                                                                       kKopruDunyasi);
  return icerik;
}

void kopruKur(WebKitWebView* v, const std::string& baslangic) {
  WebKitUserContentManager* icerik = webkit_web_view_get_user_content_manager(v);
  webkit_user_content_manager_remove_all_scripts(icerik);
  const std::string betik = kopruBetigiUret(baslangic);
  WebKitUserScript* s =
      webkit_user_script_new(betik.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(icerik, s);
  webkit_user_script_unref(s);
  WebKitUserScript* a = webkit_user_script_new_for_world(
      kAktarici, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kKopruDunyasi, nullptr, nullptr);
  webkit_user_content_manager_add_script(icerik, a);
  webkit_user_script_unref(a);
}

// The mark of a pop-up view that another site opened; it lives and goes with the view.
constexpr const char* kYabanciAcilir = "vorlek-yabanci-acilir";

void yabanciAcilirYap(WebKitWebView* v) {
  g_object_set_data(G_OBJECT(v), kYabanciAcilir, GINT_TO_POINTER(1));
}

bool yabanciAcilirMi(WebKitWebView* v) {
  return g_object_get_data(G_OBJECT(v), kYabanciAcilir) != nullptr;
}

bool canli(Pencere* p, WebKitWebView* v) {
  return v && (v == p->gorunum ||
               std::find(p->acilirlar.begin(), p->acilirlar.end(), v) != p->acilirlar.end());
}

// Whether `adres` is a page of the window's own site: the scheme and host (with its port) of
// its start address. A pop-up may be sent anywhere (a frame of another site can open one, and
// every local server is on 127.0.0.1): one that shows anything else gets neither the bridge
// nor a print without a dialog.
bool kendiSitesiMi(const std::string& adres, const std::string& baslangic) {
  return kopruYanitlarMi(adres, baslangic, KopruGorunumu::Ana);
}

// A message from a top document of the window or of one of its pop-ups. The handler lives in
// the bridge's own script world, which frames never reach; the envelope comes from the
// listener there: the document's name and address, and the page's message.
void iletiGeldi(WebKitUserContentManager*, WebKitJavascriptResult* sonuc, gpointer veri) {
  Pencere* p = static_cast<Pencere*>(veri);
  try {
    if (p->bitti) return;
    JSCValue* deger = webkit_javascript_result_get_js_value(sonuc);
    gchar* metinC = deger && jsc_value_is_string(deger) ? jsc_value_to_string(deger) : nullptr;
    const std::string ham = metinC ? metinC : "";
    g_free(metinC);
    const nlohmann::json zarf = nlohmann::json::parse(ham, nullptr, false);
    if (!zarf.is_object()) return;
    auto metin = [&zarf](const char* ad) {
      auto it = zarf.find(ad);
      return it != zarf.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string belge = metin("belge");
    if (belge.empty()) return;
    // A pop-up's document was opened by another site when its opener is of another origin,
    // or, with no opener to read, when it came from a page of another site.
    const std::string acan = metin("acan");
    const std::string gelinen = metin("gelinen");
    Ileti ileti{
        metin("ileti"), metin("adres"),
        acan == "yabanci" || (acan != "kendi" && !gelinen.empty() &&
                              !kopruYanitlarMi(gelinen, p->ayar.Adres, KopruGorunumu::Acilir))};
    auto bilinen = p->belgeler.find(belge);
    if (bilinen != p->belgeler.end()) {
      if (canli(p, bilinen->second)) belgeIletisi(p, bilinen->second, belge, std::move(ileti));
      return;
    }
    // A document not met before: ask every view's world whether it shows it.
    auto& bekleyen = p->bekleyenler[belge];
    if (bekleyen.iletiler.size() >= kEnCokBekleyen) return;
    bekleyen.iletiler.push_back(std::move(ileti));
    if (bekleyen.iletiler.size() > 1) return;  // the look-up is under way
    const std::vector<WebKitWebView*> hepsi = gorunumler(p);
    bekleyen.kalan = hepsi.size();
    if (hepsi.empty()) {
      p->bekleyenler.erase(belge);
      return;
    }
    const std::string betik = "window.__vorlekBelgeMi ? window.__vorlekBelgeMi(" +
                              nlohmann::json(belge).dump() + ") : false";
    for (WebKitWebView* v : hepsi) {
      g_object_ref(v);
      webkit_web_view_evaluate_javascript(v, betik.c_str(), -1, kKopruDunyasi, nullptr, nullptr,
                                          yoklamaBitti, new Yoklama{p, belge, v});
    }
  } catch (...) {
  }
}

void belgelerGitti(Pencere* p, WebKitWebView* v) {
  for (auto it = p->belgeler.begin(); it != p->belgeler.end();) {
    if (it->second == v) {
      seriSahibininPortlariniKapat(it->first);
      it = p->belgeler.erase(it);
    } else {
      ++it;
    }
  }
}

void yuklemeDegisti(WebKitWebView* v, WebKitLoadEvent olay, gpointer veri) {
  if (olay == WEBKIT_LOAD_COMMITTED) belgelerGitti(static_cast<Pencere*>(veri), v);
}

}  // namespace gtk_pencere
