// The streams of an open port in chromium, once with its byte streams and once as a web view
// without them (WebKitGTK): the read loops of the interface's documentation, bytes kept
// between readers, BYOB reads, writers renewed, the chunk types a write takes.
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {al, gonderilenler, sayfaAcici} from './kopru/yardimci.mjs';

const sayfaAc = sayfaAcici();

// Makes the document a web view without readable byte streams, before the bridge runs.
function baytAkisiYok() {
  const Yerli = window.ReadableStream;
  window.ReadableStream = class ReadableStream extends Yerli {
    constructor(kaynak, strateji) {
      if (kaynak && kaynak.type !== undefined) throw new RangeError('type yok');
      super(kaynak, strateji);
    }
  };
  delete window.ReadableStreamBYOBReader;
  delete window.ReadableByteStreamController;
}

const GORUNUMLER = [
  {ad: 'bayt akışlı', oncesi: undefined},
  {ad: 'bayt akışsız', oncesi: baytAkisiYok},
];

// Opens COM3 as window.__p (key 7) with `secenek` added to the baud rate.
async function acikPort(gorunum, secenek = {}) {
  const sayfa = await sayfaAc('/', {
    oncesi: gorunum.oncesi,
    otomatik: {
      'seri.liste': [{ad: 'COM3', aciklama: ''}],
      'seri.ac': {$sira: [7, 8, 9]},
      'seri.yaz': true,
      'seri.kapat': true,
    },
  });
  await sayfa.evaluate(async (s) => {
    window.__p = await navigator.serial.requestPort();
    await window.__p.open({baudRate: 9600, ...s});
  }, secenek);
  return sayfa;
}

const veri = (baytlar) => ({olay: 'seri.veri', k: 7, b64: Buffer.from(baytlar).toString('base64')});

