// Windows edition of the window: the WebView2 host. The runtime's environment, the controller
// and the web view of the run, its settings and handlers, navigation, the script runner and the
// page messages.
#include "pencere/pencere_windows.hpp"

#include <windows.h>
// after windows.h, which it needs
#include <objbase.h>

#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "cekirdek/ortam.hpp"
#include "cekirdek/urun.hpp"
#include "kopru/kopru.hpp"
#include "kopru/kopru_port.hpp"
#include "kopru/tam_ekran.hpp"
#include "pencere/pencere_tarayici.hpp"
#include "pencere/webview2_windows.hpp"
#include "platform/kalici.hpp"
#include "platform/metin_windows.hpp"
#include "platform/platform.hpp"

namespace {

constexpr const char* kEkArgumanlar =
    "--kiosk-printing --autoplay-policy=no-user-gesture-required --lang=tr "
    "--disable-features=Translate,msSmartScreenProtection";
constexpr std::chrono::milliseconds kBeklemeSiniri{25000};
std::atomic<long long> beklemeSiniriMs{0};

// Every record ever made, kept to the end of the process (see yerlesikPencere).
struct Kayitlar {
  std::mutex kilit;
  std::vector<std::unique_ptr<yerlesikPencere>> liste;
};

yerlesikPencere* yeniKayit(const PencereAyar& ayar) {
  static Kalici<Kayitlar> k;
  std::lock_guard<std::mutex> kilit(k->kilit);
  k->liste.push_back(std::make_unique<yerlesikPencere>());
  k->liste.back()->ayar = ayar;
  return k->liste.back().get();
}

std::chrono::milliseconds beklemeSiniri() {
  const long long ms = beklemeSiniriMs.load();
  return ms > 0 ? std::chrono::milliseconds(ms) : kBeklemeSiniri;
}

}  // namespace

void yerlesikBeklemeSiniri(std::chrono::milliseconds sinir) { beklemeSiniriMs = sinir.count(); }

// ---- The web view ----

namespace {

// The owner name of the view's document number `belge` for the open-port table.
std::string belgeAdi(unsigned belge) { return "belge-" + std::to_string(belge); }

}  // namespace

bool yerlesikPencere::kendiSayfasinda() {
  kelime kaynak = 0;
  if (hrHata(wv->cagir(wv2::WebView_get_Source, &kaynak))) return false;
  return kopruYanitlarMi(comMetin(reinterpret_cast<wchar_t*>(kaynak)), ayar.Adres,
                         KopruGorunumu::Ana);
}

