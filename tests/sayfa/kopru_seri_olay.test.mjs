// navigator.serial in chromium beyond reading and writing: control signals, devices coming
// and going, forgetting a port, USB ids and the chooser's filters.
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {al, baslat, ciktiYolu, gonderilenler, sayfaAcici, sonuc, sonucYok}
  from './kopru/yardimci.mjs';

const sayfaAc = sayfaAcici();

const LISTE = [
  {ad: 'COM1', aciklama: 'Bilgisayarın seri portu'},
  {ad: '/dev/ttyUSB0', aciklama: 'FTDI', usbVendorId: 0x0403, usbProductId: 0x6001},
  {ad: '/dev/ttyACM0', aciklama: 'Arduino', usbVendorId: 0x2341, usbProductId: 0x0043},
];

function sayfa(otomatik = {}) {
  return sayfaAc('/', {
    otomatik: {'seri.liste': LISTE, 'seri.ac': {$sira: [7, 8, 9]}, 'seri.kapat': true, ...otomatik},
  });
}

describe('sinyaller', () => {
  test('setSignals ve getSignals: iletiler, yanıtlar ve hatalar', async () => {
    const s = await sayfa({'seri.sinyal': null,
                           'seri.sinyaller': {cts: true, dcd: false, dsr: true, ri: false}});
    const durumlar = [
      {cagri: ['set', {dataTerminalReady: true}], ileti: {dtr: true}},
      {cagri: ['set', {requestToSend: 0, break: 'evet'}], ileti: {brk: true, rts: false}},
      {cagri: ['set', {dataTerminalReady: false, requestToSend: true, break: false}],
       ileti: {brk: false, dtr: false, rts: true}},
      {cagri: ['set', {}], hata: ['TypeError', 'Signals dictionary must contain at least one member.']},
      {cagri: ['set', {dataTerminalReady: undefined}],
       hata: ['TypeError', 'Signals dictionary must contain at least one member.']},
      {cagri: ['set'], hata: ['TypeError', 'Signals dictionary must contain at least one member.']},
      {cagri: ['set', 5], hata: ['TypeError', "The provided value is not of type 'SerialOutputSignals'."]},
      {cagri: ['get'], deger: {clearToSend: true, dataCarrierDetect: false, dataSetReady: true,
                               ringIndicator: false}},
      {cagri: ['kapali-set', {dataTerminalReady: true}], hata: ['InvalidStateError', 'The port is closed.']},
      {cagri: ['kapali-get'], hata: ['InvalidStateError', 'The port is closed.']},
    ];
    const sonuclar = await s.evaluate(async (durumlar) => {
      const p = (await navigator.serial.getPorts())[0] || await navigator.serial.requestPort({
        filters: [{usbVendorId: 0x0403}],
      });
      const sonuc = [];
      for (const {cagri: [ne, arg]} of durumlar) {
        if (ne.startsWith('kapali')) {
          await p.close();
        } else if (!p.readable) {
          await p.open({baudRate: 9600});
        }
        const once = window.__gonderilen.length;
        try {
          const d = ne.endsWith('get') ? await p.getSignals()
              : arg === undefined ? await p.setSignals() : await p.setSignals(arg);
          const giden = window.__gonderilen.slice(once).map(({n, ...m}) => m);
          sonuc.push({deger: d === undefined ? null : d, giden});
        } catch (h) {
          sonuc.push({hata: [h.name, h.message], giden: window.__gonderilen.length - once});
        }
      }
      return sonuc;
    }, durumlar);
    assert.deepEqual(sonuclar, durumlar.map((d) => {
      if (d.hata) return {hata: d.hata, giden: 0};
      if (d.deger) return {deger: d.deger, giden: [{t: 'seri.sinyaller', k: 7}]};
      return {deger: null, giden: [{t: 'seri.sinyal', k: 7, ...d.ileti}]};
    }));

    // The launcher's refusal reaches the page with its text.
    const ret = await s.evaluate(async () => {
      window.__otomatik['seri.sinyal'] = {$hata: 'Sinyal ayarlanamadı: aygıt yanıt vermiyor'};
      const p = (await navigator.serial.getPorts())[0];
      await p.open({baudRate: 9600});
      return p.setSignals({break: true}).then(() => 'ayarlandı', (h) => [h.name, h.message]);
    });
    assert.deepEqual(ret, ['NetworkError', 'Sinyal ayarlanamadı: aygıt yanıt vermiyor']);
  });
});

