  // Bridge script, part 4 of 4 (joined after kopru_seri_port.js): settings, top bar, the end.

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
    [['ayar', '⚙ Uygulama ayarları'], ['cik', '⤢ Tam ekrandan çık (F11)']].forEach(function (d) {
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