for (const gorunum of GORUNUMLER) {
  describe(`okuma (${gorunum.ad})`, () => {
    test('yenilenen akış döngüsü: iptal yalnız o okuyucuyu bitirir, baytlar sonrakine kalır', async () => {
      const sayfa = await acikPort(gorunum);
      // The loop of the interface's documentation, with a reader that is cancelled at times.
      await sayfa.evaluate(() => {
        window.__alinan = [];
        window.__okuyucular = [];
        (async () => {
          while (window.__p.readable) {
            const okuyucu = window.__p.readable.getReader();
            window.__okuyucular.push(okuyucu);
            try {
              for (;;) {
                const {value, done} = await okuyucu.read();
                if (done) break;
                window.__alinan.push([...value]);
              }
            } catch (h) {
              window.__alinan.push(h.name);
            } finally {
              okuyucu.releaseLock();
            }
            if (window.__okuyucular.length >= 3) break;
          }
        })();
      });
      const bekleAlinan = (n) => sayfa.waitForFunction((n) => window.__alinan.length >= n, n);
      const bekleOkuyucu = (n) => sayfa.waitForFunction(
          (n) => window.__okuyucular.length >= n && window.__p.readable.locked, n);
      await bekleOkuyucu(1);
      await al(sayfa, veri([1, 2]));
      await bekleAlinan(1);
      await sayfa.evaluate(() => window.__okuyucular[0].cancel());
      await bekleOkuyucu(2);
      await al(sayfa, veri([3]));
      await bekleAlinan(2);
      // Cancelled with bytes on their way: they wait for the next reader.
      await sayfa.evaluate(() => window.__okuyucular[1].cancel());
      await al(sayfa, veri([4]));
      await al(sayfa, veri([5, 6]));
      await bekleOkuyucu(3);
      await bekleAlinan(4);
      const durum = await sayfa.evaluate(() => ({
        alinan: window.__alinan,
        farkli: new Set(window.__okuyucular).size,
      }));
      assert.deepEqual(durum, {alinan: [[1, 2], [3], [4], [5, 6]], farkli: 3});
      assert.deepEqual(sayfa.hatalar, []);
    });

    test('okuyucular arasında bufferSize kadar bayt kalır; fazlası taşma hatasıyla bildirilir', async () => {
      const durumlar = [
        {boyut: undefined, gelen: [[...Array(200).keys()], [...Array(55).keys()]],
         okunan: [200, 55], sonra: 'açık'},
        {boyut: 4, gelen: [[1, 2, 3], [4, 5, 6]], okunan: [3, 1], sonra: 'BufferOverrunError'},
        {boyut: 4, gelen: [[1, 2, 3, 4, 5]], okunan: [4], sonra: 'BufferOverrunError'},
        {boyut: 1000, gelen: [[1, 2, 3], [4, 5, 6]], okunan: [3, 3], sonra: 'açık'},
      ];
      for (const d of durumlar) {
        const sayfa = await acikPort(gorunum, d.boyut ? {bufferSize: d.boyut} : {});
        await sayfa.evaluate(() => window.__p.readable.cancel());
        for (const g of d.gelen) await al(sayfa, veri(g));
        const sonuc = await sayfa.evaluate(async (adet) => {
          const okuyucu = window.__p.readable.getReader();
          const boylar = [];
          for (let i = 0; i < adet; i++) boylar.push((await okuyucu.read()).value.length);
          // What follows the kept bytes: the overrun, or a read that waits for more.
          const sonra = await Promise.race([
            okuyucu.read().then(() => 'okundu', (h) => h.name),
            new Promise((coz) => setTimeout(() => coz('açık'), 200)),
          ]);
          return {boylar, sonra};
        }, d.okunan.length);
        assert.deepEqual(sonuc, {boylar: d.okunan, sonra: d.sonra}, JSON.stringify(d));
        // After the overrun the port reads on under a new stream.
        if (d.sonra !== 'açık') {
          await sayfa.evaluate(() => {
            window.__yeni = window.__p.readable.getReader().read();
          });
          await al(sayfa, veri([9]));
          assert.deepEqual(await sayfa.evaluate(async () => [...(await window.__yeni).value]), [9]);
        }
        await sayfa.context().close();
      }
    });

    test('BYOB okuyucu sayfanın tamponunu doldurur, artanı sonraki okumaya bırakır', async () => {
      const sayfa = await acikPort(gorunum);
      await sayfa.evaluate(() => {
        window.__r = window.__p.readable.getReader({mode: 'byob'});
      });
      await al(sayfa, veri([...Array(10).keys()]));
      const ilk = await sayfa.evaluate(async () => {
        const r = window.__r;
        const tampon = new ArrayBuffer(16);
        const a = await r.read(new Uint8Array(tampon, 0, 4));
        const ilkBaytlar = [...a.value];
        const b = await r.read(new Uint8Array(a.value.buffer, 4, 12));
        return {
          sinif: r instanceof ReadableStreamBYOBReader && typeof ReadableStreamBYOBReader === 'function',
          a: ilkBaytlar, b: [...b.value], ofset: b.value.byteOffset,
          aktarildi: tampon.byteLength === 0 && b.value.buffer.byteLength === 16,
        };
      });
      assert.deepEqual(ilk, {sinif: true, a: [0, 1, 2, 3], b: [4, 5, 6, 7, 8, 9], ofset: 4,
                             aktarildi: true});

      // Elements of two bytes take whole pairs; `min` waits for as many elements.
      await sayfa.evaluate(() => {
        window.__iki = window.__r.read(new Uint16Array(2));
        window.__en = window.__iki.then(() => window.__r.read(new Uint8Array(8), {min: 6}));
      });
      await al(sayfa, veri([1, 0, 2]));
      await al(sayfa, veri([0, 3, 4]));
      await al(sayfa, veri([5, 6, 7]));
      const ikinci = await sayfa.evaluate(async () => {
        const iki = await window.__iki;
        const en = await window.__en;
        return {iki: [...iki.value], tur: iki.value.constructor.name, en: [...en.value]};
      });
      assert.deepEqual(ikinci, {iki: [1], tur: 'Uint16Array', en: [2, 0, 3, 4, 5, 6, 7]});

      // Reads with no view, or views of no bytes, fail; the reader then lets go.
      const hatalar = await sayfa.evaluate(async () => {
        const r = window.__r;
        const sonuc = [];
        for (const v of [undefined, new Uint8Array(0), [1, 2]]) {
          sonuc.push(await r.read(v).then(() => 'okundu', (h) => h.constructor.name));
        }
        r.releaseLock();
        sonuc.push(window.__p.readable.locked);
        return sonuc;
      });
      assert.deepEqual(hatalar, ['TypeError', 'TypeError', 'TypeError', false]);
      // What a BYOB read could not take reaches the next reader of the stream.
      await al(sayfa, veri([8, 9]));
      const sonra = await sayfa.evaluate(async () => {
        const r = window.__p.readable.getReader({mode: 'byob'});
        const a = await r.read(new Uint8Array(1));
        r.releaseLock();
        const b = await window.__p.readable.getReader().read();
        return [[...a.value], [...b.value]];
      });
      assert.deepEqual(sonra, [[8], [9]]);
      assert.deepEqual(sayfa.hatalar, []);
    });

    test('kapatma kilitli akışı reddeder; belgedeki kapatma sırası portu kapatır', async () => {
      const sayfa = await acikPort(gorunum);
      const durum = await sayfa.evaluate(async () => {
        const p = window.__p;
        const sonuc = [];
        const dene = async () => p.close().then(() => 'kapandı', (h) => [h.name, h.message]);
        const yazici = p.writable.getWriter();
        sonuc.push(await dene());
        yazici.releaseLock();
        // TextDecoderStream and TextEncoderStream in between, as the documentation shows.
        const cozucu = new TextDecoderStream();
        const okumaBitti = p.readable.pipeTo(cozucu.writable);
        const okuyucu = cozucu.readable.getReader();
        const kodlayici = new TextEncoderStream();
        const yazmaBitti = kodlayici.readable.pipeTo(p.writable);
        const yazan = kodlayici.writable.getWriter();
        await yazan.write('ğü');
        sonuc.push(await dene());
        okuyucu.cancel();
        await okumaBitti.catch(() => {});
        yazan.close();
        await yazmaBitti;
        sonuc.push(await dene());
        sonuc.push([p.readable, p.writable]);
        return sonuc;
      });
      assert.deepEqual(durum, [
        ['TypeError', 'Cannot abort a locked stream'],
        ['TypeError', 'Cannot cancel a locked stream'],
        'kapandı',
        [null, null],
      ]);
      const yaz = await gonderilenler(sayfa, 'seri.yaz');
      assert.deepEqual(yaz.map((m) => Buffer.from(m.b64, 'base64').toString()), ['ğü']);
      assert.deepEqual((await gonderilenler(sayfa, 'seri.kapat')).map((m) => m.k), [7]);
    });
  });
}

