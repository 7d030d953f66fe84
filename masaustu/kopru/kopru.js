// The page bridge of the launcher's window. The launcher runs this at the creation of every
// top document, before the page's own scripts, right after the product descriptor
// (window.__vorlekUrun). It gives pages a request/reply channel to the launcher, serial
// ports in the shape of Web Serial, notifications, the unread count, the settings dialog
// and the full-screen top bar. One file on purpose: the window injects it as one script.
(function () {
  'use strict';
  if (window.__vorlek) return;  // a second injection into the same document changes nothing

  var urunBilgi = window.__vorlekUrun || {};
  var sira = 0;
  var bekleyen = new Map();  // sequence number -> {coz, reddet}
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

  function cagir(t, v) {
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
        reddet(new DOMException('Yanıt alınamadı', 'NetworkError'));
      }, 15000);
    });
  }

  function cekirdekAl(m) {
    if (!m || typeof m !== 'object') return;
    if (m.olay === 'seri.veri') {
      seriVeri(m);
      return;
    }
    if (m.olay === 'seri.kopma') {
      seriKopma(m);
      return;
    }
    var b = bekleyen.get(m.n);
    if (!b) return;  // late, or an answer to a message sent without a number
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

  // ---- Cloud products open on their start page ----

  try {
    if (window.top === window && urunBilgi.kok && urunBilgi.baslangic) {
      var kok = new URL(urunBilgi.kok);
      var yol = location.pathname;
      if (location.host === kok.host &&
          (yol === '/' || yol === '/index.php' || yol === '/site' || yol.indexOf('/site/') === 0)) {
        location.replace(kok.origin + '/' + urunBilgi.baslangic);
      }
    }
  } catch (e) {
    // An unreadable root address leaves the page where it is.
  }

  // ---- Serial ports in the shape of Web Serial ----

  var IZIN_ANAHTARI = 'vorlekSeriPort';

  function izinliler() {
    try {
      var l = JSON.parse(localStorage.getItem(IZIN_ANAHTARI));
      return Array.isArray(l) ? l : [];
    } catch (e) {
      return [];
    }
  }

  function izinEkle(ad) {
    var l = izinliler();
    if (l.indexOf(ad) >= 0) return;
    l.push(ad);
    try {
      localStorage.setItem(IZIN_ANAHTARI, JSON.stringify(l));
    } catch (e) {
      // Without storage the choice is asked again next time.
    }
  }

  var portNesneleri = new Map();  // port name -> page port object

  class SeriPort extends EventTarget {
    constructor(ad) {
      super();
      this._ad = ad;
      this._k = 0;
      this._denetleyici = null;
      this.readable = null;
      this.writable = null;
    }

    getInfo() { return {vorlekPort: this._ad}; }

    async open(secenek) {
      secenek = secenek || {};
      if (this._k !== 0) throw new DOMException('The port is already open.', 'InvalidStateError');
      var k = await cagir('seri.ac', {
        port: this._ad,
        baud: secenek.baudRate || 9600,
        veri: secenek.dataBits || 8,
        parite: secenek.parity || 'none',
        dur: secenek.stopBits || 1
      });
      var port = this;
      port._k = k;
      acikPortlar.set(k, port);
      port.readable = new ReadableStream({
        start: function (c) { port._denetleyici = c; }
      }, {highWaterMark: Infinity});
      port.writable = new WritableStream({
        write: function (parca) {
          var b = parca instanceof Uint8Array ? parca : new Uint8Array(parca);
          var s = '';
          for (var i = 0; i < b.length; i += 8192) {
            s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));
          }
          return cagir('seri.yaz', {k: port._k, b64: btoa(s)}).then(function () {});
        }
      });
    }

    _sifirla() {
      acikPortlar.delete(this._k);
      this._k = 0;
      this._denetleyici = null;
      this.readable = null;
      this.writable = null;
    }

    async close() {
      if (this._k === 0) return;
      var k = this._k;
      try {
        this._denetleyici.close();
      } catch (e) {
        // Already closed or cancelled by the reader.
      }
      this._sifirla();
      try {
        await cagir('seri.kapat', {k: k});
      } catch (e) {
        // The port is forgotten on this side either way.
      }
    }
  }

  function portNesnesi(ad) {
    var p = portNesneleri.get(ad);
    if (!p) {
      p = new SeriPort(ad);
      portNesneleri.set(ad, p);
    }
    return p;
  }

  function seriVeri(m) {
    var p = acikPortlar.get(m.k);
    if (!p || !p._denetleyici) return;
    try {
      var s = atob(m.b64);
      var b = new Uint8Array(s.length);
      for (var i = 0; i < s.length; i++) b[i] = s.charCodeAt(i);
      p._denetleyici.enqueue(b);
    } catch (e) {
      // The reader has cancelled or closed the stream.
    }
  }

  function seriKopma(m) {
    var p = acikPortlar.get(m.k);
    if (!p) return;
    if (p._denetleyici) {
      try {
        p._denetleyici.error(new DOMException('The device has been lost.', 'NetworkError'));
      } catch (e) {
        // Nothing more to tell a stream that has ended.
      }
    }
    p._sifirla();
    p.dispatchEvent(new Event('disconnect'));
  }

  // Shows the port chooser over the page; resolves with the picked name or nothing.
  function portSecici(liste) {
    return new Promise(function (coz) {
      var ort = document.createElement('div');
      ort.style.cssText = 'position:fixed;inset:0;background:rgba(15,23,42,.55);' +
          'z-index:2147483647;display:grid;place-items:center;' +
          'font:15px system-ui,"Segoe UI",sans-serif;margin:0;padding:0';
      var kart = document.createElement('div');
      kart.setAttribute('role', 'dialog');
      kart.setAttribute('aria-modal', 'true');
      kart.style.cssText = 'background:#fff;color:#0f172a;border-radius:14px;padding:20px;' +
          'min-width:340px;max-width:90vw;box-sizing:border-box;' +
          'box-shadow:0 20px 60px rgba(0,0,0,.3);text-align:left';
      var baslik = document.createElement('div');
      baslik.textContent = 'Terazi / seri cihaz seçin';
      baslik.style.cssText = 'font-weight:700;font-size:17px;margin-bottom:4px';
      var ipucu = document.createElement('div');
      ipucu.textContent = 'Cihazın bağlı olduğu portu seçin. Seçim hatırlanır.';
      ipucu.style.cssText = 'color:#64748b;margin-bottom:12px';
      kart.appendChild(baslik);
      kart.appendChild(ipucu);

      function bitir(ad) {
        if (ort.parentNode) ort.parentNode.removeChild(ort);
        coz(ad);
      }

      liste.forEach(function (giris) {
        var d = document.createElement('button');
        d.type = 'button';
        d.style.cssText = 'display:block;width:100%;box-sizing:border-box;text-align:left;' +
            'padding:12px 14px;margin:6px 0;border:1px solid #e2e8f0;border-radius:10px;' +
            'background:#f8fafc;color:inherit;cursor:pointer;font:inherit';
        d.addEventListener('mouseenter', function () {
          d.style.background = '#eef2f7';
          d.style.borderColor = '#cbd5e1';
        });
        d.addEventListener('mouseleave', function () {
          d.style.background = '#f8fafc';
          d.style.borderColor = '#e2e8f0';
        });
        var ad = document.createElement('div');
        ad.textContent = giris.ad;
        ad.style.cssText = 'font-weight:700';
        var aciklama = document.createElement('div');
        aciklama.textContent = giris.aciklama || '';
        aciklama.style.cssText = 'color:#64748b;font-size:13px;margin-top:2px';
        d.appendChild(ad);
        d.appendChild(aciklama);
        d.addEventListener('click', function () { bitir(giris.ad); });
        kart.appendChild(d);
      });

      var vazgec = document.createElement('button');
      vazgec.type = 'button';
      vazgec.textContent = 'Vazgeç';
      vazgec.style.cssText = 'margin-top:8px;padding:10px 14px;border:none;' +
          'background:transparent;color:#64748b;cursor:pointer;font:inherit';
      vazgec.addEventListener('click', function () { bitir(undefined); });
      kart.appendChild(vazgec);
      ort.appendChild(kart);
      (document.body || document.documentElement).appendChild(ort);
    });
  }

  class Seri extends EventTarget {
    async getPorts() {
      var liste = (await cagir('seri.liste')) || [];
      var izin = izinliler();
      return liste.filter(function (g) { return izin.indexOf(g.ad) >= 0; })
          .map(function (g) { return portNesnesi(g.ad); });
    }

    async requestPort() {
      var liste = (await cagir('seri.liste')) || [];
      if (liste.length === 0) {
        throw new DOMException('No port selected by the user. Bağlı seri cihaz bulunamadı.',
                               'NotFoundError');
      }
      var ad = liste.length === 1 ? liste[0].ad : await portSecici(liste);
      if (ad === undefined) throw new DOMException('No port selected by the user.', 'NotFoundError');
      izinEkle(ad);
      return portNesnesi(ad);
    }
  }

  var seri = new Seri();
  try {
    Object.defineProperty(Navigator.prototype, 'serial', {
      get: function () { return seri; },
      configurable: true,
      enumerable: true
    });
  } catch (e) {
    // Pages then see the browser's own serial interface, if any.
  }

  // ---- Settings dialog and full-screen top bar ----

  var YAZI = 'system-ui,"Segoe UI",sans-serif';
  var STIL = [
    '#vorlek-ust{position:fixed;top:0;left:50%;transform:translate(-50%,-110%);',
    'transition:transform .18s ease;z-index:2147483646;background:#111827;color:#fff;',
    'font:13px/1 ' + YAZI + ';border-radius:0 0 10px 10px;',
    'box-shadow:0 6px 24px rgba(0,0,0,.35);display:flex;gap:4px;padding:6px;margin:0}',
    '#vorlek-ust.acik{transform:translate(-50%,0)}',
    '#vorlek-ust button,#vorlek-ayar-ort button{white-space:nowrap;font:inherit;border:none;',
    'border-radius:7px;padding:8px 12px;cursor:pointer;background:#1f2937;color:#fff;',
    'margin:0;text-transform:none;letter-spacing:normal;box-shadow:none}',
    '#vorlek-ust button:hover{background:#374151}',
    '#vorlek-ayar-ort{position:fixed;inset:0;z-index:2147483647;',
    'background:rgba(15,23,42,.45);display:flex;align-items:center;justify-content:center;',
    'font:14px/1.4 ' + YAZI + ';margin:0;padding:0}',
    '#vorlek-ayar-ort .vorlek-ayar{background:#fff;color:#111827;width:440px;max-width:92vw;',
    'border-radius:14px;box-shadow:0 24px 64px rgba(0,0,0,.35);overflow:hidden;',
    'box-sizing:border-box;text-align:left}',
    '#vorlek-ayar-ort h2{margin:0;padding:16px 20px;font-size:16px;font-weight:600;',
    'border-bottom:1px solid #e5e7eb;display:flex;justify-content:space-between;',
    'align-items:baseline;gap:12px;color:inherit;font-family:inherit;line-height:1.4}',
    '#vorlek-ayar-ort h2 small{font-weight:400;color:#6b7280;font-size:12px}',
    '#vorlek-ayar-ort .s{display:flex;align-items:center;justify-content:space-between;',
    'gap:12px;padding:14px 20px;border-bottom:1px solid #f3f4f6;margin:0;cursor:default}',
    '#vorlek-ayar-ort label.s{cursor:pointer}',
    '#vorlek-ayar-ort .s small{display:block;color:#6b7280;font-size:12px;margin-top:2px}',
    '#vorlek-ayar-ort .alt{display:flex;justify-content:flex-end;gap:8px;padding:14px 20px;',
    'background:#f9fafb}',
    '#vorlek-ayar-ort button.ikincil{background:#e5e7eb;color:#111827}',
    '#vorlek-ayar-ort button:disabled{opacity:.6;cursor:not-allowed}',
    '#vorlek-ayar-ort input[type=checkbox]{appearance:none;-webkit-appearance:none;',
    'position:relative;width:42px;height:24px;border-radius:12px;background:#d1d5db;',
    'transition:background .15s;cursor:pointer;flex-shrink:0;margin:0;border:none;',
    'outline-offset:2px}',
    '#vorlek-ayar-ort input[type=checkbox]::before{content:"";position:absolute;top:3px;',
    'left:3px;width:18px;height:18px;border-radius:50%;background:#fff;',
    'transition:left .15s;box-shadow:0 1px 2px rgba(0,0,0,.2)}',
    '#vorlek-ayar-ort input[type=checkbox]:checked{background:#16a34a}',
    '#vorlek-ayar-ort input[type=checkbox]:focus-visible{outline:2px solid #93c5fd}',
    '#vorlek-ayar-ort input[type=checkbox]:checked::before{left:21px}'
  ].join('');

  function stilHazirla() {
    if (document.getElementById('vorlek-uyg-stil')) return;
    var st = document.createElement('style');
    st.id = 'vorlek-uyg-stil';
    st.textContent = STIL;
    (document.head || document.documentElement).appendChild(st);
  }

  function ustGuncelle() {
    var bar = document.getElementById('vorlek-ust');
    if (!tamEkranAcik || kioskAcik) {
      if (bar) bar.parentNode.removeChild(bar);
      return;
    }
    if (bar || !document.body) return;
    stilHazirla();
    bar = document.createElement('div');
    bar.id = 'vorlek-ust';
    [['ayar', '⚙ Ayarlar'], ['cik', '⤢ Tam ekrandan çık (F11)']].forEach(function (d) {
      var b = document.createElement('button');
      b.type = 'button';
      b.setAttribute('data-eylem', d[0]);
      b.textContent = d[1];
      bar.appendChild(b);
    });
    bar.addEventListener('click', function (e) {
      var b = e.target && e.target.closest ? e.target.closest('button') : null;
      if (!b) return;
      if (b.getAttribute('data-eylem') === 'cik') {
        cagir('pencere.tamekran').catch(function () {});
      } else {
        ayarAc();
      }
    });
    bar.addEventListener('mouseleave', function () { bar.classList.remove('acik'); });
    document.body.appendChild(bar);
  }

  document.addEventListener('mousemove', function (e) {
    if (e.clientY > 2) return;
    var bar = document.getElementById('vorlek-ust');
    if (bar) bar.classList.add('acik');
  }, {passive: true});

  var ayarAciliyor = false;  // the answer to "ayar.oku" is on its way

  function ogeYap(etiket, sinif, metin) {
    var e = document.createElement(etiket);
    if (sinif) e.className = sinif;
    if (metin !== undefined) e.textContent = metin;
    return e;
  }

  function gorunumYazisi(dugme) {
    if (kioskAcik) {
      dugme.disabled = true;
      dugme.textContent = 'Kasa kipi (kilitli)';
    } else {
      dugme.disabled = false;
      dugme.textContent = tamEkranAcik ? 'Pencereye dön' : 'Şimdi tam ekran';
    }
  }

  async function ayarAc() {
    if (ayarAciliyor || document.getElementById('vorlek-ayar-ort') || !document.body) return;
    ayarAciliyor = true;
    var a = {};
    try {
      a = (await cagir('ayar.oku')) || {};
    } catch (e) {
      a = {};
    } finally {
      ayarAciliyor = false;
    }
    if (document.getElementById('vorlek-ayar-ort') || !document.body) return;
    stilHazirla();

    var ort = ogeYap('div');
    ort.id = 'vorlek-ayar-ort';
    var kutu = ogeYap('div', 'vorlek-ayar');
    kutu.setAttribute('role', 'dialog');
    kutu.setAttribute('aria-modal', 'true');
    kutu.setAttribute('aria-label', 'Uygulama ayarları');

    var h = ogeYap('h2', '', 'Uygulama ayarları');
    var surum = a.surum || urunBilgi.surum || '';
    h.appendChild(ogeYap('small', '', (a.ad || urunBilgi.ad || 'Vorlek') + ' ' + surum));
    kutu.appendChild(h);

    var satir1 = ogeYap('label', 's');
    var yazi1 = ogeYap('span', '', 'Tam ekranda başlat');
    yazi1.appendChild(ogeYap('small', '',
        'Program açılırken tüm ekranı kaplar. Kapalıyken büyütülmüş pencerede açılır.'));
    var anahtar = document.createElement('input');
    anahtar.type = 'checkbox';
    anahtar.setAttribute('role', 'switch');
    anahtar.checked = a.tamEkranBaslat === true;
    anahtar.addEventListener('change', function () {
      var istenen = anahtar.checked;
      // A choice that could not be saved goes back, so the switch shows what is kept.
      cagir('ayar.yaz', {tamEkranBaslat: istenen}).catch(function () {
        if (anahtar.checked === istenen) anahtar.checked = !istenen;
      });
    });
    satir1.appendChild(yazi1);
    satir1.appendChild(anahtar);
    kutu.appendChild(satir1);

    var satir2 = ogeYap('div', 's');
    var yazi2 = ogeYap('span', '', 'Görünüm');
    // Kiosk mode locks the view: the hint says where it is turned off instead of F11.
    yazi2.appendChild(ogeYap('small', '', kioskAcik
        ? 'Kasa kipi, servis panelinin Bakım sekmesinden kapatılır; değişiklik programın bir sonraki açılışında geçerli olur.'
        : 'F11 ile de geçebilirsiniz. Bu geçiş kaydedilmez.'));
    var gorunum = ogeYap('button', 'ikincil');
    gorunum.type = 'button';
    gorunumYazisi(gorunum);
    gorunum.addEventListener('click', function () {
      cagir('pencere.tamekran').catch(function () {}).then(function () {
        setTimeout(function () { gorunumYazisi(gorunum); }, 120);
      });
    });
    satir2.appendChild(yazi2);
    satir2.appendChild(gorunum);
    kutu.appendChild(satir2);

    var alt = ogeYap('div', 'alt');
    var kapat = ogeYap('button', 'ikincil', 'Kapat');
    kapat.type = 'button';
    alt.appendChild(kapat);
    kutu.appendChild(alt);
    ort.appendChild(kutu);

    function tus(e) {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      kapa();
    }
    function kapa() {
      document.removeEventListener('keydown', tus, true);
      if (ort.parentNode) ort.parentNode.removeChild(ort);
    }
    ort.addEventListener('click', function (e) {
      if (e.target === ort) kapa();
    });
    kapat.addEventListener('click', kapa);
    document.addEventListener('keydown', tus, true);

    document.body.appendChild(ort);
    anahtar.focus();
  }

  document.addEventListener('keydown', function (e) {
    if (e.ctrlKey && !e.altKey && (e.key === ',' || e.code === 'Comma')) {
      e.preventDefault();
      ayarAc();
    }
  }, true);

  document.addEventListener('DOMContentLoaded', function () {
    cagir('ayar.oku').then(function (a) {
      a = a || {};
      tamEkranAcik = a.tamEkran === true;
      kioskAcik = a.kiosk === true;
      ustGuncelle();
    }).catch(function () {});
  });

  // WebKitGTK hands the replies and events meant for this document over as the text of an
  // event on the document.
  document.addEventListener('vorlek-yanit', function (e) {
    if (typeof e.detail !== 'string' || !window.__vorlekAl) return;
    var m;
    try {
      m = JSON.parse(e.detail);
    } catch (x) {
      return;
    }
    window.__vorlekAl(m);
  });

  // The receiver the launcher calls with every reply and event.
  window.__vorlekAl = function (m) {
    if (m && m.olay === 'tamekran') {
      tamEkranAcik = m.v === true;
      kioskAcik = m.kiosk === true;
      ustGuncelle();
      return;
    }
    if (m && m.olay === 'ayarlar') {
      ayarAc();
      return;
    }
    cekirdekAl(m);
  };

  window.__vorlek = {
    masaustu: true,
    cagir: cagir,
    tamEkran: function () { return cagir('pencere.tamekran'); },
    ayarlar: function () { ayarAc(); },
    kapat: function () { gonder({t: 'pencere.kapat'}); }
  };
  // At document start the root element does not exist yet; it gets the class once parsed.
  if (document.documentElement) {
    document.documentElement.classList.add('vorlek-masaustu');
  } else {
    document.addEventListener('DOMContentLoaded', function () {
      if (document.documentElement) document.documentElement.classList.add('vorlek-masaustu');
    });
  }
})();
