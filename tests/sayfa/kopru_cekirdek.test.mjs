// The bridge core in chromium: calls and replies, time-outs, mail links, notifications,
// the unread count, the start-page redirect, a second injection and the WebKit transport.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import {al, baslat, bekle, gonderilenler, kopruBetigi, mesajBekle, sayfaAc, sonuc, sonucYok,
  sunucuBaslat, tarayiciBaslat} from './kopru/yardimci.mjs';

let tarayici;
let sunucu;

before(async () => {
  tarayici = await tarayiciBaslat();
  sunucu = await sunucuBaslat({
    '/posta': '<!doctype html><html><head><meta charset="utf-8"><title>(12) Gelen kutusu</title>' +
        '</head><body><a id="mail" href="mailto:destek@ornek.com.tr?subject=Merhaba">' +
        '<span id="ic">Bize yazın</span></a> <a id="web" href="#bolum">Bölüm</a></body></html>',
    '/basliksiz': '<!doctype html><html><body>başlık yok</body></html>',
    // A page that takes F5 as a key of its own, as the till does.
    '/kendi-f5': '<!doctype html><html><body><script>addEventListener("keydown", (e) => {' +
        ' if (e.key === "F5") { e.preventDefault(); document.body.dataset.f5 = "1"; } });' +
        '</script></body></html>',
  });
});

after(async () => {
  await tarayici?.close();
  await sunucu?.kapat();
});

describe('çağrı ve yanıt', () => {
  test('sıra numaraları, yanıtlar, hata adları ve genel nesne', async () => {
    const sayfa = await sayfaAc(tarayici, sunucu, '/');
    // The script's own start-up call comes first and takes the number 1.
    const ilk = await mesajBekle(sayfa, 'ayar.oku');
    assert.equal(ilk.n, 1);
    await al(sayfa, {n: 1, ok: true, veri: {tamEkran: false, kiosk: false}});

    const durumlar = [
      {yanit: {ok: true, veri: {urun: 'orbeno'}}, beklenen: {deger: {urun: 'orbeno'}}},
      {yanit: {ok: false, hata: ''}, beklenen: {hata: {ad: 'NetworkError', mesaj: 'Hata'}}},
      {yanit: {ok: false}, beklenen: {hata: {ad: 'NetworkError', mesaj: 'Hata'}}},
      {yanit: {ok: false, hata: 'InvalidStateError: port kapalı'},
       beklenen: {hata: {ad: 'InvalidStateError', mesaj: 'InvalidStateError: port kapalı'}}},
      {yanit: {ok: false, hata: 'Failed to open serial port: geçersiz port'},
       beklenen: {hata: {ad: 'NetworkError', mesaj: 'Failed to open serial port: geçersiz port'}}},
      {yanit: {ok: 'true', veri: 1}, beklenen: {hata: {ad: 'NetworkError', mesaj: 'Hata'}}},
    ];
    for (const [i, d] of durumlar.entries()) {
      await baslat(sayfa, 'c' + i, (i) => window.__vorlek.cagir('surum', {ek: i}), i);
    }
    const giden = (await gonderilenler(sayfa)).filter((m) => m.t === 'surum');
    assert.deepEqual(giden.map((m) => m.n), [2, 3, 4, 5, 6, 7]);
    assert.deepEqual(giden[0], {t: 'surum', n: 2, ek: 0});
    // Answered out of order: each reply finds its own call by number.
    for (const i of [...durumlar.keys()].reverse()) {
      await al(sayfa, {n: giden[i].n, ...durumlar[i].yanit});
    }
    for (const [i, d] of durumlar.entries()) {
      assert.deepEqual(await sonuc(sayfa, 'c' + i), d.beklenen, JSON.stringify(d.yanit));
    }
    // A reply nobody waits for, and odd objects, change nothing.
    await al(sayfa, {n: 2, ok: true, veri: 'geç'});
    await al(sayfa, {n: 999, ok: true});
    await sayfa.evaluate(() => { window.__vorlekAl(null); window.__vorlekAl('x'); });

    const genel = await sayfa.evaluate(() => ({
      masaustu: window.__vorlek.masaustu,
      sinif: document.documentElement.classList.contains('vorlek-masaustu'),
      urun: window.__vorlekUrun,
    }));
    assert.deepEqual(genel, {
      masaustu: true, sinif: true,
      urun: {ad: 'ORBENO', baslangic: '', kip: 'yerel', kod: 'orbeno', kok: '', surum: '3.2.0'},
    });
    await sayfa.evaluate(() => { window.__vorlek.kapat(); window.__vorlek.tamEkran(); });
    const son = (await gonderilenler(sayfa)).slice(-2);
    assert.deepEqual(son, [{t: 'pencere.kapat'}, {t: 'pencere.tamekran', n: 8}]);
    assert.deepEqual(sayfa.hatalar, []);
  });

  test('15000 ms içinde yanıt gelmezse NetworkError, geç gelen yanıt yok sayılır', async () => {
    const sayfa = await sayfaAc(tarayici, sunucu, '/', {saat: true});
    await baslat(sayfa, 'c', () => window.__vorlek.cagir('surum'));
    const m = await mesajBekle(sayfa, 'surum');
    await sayfa.clock.runFor(14999);
    assert.ok(await sonucYok(sayfa, 'c'));
    await sayfa.clock.runFor(1);
    assert.deepEqual(await sonuc(sayfa, 'c'),
                     {hata: {ad: 'NetworkError', mesaj: 'Yanıt alınamadı'}});
    await al(sayfa, {n: m.n, ok: true, veri: 'geç'});
    assert.deepEqual(await sonuc(sayfa, 'c'),
                     {hata: {ad: 'NetworkError', mesaj: 'Yanıt alınamadı'}});
    assert.deepEqual(sayfa.hatalar, []);
  });
});