describe('bağlanan ve ayrılan cihazlar', () => {
  test('connect ve disconnect: izinli porta, portta ve navigator.serial üzerinde birer kez', async () => {
    const s = await sayfa();
    await s.evaluate(async () => {
      window.__olaylar = [];
      const kaydet = (yer) => (e) => window.__olaylar.push(
          [yer, e.type, e.target && e.target.getInfo().vorlekPort, e.bubbles]);
      navigator.serial.addEventListener('connect', kaydet('seri'));
      navigator.serial.ondisconnect = kaydet('seri.on');
      window.__p = await navigator.serial.requestPort({filters: [{usbVendorId: 0x2341}]});
      window.__p.onconnect = kaydet('port.on');
      window.__p.addEventListener('disconnect', kaydet('port'));
    });
    const olaylar = async () => s.evaluate(() => window.__olaylar.splice(0));
    const bagli = async () => s.evaluate(() => window.__p.connected);

    assert.equal(await bagli(), true);
    await al(s, {olay: 'seri.ayrildi', ad: '/dev/ttyACM0'});
    assert.deepEqual(await olaylar(), [['port', 'disconnect', '/dev/ttyACM0', true],
                                       ['seri.on', 'disconnect', '/dev/ttyACM0', true]]);
    assert.equal(await bagli(), false);
    // A second report of the same removal, and ports the page was never given, change nothing.
    await al(s, {olay: 'seri.ayrildi', ad: '/dev/ttyACM0'});
    await al(s, {olay: 'seri.ayrildi', ad: 'COM1'});
    await al(s, {olay: 'seri.baglandi', ad: 'COM1', aciklama: ''});
    assert.deepEqual(await olaylar(), []);

    await al(s, {olay: 'seri.baglandi', ad: '/dev/ttyACM0', aciklama: 'Arduino',
                 usbVendorId: 0x2341, usbProductId: 0x0043});
    assert.deepEqual(await olaylar(), [['port.on', 'connect', '/dev/ttyACM0', true],
                                       ['seri', 'connect', '/dev/ttyACM0', true]]);
    assert.equal(await bagli(), true);
    assert.deepEqual(await s.evaluate(() => window.__p.getInfo()),
                     {usbVendorId: 0x2341, usbProductId: 0x0043, vorlekPort: '/dev/ttyACM0'});

    // An open port that is pulled out: its streams fail once, and one disconnect is told.
    await s.evaluate(async () => {
      await window.__p.open({baudRate: 115200});
      window.__okuma = window.__p.readable.getReader().read().then(() => 'okundu', (h) => h.message);
      window.__yazma = window.__p.writable.getWriter().closed.then(() => 'kapandı', (h) => h.message);
    });
    await al(s, {olay: 'seri.kopma', k: 7});
    await al(s, {olay: 'seri.ayrildi', ad: '/dev/ttyACM0'});
    assert.deepEqual(await s.evaluate(async () => [await window.__okuma, await window.__yazma,
                                                   window.__p.readable, window.__p.connected]),
                     ['The device has been lost.', 'The device has been lost.', null, false]);
    assert.deepEqual(await olaylar(), [['port', 'disconnect', '/dev/ttyACM0', true],
                                       ['seri.on', 'disconnect', '/dev/ttyACM0', true]]);

    // A listener of the port that stops the event keeps it from navigator.serial; a handler
    // set to null is called no more.
    await s.evaluate(() => {
      window.__p.onconnect = null;
      window.__p.addEventListener('connect', (e) => e.stopPropagation());
    });
    await al(s, {olay: 'seri.baglandi', ad: '/dev/ttyACM0', usbVendorId: 0x2341});
    assert.deepEqual(await olaylar(), []);
    assert.deepEqual(await s.evaluate(() => [window.__p.onconnect, typeof navigator.serial.ondisconnect]),
                     [null, 'function']);
    assert.deepEqual(s.hatalar, []);
  });

  test('forget izni siler, açık portu kapatır; getPorts onu artık vermez', async () => {
    const s = await sayfa();
    const durum = await s.evaluate(async () => {
      const p = await navigator.serial.requestPort({filters: [{usbVendorId: 0x0403}]});
      await p.open({baudRate: 9600});
      const okuma = p.readable.getReader().read();
      const once = (await navigator.serial.getPorts()).length;
      await p.forget();
      return {
        once, sonra: (await navigator.serial.getPorts()).length, okuma: (await okuma).done,
        izin: localStorage.getItem('vorlekSeriPort'), akislar: [p.readable, p.writable],
        yeni: (await navigator.serial.requestPort({filters: [{usbVendorId: 0x0403}]})) !== p,
      };
    });
    assert.deepEqual(durum, {once: 1, sonra: 0, okuma: true, izin: '[]',
                             akislar: [null, null], yeni: true});
    assert.deepEqual((await gonderilenler(s, 'seri.kapat')).map((m) => m.k), [7]);
  });
});

