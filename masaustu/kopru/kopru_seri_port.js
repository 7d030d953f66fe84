  // Bridge script, part 3 of 4 (joined after kopru_seri.js): Web Serial's ports and the chooser.

  // ---- Ports ----

  var portNesneleri = new Map();  // port name -> page port object
  var isleyiciler = new WeakMap();  // event target -> {type: {f}} of its onconnect/ondisconnect

  // Gives a class the handler attribute "on" + tur, as the platform's event handlers are.
  function olayOzelligi(sinif, tur) {
    Object.defineProperty(sinif.prototype, 'on' + tur, {
      get: function () {
        var h = isleyiciler.get(this);
        return (h && h[tur] && h[tur].f) || null;
      },
      set: function (f) {
        var h = isleyiciler.get(this);
        if (!h) {
          h = {};
          isleyiciler.set(this, h);
        }
        var deger = typeof f === 'function' || (f !== null && typeof f === 'object') ? f : null;
        if (!h[tur]) {
          if (!deger) return;
          var kayit = h[tur] = {f: null};
          this.addEventListener(tur, function (e) {
            if (typeof kayit.f !== 'function') return;
            if (kayit.f.call(this, e) === false) e.preventDefault();
          });
        }
        h[tur].f = deger;
      },
      configurable: true,
      enumerable: true
    });
  }

  class SeriPort extends EventTarget {
    constructor(ad) {
      super();
      this._ad = ad;
      this._k = 0;
      this._bilgi = {ad: ad};
      this._bagli = true;
      this._okunur = null;
      this._yazilir = null;
      this._tampon = [];
      this._tamponBayt = 0;
      this._tamponBoyu = TAMPON_VARSAYILAN;
    }

    get connected() { return this._bagli; }

    get readable() {
      if (this._k === 0) return null;
      if (!this._okunur) this._okunur = okunurYap(this);
      return this._okunur.akis;
    }

    get writable() {
      if (this._k === 0) return null;
      if (!this._yazilir) this._yazilir = yazilirYap(this);
      return this._yazilir.akis;
    }

    getInfo() {
      var b = {};
      if (Number.isInteger(this._bilgi.usbVendorId)) b.usbVendorId = this._bilgi.usbVendorId;
      if (Number.isInteger(this._bilgi.usbProductId)) b.usbProductId = this._bilgi.usbProductId;
      b.vorlekPort = this._ad;
      return b;
    }

    async open(secenek) {
      var s = acmaSecenekleri(arguments.length > 0, secenek);
      if (this._k !== 0) throw durumHatasi('The port is already open.');
      var k = await cagir('seri.ac', {
        port: this._ad,
        baud: s.baudRate,
        veri: s.dataBits,
        parite: s.parity,
        dur: s.stopBits,
        akis: s.flowControl
      }, function (gec) {
        // The page stopped waiting: a port that opened all the same is given back.
        if (gec.ok === true && gec.veri) cagir('seri.kapat', {k: gec.veri}).catch(function () {});
      });
      if (this._k !== 0) {
        // A second open made while the first was on its way: the launcher gives it back.
        cagir('seri.kapat', {k: k}).catch(function () {});
        throw durumHatasi('The port is already open.');
      }
      this._k = k;
      this._tamponBoyu = s.bufferSize;
      acikPortlar.set(k, this);
      this._okunur = okunurYap(this);
    }

    async close() {
      if (this._k === 0) return;
      var o = this._okunur;
      var y = this._yazilir;
      if (o && o.akis.locked) throw new TypeError('Cannot cancel a locked stream');
      if (y && y.akis.locked) throw new TypeError('Cannot abort a locked stream');
      var k = this._k;
      portSifirla(this);
      var bitenler = [];
      if (o) bitenler.push(o.akis.cancel());
      if (y) bitenler.push(y.akis.abort(durumHatasi('The port is closed.')));
      await Promise.all(bitenler.map(function (p) { return p.catch(function () {}); }));
      try {
        await cagir('seri.kapat', {k: k});
      } catch (e) {
        // The port is forgotten on this side either way.
      }
    }

    async forget() {
      izinSil(this._ad);
      if (portNesneleri.get(this._ad) === this) portNesneleri.delete(this._ad);
      if (this._k === 0) return;
      var k = this._k;
      var o = this._okunur;
      var y = this._yazilir;
      portSifirla(this);
      if (o) {
        okunurBitti(this, o);
        try {
          o.denetleyici.close();
        } catch (e) {
          // Already ended.
        }
      }
      if (y) y.denetleyici.error(durumHatasi('The port is closed.'));
      try {
        await cagir('seri.kapat', {k: k});
      } catch (e) {
        // Forgotten on this side either way.
      }
    }

    async setSignals(sinyaller) {
      if (!sozlukMu(sinyaller)) throw new TypeError("The provided value is not of type 'SerialOutputSignals'.");
      sinyaller = sinyaller || {};
      var v = {};
      [['break', 'brk'], ['dataTerminalReady', 'dtr'], ['requestToSend', 'rts']].forEach(function (u) {
        if (sinyaller[u[0]] !== undefined) v[u[1]] = !!sinyaller[u[0]];
      });
      if (this._k === 0) throw durumHatasi('The port is closed.');
      if (!Object.keys(v).length) throw new TypeError('Signals dictionary must contain at least one member.');
      v.k = this._k;
      await cagir('seri.sinyal', v);
    }

    async getSignals() {
      if (this._k === 0) throw durumHatasi('The port is closed.');
      var s = (await cagir('seri.sinyaller', {k: this._k})) || {};
      return {
        clearToSend: s.cts === true,
        dataCarrierDetect: s.dcd === true,
        dataSetReady: s.dsr === true,
        ringIndicator: s.ri === true
      };
    }
  }
  olayOzelligi(SeriPort, 'connect');
  olayOzelligi(SeriPort, 'disconnect');

  function portSifirla(p) {
    acikPortlar.delete(p._k);
    p._k = 0;
    p._okunur = null;
    p._yazilir = null;
    p._tampon = [];
    p._tamponBayt = 0;
  }

  // Returns the page's object of a listed port, with what the list says of it.
  function portNesnesi(giris) {
    var p = portNesneleri.get(giris.ad);
    if (!p) {
      p = new SeriPort(giris.ad);
      portNesneleri.set(giris.ad, p);
    }
    p._bilgi = giris;
    p._bagli = true;
    return p;
  }

  async function portListesi() {
    var l = (await cagir('seri.liste')) || [];
    return Array.isArray(l) ? l.filter(function (g) { return g && typeof g.ad === 'string'; }) : [];
  }

  // Fires `tur` at the port and then, unless a listener of the port stopped it, at
  // navigator.serial with the port as its target: the port's events bubble there.
  function portOlayi(p, tur) {
    var durdu = false;
    var e = new Event(tur, {bubbles: true});
    ['stopPropagation', 'stopImmediatePropagation'].forEach(function (a) {
      Object.defineProperty(e, a, {
        value: function () {
          durdu = true;
          Event.prototype[a].call(e);
        },
        configurable: true
      });
    });
    p.dispatchEvent(e);
    if (durdu) return;
    var yukari = new Event(tur, {bubbles: true});
    Object.defineProperty(yukari, 'target', {value: p, configurable: true});
    Object.defineProperty(yukari, 'srcElement', {value: p, configurable: true});
    seri.dispatchEvent(yukari);
  }

  function baglantiKoptu(p) {
    if (!p._bagli) return;
    p._bagli = false;
    portOlayi(p, 'disconnect');
  }

  function seriOlayi(m) {
    var p;
    if (m.olay === 'seri.veri') {
      p = acikPortlar.get(m.k);
      if (!p) return;
      var b;
      try {
        b = base64Coz(m.b64);
      } catch (e) {
        return;
      }
      if (b.length) veriGeldi(p, b);
    } else if (m.olay === 'seri.kopma') {
      p = acikPortlar.get(m.k);
      if (!p) return;
      var o = p._okunur;
      var y = p._yazilir;
      portSifirla(p);
      if (o) {
        okunurBitti(p, o);
        try {
          o.denetleyici.error(kopmaHatasi());
        } catch (e) {
          // Nothing more to tell a stream that has ended.
        }
      }
      if (y) {
        try {
          y.denetleyici.error(kopmaHatasi());
        } catch (e) {
          // Nothing more to tell a stream that has ended.
        }
      }
      baglantiKoptu(p);
    } else if (m.olay === 'seri.baglandi' && typeof m.ad === 'string') {
      var giris = {};
      for (var a in m) {
        if (a !== 'olay' && Object.prototype.hasOwnProperty.call(m, a)) giris[a] = m[a];
      }
      if (acikSecici) acikSecici.ekle(giris);
      if (izinliler().indexOf(m.ad) < 0) return;
      p = portNesneleri.get(m.ad);
      var oncedenBagli = p ? p._bagli : false;
      p = portNesnesi(giris);
      if (!oncedenBagli) portOlayi(p, 'connect');
    } else if (m.olay === 'seri.ayrildi' && typeof m.ad === 'string') {
      if (acikSecici) acikSecici.cikar(m.ad);
      p = portNesneleri.get(m.ad);
      if (p) baglantiKoptu(p);
    }
  }

  // ---- Port chooser ----

  var acikSecici = null;  // the chooser on the page: {ekle(giris), cikar(ad)}

  // Shows the port chooser over the page with the ports that pass `suzgecler`, kept up to
  // date as devices come and go; resolves with the picked entry or nothing.
  function portSecici(liste, suzgecler) {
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

      var vazgec = document.createElement('button');
      vazgec.type = 'button';
      vazgec.textContent = 'Vazgeç';
      vazgec.style.cssText = 'margin-top:8px;padding:10px 14px;border:none;' +
          'background:transparent;color:#64748b;cursor:pointer;font:inherit';
      kart.appendChild(vazgec);

      var girisler = liste.slice();
      var ogeler = [];

      function bitir(giris) {
        if (acikSecici === secici) acikSecici = null;
        if (ort.parentNode) ort.parentNode.removeChild(ort);
        coz(giris);
      }

      // Puts a bold line and a small grey one below it into `kutu`, both as plain text.
      function ikiSatir(kutu, ust, alt) {
        var a = document.createElement('div');
        a.textContent = ust;
        a.style.cssText = 'font-weight:700';
        var b = document.createElement('div');
        b.textContent = alt;
        b.style.cssText = 'color:#64748b;font-size:13px;margin-top:2px';
        kutu.appendChild(a);
        kutu.appendChild(b);
      }

      function dugmeYap(giris) {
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
        ikiSatir(d, giris.ad, giris.aciklama || '');
        d.addEventListener('click', function () { bitir(giris); });
        return d;
      }

      function ciz() {
        ogeler.forEach(function (e) { kart.removeChild(e); });
        ogeler = girisler.map(dugmeYap);
        if (!ogeler.length) {
          // As Chrome's chooser does, an empty one stays open and says why.
          var bos = document.createElement('div');
          bos.setAttribute('role', 'status');
          bos.style.cssText = 'padding:14px;margin:6px 0;border:1px dashed #cbd5e1;' +
              'border-radius:10px;background:#f8fafc;text-align:center';
          ikiSatir(bos, 'Bağlı seri cihaz bulunamadı.',
                   'Cihazı bilgisayara bağlayın; bağlandığında burada görünür.');
          ogeler = [bos];
        }
        ogeler.forEach(function (e) { kart.insertBefore(e, vazgec); });
      }

      var secici = {
        ekle: function (giris) {
          if (!suzgectenGecer(giris, suzgecler)) return;
          girisler = girisler.filter(function (g) { return g.ad !== giris.ad; }).concat([giris]);
          ciz();
        },
        cikar: function (ad) {
          var once = girisler.length;
          girisler = girisler.filter(function (g) { return g.ad !== ad; });
          if (girisler.length !== once) ciz();
        }
      };

      vazgec.addEventListener('click', function () { bitir(undefined); });
      ciz();
      ort.appendChild(kart);
      (document.body || document.documentElement).appendChild(ort);
      acikSecici = secici;
    });
  }

  class Seri extends EventTarget {
    async getPorts() {
      var liste = await portListesi();
      var izin = izinliler();
      // A port that the launcher no longer lists is not connected.
      portNesneleri.forEach(function (p, ad) {
        if (liste.every(function (g) { return g.ad !== ad; })) p._bagli = false;
      });
      return liste.filter(function (g) { return izin.indexOf(g.ad) >= 0; }).map(portNesnesi);
    }

    async requestPort(secenek) {
      var suzgecler = portSuzgecleri(secenek);
      var liste = (await portListesi()).filter(function (g) { return suzgectenGecer(g, suzgecler); });
      var giris = liste.length === 1 ? liste[0] : await portSecici(liste, suzgecler);
      if (giris === undefined) throw new DOMException('No port selected by the user.', 'NotFoundError');
      izinEkle(giris.ad);
      return portNesnesi(giris);
    }
  }
  olayOzelligi(Seri, 'connect');
  olayOzelligi(Seri, 'disconnect');

  var seri = new Seri();
  try {
    Object.defineProperty(Navigator.prototype, 'serial', {
      get: function () { return seri; },
      configurable: true,
      enumerable: true
    });
    // Pages that check their objects against the interfaces find these classes.
    Object.defineProperty(window, 'Serial', {value: Seri, configurable: true, writable: true});
    Object.defineProperty(window, 'SerialPort', {value: SeriPort, configurable: true, writable: true});
  } catch (e) {
    // Pages then see the browser's own serial interface, if any.
  }