void yerlesikPencere::kur() {
  kelime ayarlar = 0;
  wv->cagir(wv2::WebView_get_Settings, &ayarlar);
  if (comNesne* s = nesne(ayarlar)) {
    s->cagir(wv2::Settings_put_AreDevToolsEnabled, 0);
    s->cagir(wv2::Settings_put_IsStatusBarEnabled, 0);
    s->cagir(wv2::Settings_put_IsZoomControlEnabled, 1);
    // The runtime's English error page gives way to the window's Turkish one (gezinmeBitti).
    s->cagir(wv2::Settings_put_IsBuiltInErrorPageEnabled, 0);
    // Settings2 and Settings3 came with runtime 1.0.864.35: an older runtime's settings
    // object has no such positions, so they are asked for and skipped when missing.
    kelime s3 = 0;
    if (!hrHata(
            s->cagir(wv2::QueryInterface, reinterpret_cast<kelime>(&wv2::IID_Settings3), &s3)) &&
        s3) {
      nesne(s3)->cagir(wv2::Settings3_put_AreBrowserAcceleratorKeysEnabled, 0);
      nesne(s3)->cagir(wv2::Release);
    }
    kelime s2 = 0;
    if (!hrHata(
            s->cagir(wv2::QueryInterface, reinterpret_cast<kelime>(&wv2::IID_Settings2), &s2)) &&
        s2) {
      kelime ua = 0;
      if (!hrHata(nesne(s2)->cagir(wv2::Settings2_get_UserAgent, &ua)) && ua) {
        const std::string kendi = comMetin(reinterpret_cast<wchar_t*>(ua));
        nesne(s2)->cagir(wv2::Settings2_put_UserAgent,
                         kendi + " VorlekMasaustu/" + SURUM + " (" + urun().Kod + ")");
      }
      nesne(s2)->cagir(wv2::Release);
    }
    s->cagir(wv2::Release);
  }

  wv->cagir(wv2::WebView_AddScriptToExecuteOnDocumentCreated, kopruBetigiUret(ayar.Adres), 0);

  yerlesikPencere* p = this;
  static std::int64_t jeton = 0;  // the tokens are never used: no handler is ever removed

  isleyici* ileti = yeniIsleyici([p](kelime, kelime argumanlar) -> kelime {
    comNesne* a = nesne(argumanlar);
    if (!a) return 0;
    kelime kaynak = 0, metin = 0;
    a->cagir(wv2::WebMessageArgs_get_Source, &kaynak);
    a->cagir(wv2::WebMessageArgs_get_WebMessageAsJson, &metin);
    std::string gonderen = comMetin(reinterpret_cast<wchar_t*>(kaynak));
    std::string json = comMetin(reinterpret_cast<wchar_t*>(metin));
    std::string baslangic = p->ayar.Adres;
    // Pages of other sites are dropped here, before any task is started for them.
    if (!kopruYanitlarMi(gonderen, baslangic, KopruGorunumu::Ana)) return 0;
    SayfaIslevleri f = pencereSayfaIslevleri([p] { p->uiDa([p] { p->tamEkranDegistir(); }); });
    // A port belongs to the document that opened it; replies and port events reach that
    // document alone, and only while the view shows the product's own site.
    const unsigned belge = p->belge;
    f.PortSahibi = belgeAdi(belge);
    f.Yanit = [p, belge](const std::string& olay) {
      p->uiDa([p, belge, betik = alBetigi(olay)] {
        if (p->wv && p->belge == belge && p->kendiSayfasinda()) {
          p->wv->cagir(wv2::WebView_ExecuteScript, betik, 0);
        }
      });
    };
    // Every page message is handled on a task of its own.
    std::thread([f = std::move(f), json = std::move(json), gonderen = std::move(gonderen),
                 baslangic = std::move(baslangic)] {
      try {
        sayfaIletisi(json, gonderen, baslangic, f);
      } catch (...) {
      }
    }).detach();
    return 0;
  });

  isleyici* yeni = yeniIsleyici([p](kelime, kelime argumanlar) -> kelime {
    if (comNesne* a = nesne(argumanlar)) p->yeniPencereIstegi(a);
    return 0;
  });

  // A new document takes the view's place (a reload, a navigation; not a move within the
  // page): the ports of the one before close.
  isleyici* yukleme = yeniIsleyici([p](kelime, kelime) -> kelime {
    seriSahibininPortlariniKapat(belgeAdi(p->belge++));
    return 0;
  });

  isleyici* kapat = yeniIsleyici([](kelime, kelime) -> kelime {
    pencereKapat();
    return 0;
  });

  isleyici* tus = yeniIsleyici([p](kelime, kelime argumanlar) -> kelime {
    comNesne* a = nesne(argumanlar);
    if (!a) return 0;
    std::uint32_t tur = 0xFFFFFFFFu, anahtar = 0;
    a->cagir(wv2::AcceleratorArgs_get_KeyEventKind, &tur);
    a->cagir(wv2::AcceleratorArgs_get_VirtualKey, &anahtar);
    if (tur == wv2::KeyEventKindKeyDown && anahtar == VK_F11) {
      a->cagir(wv2::AcceleratorArgs_put_Handled, 1);
      p->uiDa([p] { p->tamEkranDegistir(); });
    }
    return 0;
  });

  wv->cagir(wv2::WebView_add_WebMessageReceived, ileti, &jeton);
  wv->cagir(wv2::WebView_add_ContentLoading, yukleme, &jeton);
  wv->cagir(wv2::WebView_add_NewWindowRequested, yeni, &jeton);
  wv->cagir(wv2::WebView_add_WindowCloseRequested, kapat, &jeton);
  ctrl->cagir(wv2::Controller_add_AcceleratorKeyPressed, tus, &jeton);
  wv->cagir(wv2::WebView_add_NavigationCompleted,
            yeniIsleyici([p](kelime, kelime argumanlar) -> kelime {
              if (comNesne* a = nesne(argumanlar)) p->gezinmeBitti(a);
              return 0;
            }),
            &jeton);
  wv->cagir(wv2::WebView_add_ProcessFailed, yeniIsleyici([p](kelime, kelime argumanlar) -> kelime {
              if (comNesne* a = nesne(argumanlar)) p->surecBitti(a);
              return 0;
            }),
            &jeton);

  boyutla();
}

// ---- One run of the embedded window ----