describe('sayfa hizmetleri', () => {
  test('posta bağlantısı içteki bir öğeden de yakalanır, sayfa gitmez', async () => {
    const sayfa = await sayfaAc(tarayici, sunucu, '/posta');
    await sayfa.evaluate(() => {
      window.__tiklar = [];
      document.addEventListener('click', (e) => window.__tiklar.push(e.defaultPrevented));
    });
    await sayfa.click('#ic');
    await sayfa.click('#web');
    const dis = await gonderilenler(sayfa, 'dis');
    assert.deepEqual(dis, [{t: 'dis', url: 'mailto:destek@ornek.com.tr?subject=Merhaba'}]);
    assert.deepEqual(await sayfa.evaluate(() => window.__tiklar), [true, false]);
    assert.equal(new URL(sayfa.url()).pathname, '/posta');
  });

  test('Notification yerine masaüstü bildirimi', async () => {
    const sayfa = await sayfaAc(tarayici, sunucu, '/', {saat: true});
    const durum = await sayfa.evaluate(async () => {
      const n = new Notification('Yeni sipariş', {body: 'Masa 4', tag: 'siparis'});
      const bos = new Notification();
      window.__gosterim = [];
      n.onshow = (e) => { window.__gosterim.push(e.type); throw new Error('sayfanın hatası'); };
      let geri = null;
      const izin = await Notification.requestPermission((v) => { geri = v; });
      n.close();
      return {
        alanlar: [n.title, n.body, n.tag, n.onclick, n.onclose, n.onerror],
        bos: [bos.title, bos.body, bos.tag],
        olayHedefi: n instanceof EventTarget,
        izin: [Notification.permission, izin, geri],
        hemen: window.__gosterim.length,
      };
    });
    assert.deepEqual(durum, {
      alanlar: ['Yeni sipariş', 'Masa 4', 'siparis', null, null, null],
      bos: [undefined, '', ''],
      olayHedefi: true,
      izin: ['granted', 'granted', 'granted'],
      hemen: 0,
    });
    await sayfa.clock.runFor(1);
    assert.deepEqual(await sayfa.evaluate(() => window.__gosterim), ['show']);
    assert.deepEqual(await gonderilenler(sayfa, 'bildirim'), [
      {t: 'bildirim', baslik: 'Yeni sipariş', govde: 'Masa 4'},
      {t: 'bildirim', baslik: '', govde: ''},
    ]);
    assert.deepEqual(sayfa.hatalar, []);
  });

  test('okunmamış sayısı başlıktan, yalnız değişince', async () => {
    const sayfa = await sayfaAc(tarayici, sunucu, '/posta');
    await mesajBekle(sayfa, 'okunmamis');
    const basliklar = ['(12) Gelen kutusu', 'Gelen kutusu', 'Gelen kutusu', '(3) Yeni',
                       '(x) Yeni', 'Yeni (5)', '(007) Yeni'];
    for (const b of basliklar) {
      await sayfa.evaluate((b) => { document.title = b; }, b);
    }
    await sayfa.evaluate(() => { document.querySelector('title').firstChild.data = '(9) el'; });
    await bekle(sayfa, () => window.__gonderilen.some((m) => m.t === 'okunmamis' && m.n === 9));
    const sayilar = (await gonderilenler(sayfa, 'okunmamis')).map((m) => m.n);
    assert.deepEqual(sayilar, [12, 0, 3, 0, 7, 9]);

    const bos = await sayfaAc(tarayici, sunucu, '/basliksiz');
    assert.deepEqual(await mesajBekle(bos, 'okunmamis'), {t: 'okunmamis', n: 0});
  });
});

