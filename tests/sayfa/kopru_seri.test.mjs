// navigator.serial of the bridge in chromium: choosing ports, the permission list, opening,
// reading, writing, closing and a lost device.
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {al, baslat, bekle, ciktiYolu, gonderilenler, mesajBekle, sayfaAcici, sonuc, sonucYok}
  from './kopru/yardimci.mjs';

const sayfaAc = sayfaAcici();

const IKI_PORT = [
  {ad: 'COM3', aciklama: 'Bilgisayarın seri portu'},
  {ad: 'USB-TERAZI-1', aciklama: 'USB terazi (HID)'},
  {ad: '<b>COM9</b>', aciklama: '<img src=x onerror="window.__xss=1">'},
];

function istePort() {
  return navigator.serial.requestPort().then((p) => p.getInfo().vorlekPort);
}

describe('port seçimi', () => {
  test('port yoksa seçici bunu söyler; tek port sormadan alınır', async () => {
    const durumlar = [
      {liste: null, bos: true},
      {liste: [], bos: true},
      {liste: [{ad: 'COM3', aciklama: 'x'}], port: 'COM3'},
    ];
    for (const d of durumlar) {
      const sayfa = await sayfaAc('/', {otomatik: {'seri.liste': d.liste}});
      await baslat(sayfa, 'r', istePort);
      if (d.bos) {
        const kart = sayfa.locator('[role=dialog]');
        await kart.waitFor();
        assert.deepEqual(await kart.evaluate((k) => [...k.children].map((c) => c.innerText)), [
          'Terazi / seri cihaz seçin',
          'Cihazın bağlı olduğu portu seçin. Seçim hatırlanır.',
          'Bağlı seri cihaz bulunamadı.\nCihazı bilgisayara bağlayın; bağlandığında burada görünür.',
          'Vazgeç',
        ]);
        assert.ok(await sonucYok(sayfa, 'r'));
        await sayfa.getByRole('button', {name: 'Vazgeç'}).click();
        assert.deepEqual(await sonuc(sayfa, 'r'),
                         {hata: {ad: 'NotFoundError', mesaj: 'No port selected by the user.'}});
      } else {
        assert.deepEqual(await sonuc(sayfa, 'r'), {deger: d.port});
      }
      assert.equal(await sayfa.evaluate(() => document.body.children.length), 1, 'seçici yok');
      await sayfa.context().close();
    }
  });

  test('izin listesi, getPorts ve aynı port nesnesi', async () => {
    const sayfa = await sayfaAc('/', {
      otomatik: {'seri.liste': [{ad: 'COM3', aciklama: 'Bilgisayarın seri portu'}]},
    });
    const ilk = await sayfa.evaluate(async () => (await navigator.serial.getPorts()).length);
    assert.equal(ilk, 0);
    const durum = await sayfa.evaluate(async () => {
      const a = await navigator.serial.requestPort();
      const b = await navigator.serial.requestPort();
      const izinli = await navigator.serial.getPorts();
      return {
        ayni: a === b && izinli.length === 1 && izinli[0] === a,
        bilgi: a.getInfo(),
        kayit: localStorage.getItem('vorlekSeriPort'),
        akislar: [a.readable, a.writable],
        gezgin: navigator.serial === Object.getPrototypeOf(navigator).serial &&
            navigator.serial instanceof EventTarget,
      };
    });
    assert.deepEqual(durum, {
      ayni: true, bilgi: {vorlekPort: 'COM3'}, kayit: '["COM3"]', akislar: [null, null],
      gezgin: true,
    });
    // The choice outlives the document; a port the launcher no longer lists is left out.
    await sayfa.reload();
    await sayfa.evaluate(() => {
      window.__otomatik['seri.liste'] = [{ad: 'COM4', aciklama: ''}, {ad: 'COM3', aciklama: ''}];
    });
    assert.deepEqual(
        await sayfa.evaluate(async () =>
          (await navigator.serial.getPorts()).map((p) => p.getInfo().vorlekPort)), ['COM3']);
    await sayfa.evaluate(() => { window.__otomatik['seri.liste'] = null; });
    assert.equal(await sayfa.evaluate(async () => (await navigator.serial.getPorts()).length), 0);
    // A broken permission list counts as empty.
    await sayfa.evaluate(() => {
      localStorage.setItem('vorlekSeriPort', '{bozuk');
      window.__otomatik['seri.liste'] = [{ad: 'COM3', aciklama: ''}];
    });
    assert.equal(await sayfa.evaluate(async () => (await navigator.serial.getPorts()).length), 0);
  });

  test('birden çok portta seçici: metinler, görünüm, düz metin adlar, Vazgeç', async () => {
    const sayfa = await sayfaAc('/', {otomatik: {'seri.liste': IKI_PORT}});
    await baslat(sayfa, 'r', istePort);
    const kart = sayfa.locator('[role=dialog]');
    await kart.waitFor();
    const metinler = await kart.evaluate((k) => [...k.children].map((c) => c.innerText));
    assert.deepEqual(metinler, [
      'Terazi / seri cihaz seçin',
      'Cihazın bağlı olduğu portu seçin. Seçim hatırlanır.',
      'COM3\nBilgisayarın seri portu',
      'USB-TERAZI-1\nUSB terazi (HID)',
      '<b>COM9</b>\n<img src=x onerror="window.__xss=1">',
      'Vazgeç',
    ]);
    const gorunum = await kart.evaluate((k) => {
      const cs = (e) => getComputedStyle(e);
      const ort = k.parentElement;
      const dugme = k.querySelectorAll('button')[0];
      const r = k.getBoundingClientRect();
      return {
        ort: [cs(ort).position, cs(ort).zIndex, cs(ort).backgroundColor, cs(ort).fontSize],
        kart: [cs(k).backgroundColor, cs(k).borderRadius, cs(k).padding, cs(k).color],
        ortada: Math.abs(r.left + r.width / 2 - innerWidth / 2) < 2 &&
            Math.abs(r.top + r.height / 2 - innerHeight / 2) < 2,
        genislik: r.width >= 340,
        dugme: [cs(dugme).borderTopWidth, cs(dugme).borderTopColor, cs(dugme).borderRadius,
                cs(dugme).backgroundColor, cs(dugme).cursor, cs(dugme).textAlign,
                Math.abs(dugme.getBoundingClientRect().width - (k.clientWidth - 40)) < 1],
        baslik: [cs(k.children[0]).fontWeight, cs(k.children[0]).fontSize],
        aciklama: [cs(dugme.children[1]).color, cs(dugme.children[1]).fontSize],
        isaret: k.querySelectorAll('b, img').length,
      };
    });
    assert.deepEqual(gorunum, {
      ort: ['fixed', '2147483647', 'rgba(15, 23, 42, 0.55)', '15px'],
      kart: ['rgb(255, 255, 255)', '14px', '20px', 'rgb(15, 23, 42)'],
      ortada: true,
      genislik: true,
      dugme: ['1px', 'rgb(226, 232, 240)', '10px', 'rgb(248, 250, 252)', 'pointer', 'left', true],
      baslik: ['700', '17px'],
      aciklama: ['rgb(100, 116, 139)', '13px'],
      isaret: 0,
    });
    await sayfa.screenshot({path: ciktiYolu('kopru-port-secici.png')});

    // The chooser has no other way out than its buttons.
    await sayfa.keyboard.press('Escape');
    await sayfa.mouse.click(5, 5);
    assert.ok(await sonucYok(sayfa, 'r'));

    await sayfa.getByText('USB-TERAZI-1').click();
    assert.deepEqual(await sonuc(sayfa, 'r'), {deger: 'USB-TERAZI-1'});
    assert.equal(await kart.count(), 0);

    await baslat(sayfa, 'v', istePort);
    await sayfa.getByRole('button', {name: 'Vazgeç'}).click();
    assert.deepEqual(await sonuc(sayfa, 'v'),
                     {hata: {ad: 'NotFoundError', mesaj: 'No port selected by the user.'}});
    assert.equal(await kart.count(), 0);
    assert.equal(await sayfa.evaluate(() => localStorage.getItem('vorlekSeriPort')),
                 '["USB-TERAZI-1"]');
    assert.equal(await sayfa.evaluate(() => window.__xss), undefined);
  });
});