namespace {

// Returns the HRESULT in `hr` as the log shows it: "0x80004005".
std::string hrMetni(kelime hr) {
  char metin[16];
  std::snprintf(metin, sizeof metin, "0x%08lx", static_cast<unsigned long>(hr & 0xFFFFFFFFu));
  return metin;
}

// A step of the start failed: the log says which, and the run gets bilesenYok.
void adimHatasi(yerlesikPencere* p, const char* adim, kelime hr) {
  if (!p->hazir) gunluk("yerleşik pencere başlatılamadı: %v (%v)", adim, hrMetni(hr));
  p->bildir(bilesenYok());
}

// Prepares the process for the runtime: DPI awareness, the UI thread's COM apartment and the
// browser's extra arguments.
void surecHazirla() {
  dpiFarkindaligi();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ortamAyarla("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", std::string(kEkArgumanlar));
}

// An environment asked for ahead of its window (pencereHazirla), so that the runtime starts
// its browser process while the local server starts. Kept to the end of the process, as its
// completion may come at any time.
struct OnOrtam {
  std::string profil;
  bool bitti = false;
  kelime hr = 0;
  kelime ortam = 0;
  isleyici* devam = nullptr;  // the run's environment handler, once a run waits for it
};
OnOrtam* onOrtam = nullptr;  // UI thread only

}  // namespace

bool pencereHazirlanir() { return true; }

void pencereHazirla(const std::string& profil, const std::function<std::string()>&) {
  if (onOrtam) return;
  const OrtamKaynagi kaynak = ortamKaynagiBul(false);
  if (!kaynak) return;
  surecHazirla();
  const std::string veri = yol(veriKlasoru(), "WebView2-" + profil);
  if (Hata h = klasorOlustur(veri)) gunluk("%v", h.metin());
  static Kalici<std::vector<std::unique_ptr<OnOrtam>>> hepsi;
  hepsi->push_back(std::make_unique<OnOrtam>());
  OnOrtam* o = hepsi->back().get();
  o->profil = profil;
  isleyici* h = yeniIsleyici([o](kelime hr, kelime ortam) -> kelime {
    o->bitti = true;
    o->hr = hr;
    o->ortam = ortam;
    // The runtime may release the environment once this returns: the window that takes it
    // over later holds it by this reference.
    if (!hrHata(hr) && ortam && !o->devam) nesne(ortam)->cagir(wv2::AddRef);
    if (o->devam) return o->devam->fn(hr, ortam);
    return 0;
  });
  const kelime hr = kaynak.olustur(veri, h);
  if (hrHata(hr)) {
    o->bitti = true;
    o->hr = hr;
  }
  onOrtam = o;
}