describe('bulut ürününde başlangıç sayfası', () => {
  const durumlar = [
    {yol: '/', gider: true},
    {yol: '/index.php', gider: true},
    {yol: '/site', gider: true},
    {yol: '/site/fiyat', gider: true},
    {yol: '/sitemap', gider: false},
    {yol: '/giris', gider: false},
    {yol: '/rapor/site/1', gider: false},
  ];
  test('kendi konağında yalnız kök, index.php ve /site yolları yönlenir', async () => {
    for (const d of durumlar) {
      const sayfa = await sayfaAc(tarayici, sunucu, null,
                                  {urun: 'brenza', bulutAdres: sunucu.adres + '/alt/yol'});
      await sayfa.goto(sunucu.adres + d.yol, {waitUntil: 'commit'});
      if (d.gider) {
        await bekle(sayfa, () => location.pathname === '/giris' &&
                                 document.readyState === 'complete');
      } else {
        await sayfa.waitForLoadState('load');
        assert.equal(new URL(sayfa.url()).pathname, d.yol);
      }
      await sayfa.context().close();
    }
    assert.match(
        (await sayfaAc(tarayici, sunucu, null, {urun: 'brenza', bulutAdres: sunucu.adres}))
            .kopruBetigi,
        new RegExp('"kok":"' + sunucu.adres + '/"'));
  });

  test('adı verilen kendi sayfası olduğu gibi açılır, kök yine yönlenir', async () => {
    for (const kendi of ['/index.php', '/site/kendi', '/?sube=2']) {
      const sayfa = await sayfaAc(tarayici, sunucu, null, {urun: 'brenza', bulutAdres: sunucu.adres + kendi});
      await sayfa.goto(sunucu.adres + kendi, {waitUntil: 'load'});
      await sayfa.evaluate(() => new Promise((c) => setTimeout(c, 100)));
      assert.equal(new URL(sayfa.url()).pathname + new URL(sayfa.url()).search, kendi);
      if (kendi !== '/?sube=2') {
        await sayfa.goto(sunucu.adres + '/', {waitUntil: 'commit'});
        await bekle(sayfa, () => location.pathname === '/giris' && document.readyState === 'complete');
      }
      await sayfa.context().close();
    }
  });

  test('başka konakta ve yerel üründe yönlenme olmaz', async () => {
    const durumlar = [
      {urun: 'brenza', bulutAdres: sunucu.adres, adres: `http://localhost:${sunucu.port}/`},
      {urun: 'orbeno', bulutAdres: sunucu.adres, adres: sunucu.adres + '/'},
      {urun: 'brenza', bulutAdres: 'kök değil', adres: sunucu.adres + '/'},
    ];
    for (const d of durumlar) {
      const sayfa = await sayfaAc(tarayici, sunucu, null, d);
      await sayfa.goto(d.adres);
      assert.equal(sayfa.url(), d.adres, JSON.stringify(d));
      await sayfa.context().close();
    }
  });

  test('alt çerçeve yönlenmez', async () => {
    sunucu.sayfalar['/cerceveli'] =
        '<!doctype html><html><body><iframe id="c" src="/site/ic"></iframe></body></html>';
    const sayfa = await sayfaAc(tarayici, sunucu, '/cerceveli',
                                {urun: 'brenza', bulutAdres: sunucu.adres});
    await sayfa.waitForLoadState('load');
    const cerceve = sayfa.frames().find((f) => f !== sayfa.mainFrame());
    assert.equal(new URL(cerceve.url()).pathname, '/site/ic');
    assert.equal(new URL(sayfa.url()).pathname, '/cerceveli');
  });
});

