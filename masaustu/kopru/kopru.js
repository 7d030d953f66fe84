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

  // ---- Serial ports in the shape of Web Serial ----

  var IZIN_ANAHTARI = 'vorlekSeriPort';
  var TAMPON_VARSAYILAN = 255;  // bytes kept for the next reader, as in Chrome
  var TAMPON_EN_COK = 16 * 1024 * 1024;
  var TASMA = {};  // marks, in a port's buffer, where bytes were dropped for want of room

  // Whether the web view has readable byte streams; without them (WebKitGTK) the readable
  // gets a BYOB reader of the bridge's own.
  var baytAkisiVar = (function () {
    try {
      new ReadableStream({type: 'bytes'}).getReader({mode: 'byob'}).releaseLock();
      return true;
    } catch (e) {
      return false;
    }
  })();
  var yerliOkuyucu = ReadableStream.prototype.getReader;

  function durumHatasi(metin) { return new DOMException(metin, 'InvalidStateError'); }
  function kopmaHatasi() { return new DOMException('The device has been lost.', 'NetworkError'); }

  function izinliler() {
    try {
      var l = JSON.parse(localStorage.getItem(IZIN_ANAHTARI));
      return Array.isArray(l) ? l : [];
    } catch (e) {
      return [];
    }
  }

  function izinYaz(l) {
    try {
      localStorage.setItem(IZIN_ANAHTARI, JSON.stringify(l));
    } catch (e) {
      // Without storage the choice is asked again next time.
    }
  }

  function izinEkle(ad) {
    var l = izinliler();
    if (l.indexOf(ad) < 0) izinYaz(l.concat([ad]));
  }

  function izinSil(ad) {
    var l = izinliler();
    if (l.indexOf(ad) >= 0) izinYaz(l.filter(function (a) { return a !== ad; }));
  }

  // ---- Options as WebIDL converts them ----

  function secenekHatasi(uye, sozluk, metin) {
    return new TypeError("Failed to read the '" + uye + "' property from '" + sozluk + "': " + metin);
  }

  // An [EnforceRange] unsigned integer member: finite, truncated, within 0..enCok.
  function aralikliSayi(deger, uye, sozluk, enCok, tur) {
    var x = +deger;
    if (!isFinite(x)) throw secenekHatasi(uye, sozluk, 'Value is not a finite number.');
    x = Math.trunc(x);
    if (x < 0 || x > enCok) {
      throw secenekHatasi(uye, sozluk, "Value is outside the '" + tur + "' value range.");
    }
    return x;
  }

  function secimUyesi(deger, uye, tur, degerler) {
    var s = String(deger);
    if (degerler.indexOf(s) < 0) {
      throw secenekHatasi(uye, 'SerialOptions', "The provided value '" + s +
                          "' is not a valid enum value of type " + tur + '.');
    }
    return s;
  }

  function sozlukMu(v) { return v === undefined || v === null || typeof v === 'object' || typeof v === 'function'; }

  // Returns the options of open() as Chrome takes them, or throws its TypeError.
  function acmaSecenekleri(verilen, s) {
    if (!verilen) throw new TypeError('1 argument required, but only 0 present.');
    if (!sozlukMu(s)) throw new TypeError("The provided value is not of type 'SerialOptions'.");
    s = s || {};
    var u = {bufferSize: TAMPON_VARSAYILAN, dataBits: 8, flowControl: 'none', parity: 'none', stopBits: 1};
    if (s.baudRate === undefined) throw secenekHatasi('baudRate', 'SerialOptions', 'Required member is undefined.');
    u.baudRate = aralikliSayi(s.baudRate, 'baudRate', 'SerialOptions', 4294967295, 'unsigned long');
    if (s.bufferSize !== undefined) {
      u.bufferSize = aralikliSayi(s.bufferSize, 'bufferSize', 'SerialOptions', 4294967295, 'unsigned long');
    }
    if (s.dataBits !== undefined) u.dataBits = aralikliSayi(s.dataBits, 'dataBits', 'SerialOptions', 255, 'octet');
    if (s.flowControl !== undefined) {
      u.flowControl = secimUyesi(s.flowControl, 'flowControl', 'FlowControlType', ['none', 'hardware']);
    }
    if (s.parity !== undefined) u.parity = secimUyesi(s.parity, 'parity', 'ParityType', ['none', 'even', 'odd']);
    if (s.stopBits !== undefined) u.stopBits = aralikliSayi(s.stopBits, 'stopBits', 'SerialOptions', 255, 'octet');
    if (u.baudRate === 0) throw new TypeError('Requested baud rate must be greater than zero.');
    if (u.dataBits !== 7 && u.dataBits !== 8) throw new TypeError('Requested number of data bits must be 7 or 8.');
    if (u.stopBits !== 1 && u.stopBits !== 2) throw new TypeError('Requested number of stop bits must be 1 or 2.');
    if (u.bufferSize === 0) throw new TypeError('Requested buffer size must be greater than zero.');
    if (u.bufferSize > TAMPON_EN_COK) {
      throw new TypeError('Requested buffer size (' + u.bufferSize +
                          ' bytes) is greater than the maximum allowed (' + TAMPON_EN_COK + ' bytes).');
    }
    return u;
  }

  // Returns the filters of requestPort() as Chrome checks them, or throws its TypeError.
  function portSuzgecleri(s) {
    if (!sozlukMu(s)) throw new TypeError("The provided value is not of type 'SerialPortRequestOptions'.");
    if (!s || s.filters === undefined) return [];
    var girdi = s.filters;
    if (girdi === null || typeof girdi !== 'object' || typeof girdi[Symbol.iterator] !== 'function') {
      throw new TypeError("Failed to read the 'filters' property from 'SerialPortRequestOptions': " +
                          'The provided value cannot be converted to a sequence.');
    }
    return Array.from(girdi, function (f) {
      if (!sozlukMu(f)) throw new TypeError("The provided value is not of type 'SerialPortFilter'.");
      f = f || {};
      var u = {};
      if (f.bluetoothServiceClassId !== undefined) u.bt = f.bluetoothServiceClassId;
      if (f.usbProductId !== undefined) {
        u.pid = aralikliSayi(f.usbProductId, 'usbProductId', 'SerialPortFilter', 65535, 'unsigned short');
      }
      if (f.usbVendorId !== undefined) {
        u.vid = aralikliSayi(f.usbVendorId, 'usbVendorId', 'SerialPortFilter', 65535, 'unsigned short');
      }
      if (u.bt !== undefined) {
        if (u.vid !== undefined || u.pid !== undefined) {
          throw new TypeError('A filter cannot specify both bluetoothServiceClassId and usbVendorId or usbProductId.');
        }
      } else if (u.vid === undefined) {
        throw new TypeError(u.pid !== undefined
            ? 'A filter containing a usbProductId must also specify a usbVendorId.'
            : 'A filter must provide a property to filter by.');
      }
      return u;
    });
  }

  // Whether a list entry passes the filters; a wired port matches no Bluetooth filter.
  function suzgectenGecer(giris, suzgecler) {
    if (!suzgecler.length) return true;
    return suzgecler.some(function (f) {
      if (f.bt !== undefined) return false;
      return giris.usbVendorId === f.vid && (f.pid === undefined || giris.usbProductId === f.pid);
    });
  }

  // ---- Chunks ----

  var arabellekBoyu = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get;

  // Returns the bytes of a BufferSource as they stand, or null for anything else.
  function parcaBaytlari(parca) {
    if (ArrayBuffer.isView(parca)) return new Uint8Array(parca.buffer, parca.byteOffset, parca.byteLength);
    try {
      arabellekBoyu.call(parca);  // throws unless it is an ArrayBuffer, of any window
    } catch (e) {
      return null;
    }
    return new Uint8Array(parca);
  }

  function base64Yap(b) {
    var s = '';
    for (var i = 0; i < b.length; i += 8192) {
      s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));
    }
    return btoa(s);
  }

  function base64Coz(metin) {
    var s = atob(metin);
    var b = new Uint8Array(s.length);
    for (var i = 0; i < s.length; i++) b[i] = s.charCodeAt(i);
    return b;
  }

  // ---- The readable side ----

  // A port keeps the bytes that no read has taken yet in its own buffer, so that they outlive
  // the stream they arrived under: a cancelled or released reader leaves them to the next.
  // The stream pulls one piece at a time, only while a read waits.

  function okunurYap(port) {
    var o = {akis: null, denetleyici: null, bekleyen: null, bitti: false};
    var kaynak = {
      start: function (c) { o.denetleyici = c; },
      pull: function () {
        if (o.bitti) return undefined;
        if (port._tampon.length) {
          teslimEt(port, o);
          return undefined;
        }
        return new Promise(function (coz) { o.bekleyen = coz; });
      },
      cancel: function () { okunurBitti(port, o); }
    };
    if (baytAkisiVar) kaynak.type = 'bytes';
    o.akis = new ReadableStream(kaynak, {highWaterMark: 0});
    if (!baytAkisiVar) {
      okunurPortlari.set(o.akis, port);
      Object.defineProperty(o.akis, 'getReader', {
        value: function getReader(secenek) {
          var kip = secenek === undefined || secenek === null ? undefined : secenek.mode;
          if (kip === undefined) return yerliOkuyucu.call(this);
          if (String(kip) !== 'byob') {
            throw new TypeError("The provided value '" + String(kip) +
                                "' is not a valid enum value of type ReadableStreamReaderMode.");
          }
          return new BYOBOkuyucu(this);
        },
        configurable: true,
        writable: true
      });
    }
    return o;
  }

  // Hands the waiting read the first piece of the port's buffer (or the part of it that fits
  // the page's buffer of a BYOB read).
  function teslimEt(port, o) {
    var c = o.denetleyici;
    var bas = port._tampon[0];
    if (bas === TASMA) {
      port._tampon.shift();
      okunurBitti(port, o);
      c.error(new DOMException('A buffer overrun has been detected.', 'BufferOverrunError'));
      return;
    }
    var istek = baytAkisiVar ? c.byobRequest : null;
    // The buffer lets go of the bytes only once the stream has taken them.
    var n = bas.length;
    if (istek) {
      n = Math.min(istek.view.byteLength, n);
      istek.view.set(bas.subarray(0, n));
      istek.respond(n);
    } else {
      c.enqueue(bas);  // a byte stream takes the chunk's buffer: its length reads 0 after
    }
    if (n < bas.length) {
      port._tampon[0] = bas.subarray(n);
    } else {
      port._tampon.shift();
    }
    port._tamponBayt -= n;
  }

  // Ends the port's current readable: the next `readable` is a new stream. Without one the
  // buffer keeps at most the open's bufferSize bytes.
  function okunurBitti(port, o) {
    o.bitti = true;
    if (o.bekleyen) {
      o.bekleyen();
      o.bekleyen = null;
    }
    if (port._okunur !== o) return;
    port._okunur = null;
    if (port._tamponBayt <= port._tamponBoyu) return;
    var kalan = port._tamponBoyu;
    var yeni = [];
    for (var i = 0; i < port._tampon.length && kalan > 0; i++) {
      var p = port._tampon[i];
      if (p === TASMA) continue;
      var al = Math.min(kalan, p.length);
      yeni.push(al < p.length ? p.subarray(0, al) : p);
      kalan -= al;
    }
    yeni.push(TASMA);
    port._tampon = yeni;
    port._tamponBayt = port._tamponBoyu;
  }

  function veriGeldi(port, b) {
    var o = port._okunur;
    if (!o) {
      var yer = port._tamponBoyu - port._tamponBayt;
      if (b.length > yer) {
        if (port._tampon[port._tampon.length - 1] !== TASMA) {
          if (yer > 0) port._tampon.push(b.subarray(0, yer));
          port._tampon.push(TASMA);
          port._tamponBayt = port._tamponBoyu;
        }
        return;
      }
    }
    port._tampon.push(b);
    port._tamponBayt += b.length;
    if (o && o.bekleyen) {
      var coz = o.bekleyen;
      o.bekleyen = null;
      try {
        teslimEt(port, o);
      } catch (e) {
        // The stream has ended meanwhile; the bytes stay in the buffer for the next one.
      }
      coz();
    }
  }

  // ---- BYOB reader where the web view has no byte streams ----

  var okunurPortlari = new WeakMap();  // a port's readable stream -> the port

  // Puts bytes that a BYOB read took but could not use back at the front of the buffer.
  function geriKoy(akis, b) {
    var port = okunurPortlari.get(akis);
    if (!b.length || !port || !port._okunur || port._okunur.akis !== akis) return;
    port._tampon.unshift(b);
    port._tamponBayt += b.length;
  }

  // Moves the buffer under a view to a new ArrayBuffer, as a BYOB read does.
  function aktar(tampon) {
    if (typeof tampon.transfer === 'function') return tampon.transfer();
    if (typeof structuredClone === 'function') return structuredClone(tampon, {transfer: [tampon]});
    return tampon;
  }

  async function byobOku(okuyucu, gorunum, secenek) {
    if (!ArrayBuffer.isView(gorunum)) throw new TypeError('The provided value is not of type \'ArrayBufferView\'.');
    if (gorunum.byteLength === 0) throw new TypeError('This readable stream reader cannot be used to read as the view has byte length equal to 0');
    if (arabellekBoyu.call(gorunum.buffer) === 0) throw new TypeError('This readable stream reader cannot be used to read as the viewed array buffer is detached');
    var oge = gorunum.BYTES_PER_ELEMENT || 1;
    var en = gorunum.byteLength / oge;
    var min = 1;
    if (secenek && secenek.min !== undefined) {
      min = aralikliSayi(secenek.min, 'min', 'ReadableStreamBYOBReaderReadOptions', 9007199254740991, 'unsigned long long');
      if (min === 0) throw new TypeError('options.min must be greater than 0');
      if (min > en) throw new RangeError('options.min must be less than or equal to view\'s length');
    }
    var hedef = new Uint8Array(gorunum.buffer, gorunum.byteOffset, gorunum.byteLength);
    var dolu = 0;
    var bitti = false;
    while (dolu < min * oge) {
      var s = await okuyucu._ic.read();
      if (s.done) {
        bitti = true;
        break;
      }
      var n = Math.min(s.value.length, hedef.length - dolu);
      hedef.set(s.value.subarray(0, n), dolu);
      dolu += n;
      geriKoy(okuyucu._akis, s.value.subarray(n));
    }
    var tam = dolu - dolu % oge;
    geriKoy(okuyucu._akis, hedef.slice(tam, dolu));
    var ofset = gorunum.byteOffset;  // a view reads 0 once its buffer has moved
    var yeni = aktar(gorunum.buffer);
    var deger = gorunum instanceof DataView
        ? new DataView(yeni, ofset, tam)
        : new gorunum.constructor(yeni, ofset, tam / oge);
    return {value: deger, done: bitti};
  }

  var BYOBOkuyucu = class ReadableStreamBYOBReader {
    constructor(akis) {
      if (!okunurPortlari.has(akis)) {
        throw new TypeError('Cannot construct a ReadableStreamBYOBReader for a stream not ' +
                            'constructed with a byte source');
      }
      this._akis = akis;
      this._ic = yerliOkuyucu.call(akis);  // takes the stream's lock, or throws when locked
      this._sira = Promise.resolve();
    }
    get closed() { return this._ic.closed; }
    read(gorunum, secenek) {
      // One read at a time, so that pieces are handed out in order.
      var self = this;
      var is = this._sira.then(function () { return byobOku(self, gorunum, secenek); });
      this._sira = is.catch(function () {});
      return is;
    }
    releaseLock() { this._ic.releaseLock(); }
    cancel(neden) { return this._ic.cancel(neden); }
  };

  if (!baytAkisiVar) {
    try {
      var yerliByob = window.ReadableStreamBYOBReader;
      if (typeof yerliByob === 'function') {
        // The class exists but byte streams do not: its instanceof takes our readers too.
        Object.setPrototypeOf(BYOBOkuyucu.prototype, yerliByob.prototype);
      } else {
        Object.defineProperty(window, 'ReadableStreamBYOBReader',
                              {value: BYOBOkuyucu, configurable: true, writable: true});
      }
    } catch (e) {
      // Pages then find no BYOB reader class, as before.
    }
  }

  // ---- The writable side ----

  function yazilirYap(port) {
    var y = {akis: null, denetleyici: null};
    var k = port._k;
    y.akis = new WritableStream({
      start: function (c) { y.denetleyici = c; },
      write: function (parca) {
        var b = parcaBaytlari(parca);
        if (!b) {
          yazilirBitti(port, y);
          throw new TypeError("Failed to execute 'write' on 'WritableStreamDefaultWriter': " +
                              'The provided value is not of type \'(ArrayBuffer or ArrayBufferView)\'.');
        }
        if (!b.length) return undefined;
        return cagir('seri.yaz', {k: k, b64: base64Yap(b)}).then(function () {}, function (h) {
          yazilirBitti(port, y);
          throw h;
        });
      },
      close: function () { yazilirBitti(port, y); },
      abort: function () { yazilirBitti(port, y); }
    });
    return y;
  }

  // Ends the port's current writable: the next `writable` is a new stream.
  function yazilirBitti(port, y) {
    if (port._yazilir === y) port._yazilir = null;
  }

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