describe('yazma', () => {
  test('her BufferSource baytlarını olduğu gibi gönderir; başka her şey TypeError verir', async () => {
    const sayfa = await acikPort(GORUNUMLER[0]);
    const durumlar = [
      ['new Uint8Array([1, 2, 3])', [1, 2, 3]],
      ['new Uint16Array([0x0201, 0x0403])', [1, 2, 3, 4]],
      ['new Int8Array([-1, 127])', [255, 127]],
      ['new Float32Array([1])', [0, 0, 0x80, 0x3f]],
      ['new DataView(new Uint8Array([9, 5, 6, 7]).buffer, 1, 2)', [5, 6]],
      ['new Uint8Array([0, 1, 2, 3, 4]).subarray(1, 3)', [1, 2]],
      ['new Uint32Array([0x04030201, 0x08070605]).subarray(1)', [5, 6, 7, 8]],
      ['new Uint8Array([10, 11]).buffer', [10, 11]],
      ['new Uint8Array(0)', []],
      ['"abc"', 'TypeError'],
      ['5', 'TypeError'],
      ['[72, 105]', 'TypeError'],
      ['{length: 2, 0: 1, 1: 2}', 'TypeError'],
      ['null', 'TypeError'],
      ['undefined', 'TypeError'],
    ];
    const sonuclar = await sayfa.evaluate(async (durumlar) => {
      const sonuc = [];
      for (const [ifade] of durumlar) {
        const once = window.__gonderilen.filter((m) => m.t === 'seri.yaz').length;
        // A failed write ends only that stream: each case takes the port's writable anew.
        const yazici = window.__p.writable.getWriter();
        try {
          await yazici.write(eval('(' + ifade + ')'));
          const giden = window.__gonderilen.filter((m) => m.t === 'seri.yaz').slice(once);
          sonuc.push(giden.flatMap((m) => [...atob(m.b64)].map((c) => c.charCodeAt(0))));
        } catch (h) {
          sonuc.push(h.constructor.name);
        }
        yazici.releaseLock();
      }
      return sonuc;
    }, durumlar);
    assert.deepEqual(sonuclar, durumlar.map((d) => d[1]));
  });

  test('kapatılan yazıcının yerine yenisi; port açıkken yazılabilir akış yenilenir', async () => {
    const sayfa = await acikPort(GORUNUMLER[1]);
    const durum = await sayfa.evaluate(async () => {
      const p = window.__p;
      const ilk = p.writable;
      const a = ilk.getWriter();
      await a.write(new Uint8Array([1]));
      await a.close();
      const ikinci = p.writable;
      const b = ikinci.getWriter();
      await b.write(new Uint8Array([2]));
      await b.abort();
      const ucuncu = p.writable;
      await ucuncu.getWriter().write(new Uint8Array([3]));
      return {farkli: ilk !== ikinci && ikinci !== ucuncu, kilitli: ucuncu.locked};
    });
    assert.deepEqual(durum, {farkli: true, kilitli: true});
    const yaz = await gonderilenler(sayfa, 'seri.yaz');
    assert.deepEqual(yaz.map((m) => [m.k, m.b64]), [[7, 'AQ=='], [7, 'Ag=='], [7, 'Aw==']]);
  });
});