describe('yenileme tuşları', () => {
  test('F5 ve Ctrl+R sayfayı yeniden yükler; tuşu kendisi kullanan sayfa yüklenmez', async () => {
    for (const tus of ['F5', 'Control+r', 'Control+R']) {
      const sayfa = await sayfaAc(tarayici, sunucu, '/basliksiz');
      await sayfa.evaluate(() => { window.__eski = true; });
      await sayfa.keyboard.press(tus);
      // A new document has no mark of the old one.
      assert.ok(await bekle(sayfa, () => window.__eski === undefined && document.readyState === 'complete'),
                tus);
      await sayfa.context().close();
    }
    const kendi = await sayfaAc(tarayici, sunucu, '/kendi-f5');
    await kendi.evaluate(() => { window.__eski = true; });
    await kendi.keyboard.press('F5');
    assert.ok(await bekle(kendi, () => document.body.dataset.f5 === '1'));
    await kendi.evaluate(() => new Promise((c) => setTimeout(c, 200)));
    assert.equal(await kendi.evaluate(() => window.__eski), true);
    await kendi.context().close();
  });
});

describe('ikinci yükleme ve WebKit taşıyıcısı', () => {
  test('betik ikinci kez çalışınca hiçbir şey değişmez', async () => {
    const sayfa = await sayfaAc(tarayici, sunucu, '/posta');
    await mesajBekle(sayfa, 'ayar.oku');
    const once = await sayfa.evaluate(() => {
      window.__ilkNesne = window.__vorlek;
      window.__ilkAl = window.__vorlekAl;
      window.__ilkSeri = navigator.serial;
      window.__ilkBildirim = window.Notification;
      return window.__gonderilen.length;
    });
    await sayfa.evaluate(sayfa.kopruBetigi);
    const sonra = await sayfa.evaluate(() => ({
      ayni: window.__ilkNesne === window.__vorlek && window.__ilkAl === window.__vorlekAl &&
          window.__ilkSeri === navigator.serial && window.__ilkBildirim === window.Notification,
      adet: window.__gonderilen.length,
    }));
    assert.deepEqual(sonra, {ayni: true, adet: once});
    await sayfa.click('#ic');
    assert.equal((await gonderilenler(sayfa, 'dis')).length, 1);
    await sayfa.evaluate(() => { window.__vorlek.cagir('surum'); });
    const surum = await mesajBekle(sayfa, 'surum');
    assert.equal(surum.n, 2);
  });

  test('WebKit taşıyıcısı JSON metni gönderir; taşıyıcı yoksa çağrı zaman aşımına uğrar',
       async () => {
         const sayfa = await sayfaAc(tarayici, sunucu, '/', {webkit: true});
         await sayfa.evaluate(() => { window.__vorlek.cagir('surum', {a: 'ş'}); });
         const giden = await bekle(sayfa, () => window.__webkitGiden.length >= 2 &&
                                                window.__webkitGiden);
         assert.ok(giden.every((s) => typeof s === 'string'));
         assert.deepEqual(JSON.parse(giden.at(-1)), {t: 'surum', n: 2, a: 'ş'});

         const yok = await sayfaAc(tarayici, sunucu, null, {webkit: true, saat: true});
         await yok.addInitScript(() => { delete window.webkit; });
         await yok.goto(sunucu.adres + '/');
         await baslat(yok, 'c', () => window.__vorlek.cagir('surum'));
         await yok.clock.runFor(15000);
         assert.deepEqual(await sonuc(yok, 'c'),
                          {hata: {ad: 'NetworkError', mesaj: 'Yanıt alınamadı'}});
         assert.deepEqual(yok.hatalar, []);
       });
});