Hata yerlesikCalistir(const PencereAyar& ayar) {
  const OrtamKaynagi kaynak = ortamKaynagiBul(true);
  if (!kaynak) return bilesenYok();
  surecHazirla();
  const HINSTANCE ornek = GetModuleHandleW(nullptr);
  sinifKaydet(ornek);
  gorevCubuguMesaji();

  yerlesikPencere* p = yeniKayit(ayar);
  aktifYerlesikAyarla(p);
  bool betikKuruldu = false;
  // Every way out from here: the script runner and the ports first, the record last.
  auto temizle = [&] {
    if (betikKuruldu) {
      betikCalistiriciAyarla({});
      seriHepsiniKapat();
    }
    aktifYerlesikAyarla(nullptr);
  };

  const Urun u = urun();
  const std::string baslik = pencereBasligi(ayar);
  // The window's restored size fits the primary monitor's work area (its frame is inside the
  // size here); one that had to shrink starts at the area's corner.
  RECT alan{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &alan, 0);
  const PencereBoyu b =
      ilkPencereBoyu(ayar, alan.right - alan.left, alan.bottom - alan.top, 0, 0);
  const HWND h = CreateWindowExW(0, kPencereSinifi, w(baslik), WS_OVERLAPPEDWINDOW,
                                 b.Kuculdu ? alan.left : CW_USEDEFAULT,
                                 b.Kuculdu ? alan.top : CW_USEDEFAULT, b.Genislik, b.Yukseklik,
                                 nullptr, nullptr, ornek, nullptr);
  if (!h) {
    gunluk("yerleşik pencere başlatılamadı: pencere oluşturulamadı (%v)", sonHata());
    temizle();
    return bilesenYok();
  }
  p->hwnd = h;
  koyuBaslik(h);
  // Work queued before the window existed, and a close asked for meanwhile.
  PostMessageW(h, wmKuyruk, 0, 0);
  if (p->cikis) PostMessageW(h, WM_CLOSE, 0, 0);

  const std::string veri = yol(veriKlasoru(), "WebView2-" + ayar.Profil);
  if (Hata h = klasorOlustur(veri)) gunluk("%v", h.metin());

  isleyici* denetleyiciIsleyici = yeniIsleyici([p](kelime hr, kelime denetleyici) -> kelime {
    if (hrHata(hr) || !denetleyici) {
      adimHatasi(p, hrHata(hr) ? "denetleyici tamamlanamadı" : "denetleyici verilmedi", hr);
      return 0;
    }
    p->ctrl = nesne(denetleyici);
    p->ctrl->cagir(wv2::AddRef);
    kelime gorunum = 0;
    p->ctrl->cagir(wv2::Controller_get_CoreWebView2, &gorunum);
    if (!gorunum) {
      adimHatasi(p, "web görünümü verilmedi", 0);
      return 0;
    }
    p->wv = nesne(gorunum);
    p->wv->cagir(wv2::AddRef);
    p->kur();
    p->bildir(Hata());
    return 0;
  });
  isleyici* ortamIsleyici =
      yeniIsleyici([p, h, denetleyiciIsleyici](kelime hr, kelime ortam) -> kelime {
        if (hrHata(hr) || !ortam) {
          adimHatasi(p, hrHata(hr) ? "ortam tamamlanamadı" : "ortam verilmedi", hr);
          return 0;
        }
        nesne(ortam)->cagir(wv2::AddRef);
        const kelime r = nesne(ortam)->cagir(wv2::Environment_CreateCoreWebView2Controller,
                                             reinterpret_cast<kelime>(h), denetleyiciIsleyici);
        if (hrHata(r)) adimHatasi(p, "denetleyici istenemedi", r);
        return 0;
      });

  // Destroys the hidden window of a start that failed and takes its WM_QUIT out of the
  // thread's queue, so that a later window's loop on this thread runs normally.
  auto basarisiz = [&](Hata hata) {
    DestroyWindow(h);
    p->mesajlariBosalt();
    temizle();
    return hata;
  };

  // An environment asked for ahead of this window is taken over; one for another profile
  // has another data folder and is left.
  OnOrtam* on = onOrtam;
  onOrtam = nullptr;
  if (on && on->profil == ayar.Profil) {
    if (on->bitti) {
      ortamIsleyici->fn(on->hr, on->ortam);
    } else {
      on->devam = ortamIsleyici;
    }
  } else if (const kelime r = kaynak.olustur(veri, ortamIsleyici); hrHata(r)) {
    gunluk("yerleşik pencere başlatılamadı: ortam istenemedi (%v)", hrMetni(r));
    return basarisiz(bilesenYok());
  }

  MSG m{};
  const auto son = std::chrono::steady_clock::now() + beklemeSiniri();
  for (;;) {
    if (p->bitti) {
      // Closed (pencereKapat) while the web view was still starting: the run ends as closed.
      p->mesajlariBosalt();
      temizle();
      return {};
    }
    if (p->hazir) {
      Hata sinyal = *p->hazir;
      if (sinyal) return basarisiz(sinyal);
      break;
    }
    if (std::chrono::steady_clock::now() >= son) {
      gunluk("yerleşik pencere başlatılamadı: çalışma zamanı yanıt vermedi (%d ms)",
             static_cast<long long>(beklemeSiniri().count()));
      return basarisiz(bilesenYok());
    }
    p->birMesaj(m, std::chrono::milliseconds(50));
  }

  p->sistemMenusuKur();
  p->tamEkranUygula(tamEkranTercihi(ayar));
  if (!p->tamEkran) ShowWindow(h, SW_MAXIMIZE);
  SetForegroundWindow(h);
  // The script runner comes after the window is shown: installing it starts the watch of
  // serial devices, and its hidden window, made before this window's first ShowWindow, left
  // this one unmaximized (seen under Wine).
  betikCalistiriciAyarla([p](const std::string& betik) {
    p->uiDa([p, betik] {
      if (p->wv) p->wv->cagir(wv2::WebView_ExecuteScript, betik, 0);
    });
  });
  betikKuruldu = true;
  if (u.Tepside && ayar.Profil == "uygulama") p->tepsiEkle();
  p->ctrl->cagir(wv2::Controller_put_IsVisible, 1);
  if (const kelime r = p->wv->cagir(wv2::WebView_Navigate, ayar.Adres); hrHata(r)) {
    gunluk("yerleşik pencere adresi açamadı (%v): %v", hrMetni(r), ayar.Adres);
    p->wv->cagir(wv2::WebView_NavigateToString,
                 durumSayfasi("Sayfa açılamadı", sayfaAcilamadiMetni(), ayar.Adres, 10));
  } else {
    gunluk("yerleşik pencere açıldı (WebView2)");
  }

  anaDongu(m);
  temizle();
  return {};
}

void pencereKapat() {
  if (yerlesikPencere* p = aktifYerlesik()) {
    p->cikis = true;
    if (HWND h = p->hwnd.load()) PostMessageW(h, WM_CLOSE, 0, 0);
  }
  tarayiciKapat();
}
