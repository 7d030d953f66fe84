  // Bridge script, part 2 of 4 (joined after kopru.js): Web Serial's options, chunks and streams.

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