describe('pencerenin betiği yalnız ürünün kendi sitesinde', () => {
  // The script as the window opened at the page server runs it: in that site's top documents
  // only. A page of another port, another name of the machine, data:, about:blank, frames and
  // a pop-up that a frame of another site opens find neither the bridge nor the descriptor.
  test('başka port, başka ad, veri adresi, çerçeveler ve başka sitenin açtığı pencere köprüyü görmez', async () => {
    const diger = await sunucuBaslat({
      '/acan': '<!doctype html><html><body><button id="ac" onclick="window.open(' +
          `'${sunucu.adres}/kendi', '_blank', 'width=300,height=200')">Aç</button></body></html>`,
    });
    sunucu.sayfalar['/cerceveli'] = '<!doctype html><html><body><iframe src="/ic"></iframe>' +
        `<iframe src="${diger.adres}/acan"></iframe><button id="ac" onclick="window.open(` +
        `'/kendi', '_blank', 'width=300,height=200')">Aç</button></body></html>`;
    const baglam = await tarayici.newContext();
    await baglam.addInitScript({content: kopruBetigi('orbeno', undefined, sunucu.adres + '/')});
    const ne = () => ({kopru: !!window.__vorlek, urun: window.__vorlekUrun || null,
                       sinif: document.documentElement.classList.contains('vorlek-masaustu')});
    const sayfa = await baglam.newPage();
    try {
      const durumlar = [
        {adres: sunucu.adres + '/cerceveli', kopru: true},
        {adres: diger.adres + '/', kopru: false},
        {adres: `http://localhost:${sunucu.port}/`, kopru: false},
        {adres: 'data:text/html,<p>veri</p>', kopru: false},
        {adres: 'about:blank', kopru: false},
      ];
      for (const d of durumlar) {
        await sayfa.goto(d.adres);
        const v = await sayfa.evaluate(ne);
        assert.equal(v.kopru, d.kopru, d.adres);
        assert.equal(v.sinif, d.kopru, d.adres);
        assert.deepEqual(v.urun, d.kopru ? {ad: 'ORBENO', baslangic: '', kip: 'yerel', kod: 'orbeno',
                                            kok: '', surum: '3.2.0'} : null, d.adres);
      }
      // The frames of the application's own page get nothing, its own or another site's.
      await sayfa.goto(sunucu.adres + '/cerceveli');
      for (const c of sayfa.frames().filter((f) => f !== sayfa.mainFrame())) {
        await c.waitForLoadState('load');
        assert.deepEqual(await c.evaluate(ne), {kopru: false, urun: null, sinif: false}, c.url());
      }
      // The application's page opened as a pop-up: by the page itself with the bridge, by the
      // frame of another site without it.
      const yabanci = sayfa.frames().find((f) => f.url().startsWith(diger.adres));
      for (const [kimden, kopru] of [[sayfa.mainFrame(), true], [yabanci, false]]) {
        const [acilir] = await Promise.all([baglam.waitForEvent('page'), kimden.click('#ac')]);
        await acilir.waitForLoadState('load');
        assert.equal(acilir.url(), sunucu.adres + '/kendi');
        assert.equal((await acilir.evaluate(ne)).kopru, kopru, kimden.url());
        await acilir.close();
      }
    } finally {
      await baglam.close();
      await diger.kapat();
    }
  });
});