describe('süzgeçler ve seçici', () => {
  test('requestPort süzgeçleri: USB kimlikleri, Bluetooth sınıfı, geçersiz süzgeçler', async () => {
    const durumlar = [
      {secenek: undefined, secici: ['COM1', '/dev/ttyUSB0', '/dev/ttyACM0']},
      {secenek: {filters: []}, secici: ['COM1', '/dev/ttyUSB0', '/dev/ttyACM0']},
      {secenek: {filters: [{usbVendorId: 0x0403}]}, port: '/dev/ttyUSB0',
       bilgi: {usbVendorId: 0x0403, usbProductId: 0x6001, vorlekPort: '/dev/ttyUSB0'}},
      {secenek: {filters: [{usbVendorId: 0x2341, usbProductId: 0x0043}]}, port: '/dev/ttyACM0'},
      {secenek: {filters: [{usbVendorId: 0x2341, usbProductId: 1}]}, secici: []},
      {secenek: {filters: [{usbVendorId: 0x0403}, {usbVendorId: 0x2341}]},
       secici: ['/dev/ttyUSB0', '/dev/ttyACM0']},
      {secenek: {filters: [{bluetoothServiceClassId: 0x1101}]}, secici: []},
      {secenek: {filters: [{bluetoothServiceClassId: '00001101-0000-1000-8000-00805f9b34fb'}],
                 allowedBluetoothServiceClassIds: [0x1101]}, secici: []},
      {secenek: {filters: [{usbProductId: 1}]},
       hata: 'A filter containing a usbProductId must also specify a usbVendorId.'},
      {secenek: {filters: [{}]}, hata: 'A filter must provide a property to filter by.'},
      {secenek: {filters: [{bluetoothServiceClassId: 1, usbVendorId: 1}]},
       hata: 'A filter cannot specify both bluetoothServiceClassId and usbVendorId or usbProductId.'},
      {secenek: {filters: [{usbVendorId: 70000}]},
       hata: "Failed to read the 'usbVendorId' property from 'SerialPortFilter': Value is outside the 'unsigned short' value range."},
      {secenek: {filters: 5},
       hata: "Failed to read the 'filters' property from 'SerialPortRequestOptions': The provided value cannot be converted to a sequence."},
    ];
    const s = await sayfa();
    for (const d of durumlar) {
      await baslat(s, 'r', (secenek) => navigator.serial.requestPort(secenek)
          .then((p) => ({port: p.getInfo().vorlekPort, bilgi: p.getInfo()})), d.secenek);
      let sonucu;
      if (d.secici) {
        const kart = s.locator('[role=dialog]');
        await kart.waitFor();
        const adlar = await kart.evaluate((k) => [...k.querySelectorAll('button div:first-child')]
            .map((e) => e.textContent));
        const bos = await kart.locator('[role=status]').count();
        assert.deepEqual({adlar, bos}, {adlar: d.secici, bos: d.secici.length ? 0 : 1},
                         JSON.stringify(d.secenek));
        await s.getByRole('button', {name: 'Vazgeç'}).click();
        sonucu = await sonuc(s, 'r');
        assert.deepEqual(sonucu, {hata: {ad: 'NotFoundError', mesaj: 'No port selected by the user.'}});
      } else {
        sonucu = await sonuc(s, 'r');
        if (d.hata) {
          assert.deepEqual(sonucu, {hata: {ad: 'TypeError', mesaj: d.hata}});
        } else {
          assert.equal(sonucu.deger.port, d.port);
          if (d.bilgi) assert.deepEqual(sonucu.deger.bilgi, d.bilgi);
        }
      }
      await s.evaluate(() => { delete window.__sonuc.r; });
    }
    // Filters that fail never ask the launcher for its list.
    assert.equal((await gonderilenler(s, 'seri.liste')).length,
                 durumlar.filter((d) => !d.hata).length);
  });

  test('boş seçici açık kalır ve takılan cihazı gösterir; uymayan cihaz görünmez', async () => {
    const s = await sayfaAc('/', {otomatik: {'seri.liste': null}});
    await baslat(s, 'r', () => navigator.serial.requestPort({filters: [{usbVendorId: 0x0403}]})
        .then((p) => p.getInfo()));
    const kart = s.locator('[role=dialog]');
    await kart.waitFor();
    await s.screenshot({path: ciktiYolu('kopru-port-secici-bos.png')});
    const gorunum = await kart.locator('[role=status]').evaluate((e) => {
      const cs = getComputedStyle(e);
      return [e.innerText, cs.borderTopStyle, cs.borderTopColor, cs.textAlign,
              getComputedStyle(e.children[0]).fontWeight, getComputedStyle(e.children[1]).color];
    });
    assert.deepEqual(gorunum, [
      'Bağlı seri cihaz bulunamadı.\nCihazı bilgisayara bağlayın; bağlandığında burada görünür.',
      'dashed', 'rgb(203, 213, 225)', 'center', '700', 'rgb(100, 116, 139)',
    ]);

    await al(s, {olay: 'seri.baglandi', ad: 'COM4', aciklama: 'Seri port'});
    await al(s, {olay: 'seri.baglandi', ad: '/dev/ttyUSB1', aciklama: 'FTDI', usbVendorId: 0x0403,
                 usbProductId: 0x6015});
    await s.getByText('/dev/ttyUSB1').waitFor();
    assert.equal(await kart.locator('[role=status]').count(), 0);
    assert.equal(await s.getByText('COM4').count(), 0);
    await al(s, {olay: 'seri.ayrildi', ad: '/dev/ttyUSB1'});
    await kart.locator('[role=status]').waitFor();
    assert.ok(await sonucYok(s, 'r'));

    await al(s, {olay: 'seri.baglandi', ad: '/dev/ttyUSB2', aciklama: 'FTDI', usbVendorId: 0x0403,
                 usbProductId: 0x6001});
    await s.getByText('/dev/ttyUSB2').click();
    assert.deepEqual(await sonuc(s, 'r'),
                     {deger: {usbVendorId: 0x0403, usbProductId: 0x6001, vorlekPort: '/dev/ttyUSB2'}});
    assert.equal(await kart.count(), 0);
    assert.equal(await s.evaluate(() => localStorage.getItem('vorlekSeriPort')), '["/dev/ttyUSB2"]');
  });
});