describe('açık port', () => {
  // Opens COM3 in the page as window.__p; the launcher hands out the keys in `anahtarlar`.
  async function acikPort(secenek = {}) {
    const sayfa = await sayfaAc('/', {
      otomatik: {
        'seri.liste': [{ad: 'COM3', aciklama: ''}],
        'seri.ac': {$sira: secenek.anahtarlar || [7, 8, 9]},
        'seri.yaz': true,
        'seri.kapat': true,
      },
    });
    await sayfa.evaluate(async () => {
      window.__p = await navigator.serial.requestPort();
      await window.__p.open({baudRate: 9600});
    });
    return sayfa;
  }

  test('açma seçenekleri ve ikinci açma', async () => {
    const ac = (baud, veri, parite, dur, akis) => ({baud, veri, parite, dur, akis});
    const durumlar = [
      {secenek: {baudRate: 2400}, beklenen: ac(2400, 8, 'none', 1, 'none')},
      {secenek: {baudRate: 19200, dataBits: 7, parity: 'even', stopBits: 2, flowControl: 'hardware'},
       beklenen: ac(19200, 7, 'even', 2, 'hardware')},
      {secenek: {baudRate: '9600', parity: 'odd', stopBits: 1.5, bufferSize: 1},
       beklenen: ac(9600, 8, 'odd', 1, 'none')},
      {secenek: undefined, hata: '1 argument required, but only 0 present.'},
      {secenek: {}, hata: "Failed to read the 'baudRate' property from 'SerialOptions': Required member is undefined."},
      {secenek: {baudRate: 0}, hata: 'Requested baud rate must be greater than zero.'},
      {secenek: {baudRate: -1}, hata: "Failed to read the 'baudRate' property from 'SerialOptions': Value is outside the 'unsigned long' value range."},
      {secenek: {baudRate: NaN}, hata: "Failed to read the 'baudRate' property from 'SerialOptions': Value is not a finite number."},
      {secenek: {baudRate: 9600, dataBits: 9}, hata: 'Requested number of data bits must be 7 or 8.'},
      {secenek: {baudRate: 9600, dataBits: 0}, hata: 'Requested number of data bits must be 7 or 8.'},
      {secenek: {baudRate: 9600, stopBits: 3}, hata: 'Requested number of stop bits must be 1 or 2.'},
      {secenek: {baudRate: 9600, parity: 'mark'}, hata: "Failed to read the 'parity' property from 'SerialOptions': The provided value 'mark' is not a valid enum value of type ParityType."},
      {secenek: {baudRate: 9600, flowControl: 'xon'}, hata: "Failed to read the 'flowControl' property from 'SerialOptions': The provided value 'xon' is not a valid enum value of type FlowControlType."},
      {secenek: {baudRate: 9600, bufferSize: 0}, hata: 'Requested buffer size must be greater than zero.'},
      {secenek: {baudRate: 9600, bufferSize: 16777217}, hata: 'Requested buffer size (16777217 bytes) is greater than the maximum allowed (16777216 bytes).'},
    ];
    const sayfa = await sayfaAc('/', {
      otomatik: {'seri.liste': [{ad: 'COM3', aciklama: ''}], 'seri.ac': {$sira: [1, 2, 3, 4]},
                 'seri.kapat': true},
    });
    const sonuclar = [];
    for (const d of durumlar) {
      sonuclar.push(await sayfa.evaluate(async ([s, yok]) => {
        const p = await navigator.serial.requestPort();
        try {
          await (yok ? p.open() : p.open(s));
        } catch (h) {
          return {hata: [h.constructor.name, h.message]};
        }
        await p.close();
        return {};
      }, [d.secenek, d.secenek === undefined]));
    }
    assert.deepEqual(sonuclar, durumlar.map((d) => (d.hata ? {hata: ['TypeError', d.hata]} : {})));
    const acilar = await gonderilenler(sayfa, 'seri.ac');
    assert.deepEqual(acilar.map(({t, n, ...g}) => g),
                     durumlar.filter((d) => d.beklenen).map((d) => ({port: 'COM3', ...d.beklenen})));

    const ikinci = await sayfa.evaluate(async () => {
      const p = await navigator.serial.requestPort();
      window.__otomatik['seri.ac'] = {$sira: [5]};
      await p.open({baudRate: 9600});
      try {
        await p.open({baudRate: 9600});
        return 'açıldı';
      } catch (h) {
        return [h.name, h.message];
      }
    });
    assert.deepEqual(ikinci, ['InvalidStateError', 'The port is already open.']);

    await sayfa.evaluate(() => { window.__otomatik['seri.ac'] = {$hata: 'Failed to open serial port: geçersiz port'}; });
    await baslat(sayfa, 'h', async () => {
      const p = await navigator.serial.requestPort();
      await p.close();
      await p.open({baudRate: 9600});
    });
    assert.deepEqual(await sonuc(sayfa, 'h'), {
      hata: {ad: 'NetworkError', mesaj: 'Failed to open serial port: geçersiz port'},
    });
  });

  test('beklerken yapılan ikinci açma sayfada reddedilmez', async () => {
    const sayfa = await sayfaAc('/', {
      otomatik: {'seri.liste': [{ad: 'COM3', aciklama: ''}]},
    });
    await sayfa.evaluate(async () => {
      const p = await navigator.serial.requestPort();
      p.open({baudRate: 9600}).catch(() => {});
      p.open({baudRate: 9600}).catch(() => {});
    });
    await mesajBekle(sayfa, 'seri.ac', 1);
  });

  test('sayfa beklemeyi bıraktıktan sonra açılan port geri verilir', async () => {
    const sayfa = await sayfaAc('/', {
      saat: true, otomatik: {'seri.liste': [{ad: 'COM3', aciklama: ''}], 'seri.kapat': true},
    });
    await baslat(sayfa, 'a', async () => {
      window.__p = await navigator.serial.requestPort();
      await window.__p.open({baudRate: 9600});
    });
    const ac = await mesajBekle(sayfa, 'seri.ac');
    await sayfa.clock.runFor(15000);
    assert.deepEqual(await sonuc(sayfa, 'a'),
                     {hata: {ad: 'NetworkError', mesaj: 'Yanıt alınamadı'}});
    // The launcher's answer comes late: the port it opened is closed again, and so is
    // nothing that failed or that the page still waits for.
    await al(sayfa, {n: ac.n, ok: true, veri: 12});
    await al(sayfa, {n: ac.n, ok: true, veri: 13});
    await mesajBekle(sayfa, 'seri.kapat');
    assert.deepEqual((await gonderilenler(sayfa, 'seri.kapat')).map((m) => m.k), [12]);
    assert.equal(await sayfa.evaluate(() => window.__p.readable), null);
  });

  test('gelen baytlar sırayla bekler, yazılar Base64 ile gider', async () => {
    const sayfa = await acikPort();
    const k = 7;
    await al(sayfa, {olay: 'seri.veri', k, b64: 'AAEC'});
    await al(sayfa, {olay: 'seri.veri', k, b64: '/w=='});
    await al(sayfa, {olay: 'seri.veri', k: 99, b64: 'QQ=='});
    await al(sayfa, {olay: 'seri.veri', k, b64: 'MTIuMzQ1IGtnDQo='});
    const okunan = await sayfa.evaluate(async () => {
      const okuyucu = window.__p.readable.getReader();
      const parcalar = [];
      for (let i = 0; i < 3; i++) parcalar.push([...(await okuyucu.read()).value]);
      okuyucu.releaseLock();
      return parcalar;
    });
    assert.deepEqual(okunan, [[0, 1, 2], [255], [...Buffer.from('12.345 kg\r\n')]]);

    await sayfa.evaluate(async () => {
      const yazici = window.__p.writable.getWriter();
      await yazici.write(new Uint8Array([0, 255, 65]));
      await yazici.write(new Uint8Array([72, 105]));
      await yazici.write(new Uint8Array(20000).fill(97));
      yazici.releaseLock();
    });
    const yaz = await gonderilenler(sayfa, 'seri.yaz');
    assert.deepEqual(yaz.slice(0, 2).map(({t, n, ...g}) => g),
                     [{k: 7, b64: 'AP9B'}, {k: 7, b64: 'SGk='}]);
    assert.equal(yaz[2].b64, Buffer.alloc(20000, 97).toString('base64'));

    // A write the launcher refuses fails the write.
    const ret = await sayfa.evaluate(async () => {
      window.__otomatik['seri.yaz'] = {$hata: 'InvalidStateError: port kapalı'};
      const yazici = window.__p.writable.getWriter();
      try {
        await yazici.write(new Uint8Array([1]));
        return 'yazıldı';
      } catch (h) {
        return [h.name, h.message];
      }
    });
    assert.deepEqual(ret, ['InvalidStateError', 'InvalidStateError: port kapalı']);
  });

  test('kapatma: seri.kapat bir kez, akışlar kapanır, kapalıda hiçbir şey gitmez', async () => {
    const sayfa = await acikPort();
    const durum = await sayfa.evaluate(async () => {
      const okuyucu = window.__p.readable.getReader();
      const okuma = okuyucu.read();
      // A locked stream keeps the port open, as in Chrome.
      const kilitli = await window.__p.close().then(() => 'kapandı', (h) => [h.name, h.message]);
      await okuyucu.cancel();
      const sonuc = await okuma;
      okuyucu.releaseLock();
      await window.__p.close();
      await window.__p.close();
      return {kilitli, bitti: sonuc.done, akislar: [window.__p.readable, window.__p.writable]};
    });
    assert.deepEqual(durum, {
      kilitli: ['TypeError', 'Cannot cancel a locked stream'], bitti: true, akislar: [null, null],
    });
    assert.deepEqual((await gonderilenler(sayfa, 'seri.kapat')).map((m) => m.k), [7]);
    // Bytes for the closed key go nowhere; the port opens again under a new key.
    await al(sayfa, {olay: 'seri.veri', k: 7, b64: 'QQ=='});
    await sayfa.evaluate(() => window.__p.open({baudRate: 9600}));
    assert.equal((await gonderilenler(sayfa, 'seri.ac')).length, 2);
    assert.deepEqual(sayfa.hatalar, []);
  });

  test('seri.kopma akışı hataya düşürür ve disconnect olayını verir', async () => {
    const sayfa = await acikPort();
    await sayfa.evaluate(() => {
      window.__olaylar = [];
      window.__p.addEventListener('disconnect', (e) => window.__olaylar.push(e.type));
      window.__okuma = window.__p.readable.getReader().read()
          .then(() => 'okundu', (h) => [h.name, h.message]);
    });
    await al(sayfa, {olay: 'seri.kopma', k: 99});
    assert.deepEqual(await sayfa.evaluate(() => window.__olaylar), []);
    await al(sayfa, {olay: 'seri.kopma', k: 7});
    const durum = await sayfa.evaluate(async () => ({
      okuma: await window.__okuma,
      olaylar: window.__olaylar,
      akislar: [window.__p.readable, window.__p.writable],
    }));
    assert.deepEqual(durum, {
      okuma: ['NetworkError', 'The device has been lost.'],
      olaylar: ['disconnect'],
      akislar: [null, null],
    });
    assert.equal((await gonderilenler(sayfa, 'seri.kapat')).length, 0);
    await sayfa.evaluate(() => window.__p.open({baudRate: 9600}));
    const ac = await gonderilenler(sayfa, 'seri.ac');
    assert.equal(ac.length, 2);
    await al(sayfa, {olay: 'seri.veri', k: 8, b64: 'QQ=='});
    const yeni = await sayfa.evaluate(async () => {
      const r = window.__p.readable.getReader();
      return [...(await r.read()).value];
    });
    assert.deepEqual(yeni, [65]);
  });
});
