// The page bridge of the launcher's window. The launcher runs this at the creation of every
// top document, before the page's own scripts, right after the product descriptor
// (window.__vorlekUrun). It gives pages a request/reply channel to the launcher, serial
// ports in the shape of Web Serial, notifications, the unread count, the settings dialog
// and the full-screen top bar. It is kept in four files that the build joins, in this order,
// into the one script that the window injects: kopru.js (this core, which opens the
// function), kopru_seri.js and kopru_seri_port.js (serial ports), kopru_ayar.js (settings,
// top bar and the closing lines).
(function () {
  'use strict';
  if (window.__vorlek) return;  // a second injection into the same document changes nothing

  var urunBilgi = window.__vorlekUrun || {};
  var sira = 0;
  var bekleyen = new Map();  // sequence number -> {coz, reddet}
  var gecKalanlar = new Map();  // sequence number -> what a reply after the time-out still does
  var acikPortlar = new Map();  // launcher port key -> page port object
  var sonOkunmamis = -1;
  var tamEkranAcik = false;
  var kioskAcik = false;

  // ---- Transport ----

  function gonder(m) {
    try {
      if (window.chrome && window.chrome.webview) {
        window.chrome.webview.postMessage(m);
      } else if (window.webkit && window.webkit.messageHandlers &&
                 window.webkit.messageHandlers.vorlek) {
        window.webkit.messageHandlers.vorlek.postMessage(JSON.stringify(m));
      } else {
        // WebKitGTK keeps the message handler in a script world of the launcher's own, which
        // only the top document has: a listener there takes the text to the launcher.
        document.dispatchEvent(new CustomEvent('vorlek-ileti', {detail: JSON.stringify(m)}));
      }
    } catch (e) {
      // A lost transport is the same as none: the call times out.
    }
  }

  // `gec`, when given, takes a reply that arrives after the call has timed out.
  function cagir(t, v, gec) {
    var n = ++sira;
    return new Promise(function (coz, reddet) {
      bekleyen.set(n, {coz: coz, reddet: reddet});
      var m = {t: t, n: n};
      if (v) {
        for (var k in v) {
          if (Object.prototype.hasOwnProperty.call(v, k)) m[k] = v[k];
        }
      }
      gonder(m);
      setTimeout(function () {
        if (!bekleyen.has(n)) return;
        bekleyen.delete(n);
        if (gec) gecKalanlar.set(n, gec);
        reddet(new DOMException('Yanıt alınamadı', 'NetworkError'));
      }, 15000);
    });
  }

  function cekirdekAl(m) {
    if (!m || typeof m !== 'object') return;
    if (typeof m.olay === 'string' && m.olay.indexOf('seri.') === 0) {
      seriOlayi(m);
      return;
    }
    var b = bekleyen.get(m.n);
    if (!b) {  // late, or an answer to a message sent without a number
      var g = gecKalanlar.get(m.n);
      if (g) {
        gecKalanlar.delete(m.n);
        g(m);
      }
      return;
    }
    bekleyen.delete(m.n);
    if (m.ok === true) {
      b.coz(m.veri);
    } else {
      var metin = (typeof m.hata === 'string' && m.hata) ? m.hata : 'Hata';
      var ad = metin.indexOf('InvalidState') >= 0 ? 'InvalidStateError' : 'NetworkError';
      b.reddet(new DOMException(metin, ad));
    }
  }

  // ---- Mail links go to the user's mail program ----

  document.addEventListener('click', function (e) {
    for (var el = e.target; el && el.nodeType === 1; el = el.parentNode) {
      if (el.localName === 'a') {
        var href = el.getAttribute('href');
        if (href && href.indexOf('mailto:') === 0) {
          e.preventDefault();
          gonder({t: 'dis', url: el.href});
        }
        return;
      }
    }
  }, true);

  // ---- Notifications become the launcher's balloons ----

  try {
    var Bildirim = class Notification extends EventTarget {
      constructor(baslik, secenek) {
        super();
        secenek = secenek || {};
        this.title = baslik;
        this.body = secenek.body || '';
        this.tag = secenek.tag || '';
        this.onclick = null;
        this.onclose = null;
        this.onshow = null;
        this.onerror = null;
        gonder({
          t: 'bildirim',
          baslik: baslik == null ? '' : String(baslik),
          govde: secenek.body == null ? '' : String(secenek.body)
        });
        var self = this;
        setTimeout(function () {
          if (typeof self.onshow !== 'function') return;
          try {
            self.onshow(new Event('show'));
          } catch (e) {
            // The page's handler is its own business.
          }
        }, 0);
      }
      close() {}
      static get permission() { return 'granted'; }
      static requestPermission(geriCagri) {
        if (typeof geriCagri === 'function') geriCagri('granted');
        return Promise.resolve('granted');
      }
    };
    window.Notification = Bildirim;
  } catch (e) {
    // Pages keep the browser's own notifications then.
  }

  // ---- Unread count from the title, as in "(3) Gelen kutusu" ----

  function okunmamisDenetle() {
    var e = /^\((\d+)\)/.exec(document.title || '');
    var sayi = e ? parseInt(e[1], 10) : 0;
    if (sayi === sonOkunmamis) return;
    sonOkunmamis = sayi;
    gonder({t: 'okunmamis', n: sayi});
  }

  document.addEventListener('DOMContentLoaded', function () {
    var baslik = document.querySelector('title');
    if (baslik) {
      new MutationObserver(okunmamisDenetle)
          .observe(baslik, {childList: true, characterData: true, subtree: true});
    }
    okunmamisDenetle();
  });

  // ---- F5 and Ctrl+R load the page again ----
  // Only when the page leaves the key alone: a till that takes F5 as a cashier key calls
  // preventDefault, which is read once every listener has had the event.

  window.addEventListener('keydown', function (e) {
    var yenile = (e.key === 'F5' && !e.ctrlKey && !e.altKey && !e.metaKey) ||
        ((e.key === 'r' || e.key === 'R') && e.ctrlKey && !e.altKey && !e.metaKey);
    if (!yenile || window.top !== window) return;
    setTimeout(function () {
      if (!e.defaultPrevented) location.reload();
    }, 0);
  });

  // ---- Cloud products open on their start page ----

  try {
    if (window.top === window && urunBilgi.kok && urunBilgi.baslangic) {
      var kok = new URL(urunBilgi.kok);
      var yol = location.pathname;
      // The page that VORLEK_BULUT_ADRES names whole is opened as it is.
      var acilis = urunBilgi.acilis ? new URL(urunBilgi.acilis, location.href).href : '';
      if (location.host === kok.host && location.href !== acilis &&
          (yol === '/' || yol === '/index.php' || yol === '/site' || yol.indexOf('/site/') === 0)) {
        location.replace(kok.origin + '/' + urunBilgi.baslangic);
      }
    }
  } catch (e) {
    // An unreadable root address leaves the page where it is.
  }

