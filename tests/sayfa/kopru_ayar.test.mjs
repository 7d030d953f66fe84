// The settings dialog and the full-screen top bar of the bridge in chromium.
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import {al, bekle, ciktiYolu, gonderilenler, mesajBekle, sayfaAc, sunucuBaslat,
  tarayiciBaslat} from './kopru/yardimci.mjs';

let tarayici;
let sunucu;

const AYAR = {ad: 'ORBENO', surum: '3.2.0', tamEkranBaslat: false, tamEkran: false,
              kiosk: false, veri: '/home/kasa/.local/share/ORBENO'};

before(async () => {
  tarayici = await tarayiciBaslat();
  sunucu = await sunucuBaslat({
    '/tuslar': '<!doctype html><html><head><meta charset="utf-8"><title>Tuşlar</title></head>' +
        '<body><p>Kasa</p><script>window.__tuslar = [];' +
        'document.addEventListener("keydown", (e) => window.__tuslar.push(' +
        '[e.key, e.defaultPrevented]));</script></body></html>',
  });
});

after(async () => {
  await tarayici?.close();
  await sunucu?.kapat();
});

// Opens a page whose launcher answers "ayar.oku" with `ayar` (null: no answer at all).
async function ayarSayfasi(ayar = AYAR, secenek = {}) {
  const otomatik = {'ayar.yaz': true, 'pencere.tamekran': true, ...secenek.otomatik};
  if (ayar) otomatik['ayar.oku'] = ayar;
  const sayfa = await sayfaAc(tarayici, sunucu, '/tuslar', {...secenek, otomatik});
  await mesajBekle(sayfa, 'ayar.oku');
  return sayfa;
}

function pencereDurumu() {
  const ort = document.getElementById('vorlek-ayar-ort');
  if (!ort) return null;
  const q = (s) => ort.querySelector(s);
  return {
    baslik: q('h2').firstChild.data,
    kucuk: q('h2 small').textContent,
    satirlar: [...ort.querySelectorAll('.s')].map((s) => s.innerText.split('\n')),
    anahtar: q('input[type=checkbox]').checked,
    odak: document.activeElement === q('input[type=checkbox]'),
    gorunum: [q('.s button').textContent, q('.s button').disabled],
    dugmeler: [...ort.querySelectorAll('.alt button')].map((b) => b.textContent),
    rol: [q('.vorlek-ayar').getAttribute('role'), q('.vorlek-ayar').getAttribute('aria-modal')],
  };
}

describe('ayarlar penceresi', () => {
  test('Ctrl+, açar; içerik, görünüm; ikinci Ctrl+, ve Ctrl+Alt+, bir şey yapmaz', async () => {
    const sayfa = await ayarSayfasi({...AYAR, tamEkranBaslat: true});
    await sayfa.keyboard.press('Control+Alt+Comma');
    await sayfa.keyboard.press('Alt+Comma');
    assert.equal(await sayfa.evaluate(pencereDurumu), null);
    await sayfa.keyboard.press('Control+Comma');
    await bekle(sayfa, () => document.getElementById('vorlek-ayar-ort'));
    assert.deepEqual(await sayfa.evaluate(pencereDurumu), {
      baslik: 'Uygulama ayarları',
      kucuk: 'ORBENO 3.2.0',
      satirlar: [
        ['Tam ekranda başlat',
         'Program açılırken tüm ekranı kaplar. Kapalıyken büyütülmüş pencerede açılır.'],
        ['Görünüm', 'F11 ile de geçebilirsiniz. Bu geçiş kaydedilmez.', 'Şimdi tam ekran'],
      ],
      anahtar: true,
      odak: true,
      gorunum: ['Şimdi tam ekran', false],
      dugmeler: ['Kapat'],
      rol: ['dialog', 'true'],
    });
    await sayfa.keyboard.press('Control+Comma');
    await sayfa.evaluate(() => window.__vorlek.ayarlar());
    await al(sayfa, {olay: 'ayarlar'});
    assert.equal(await sayfa.evaluate(() => document.querySelectorAll('#vorlek-ayar-ort').length), 1);
    // The page's own Ctrl+, was cancelled for it.
    assert.deepEqual(await sayfa.evaluate(() => window.__tuslar.filter((t) => t[0] === ',')),
                     [[',', false], [',', false], [',', true], [',', true]]);

    const gorunum = await sayfa.evaluate(() => {
      const cs = (s) => getComputedStyle(document.querySelector(s));
      const kutu = document.querySelector('.vorlek-ayar');
      const anahtar = document.querySelector('#vorlek-ayar-ort input');
      const dugme = cs('.vorlek-ayar .alt button');
      return {
        ort: [cs('#vorlek-ayar-ort').position, cs('#vorlek-ayar-ort').zIndex,
              cs('#vorlek-ayar-ort').backgroundColor],
        kutu: [kutu.getBoundingClientRect().width, getComputedStyle(kutu).borderRadius,
               getComputedStyle(kutu).backgroundColor],
        anahtar: [getComputedStyle(anahtar).width, getComputedStyle(anahtar).height,
                  getComputedStyle(anahtar).backgroundColor,
                  getComputedStyle(anahtar, '::before').left],
        ikincil: [dugme.backgroundColor, dugme.color, dugme.borderRadius],
        stil: document.querySelectorAll('#vorlek-uyg-stil').length,
        stilYeri: document.getElementById('vorlek-uyg-stil').parentElement.localName,
      };
    });
    assert.deepEqual(gorunum, {
      ort: ['fixed', '2147483647', 'rgba(15, 23, 42, 0.45)'],
      kutu: [440, '14px', 'rgb(255, 255, 255)'],
      anahtar: ['42px', '24px', 'rgb(22, 163, 74)', '21px'],
      ikincil: ['rgb(229, 231, 235)', 'rgb(17, 24, 39)', '7px'],
      stil: 1,
      stilYeri: 'head',
    });
    await sayfa.screenshot({path: ciktiYolu('kopru-ayarlar.png')});
  });

  test('anahtar ayar.yaz gönderir; Escape kapatır ve sonra sayfaya kalır', async () => {
    const sayfa = await ayarSayfasi();
    await sayfa.evaluate(() => window.__vorlek.ayarlar());
    await bekle(sayfa, () => document.getElementById('vorlek-ayar-ort'));
    assert.equal(await sayfa.locator('#vorlek-ayar-ort input').isChecked(), false);
    await sayfa.getByText('Tam ekranda başlat').click();  // the label toggles the switch
    await sayfa.locator('#vorlek-ayar-ort input').click();
    assert.deepEqual((await gonderilenler(sayfa, 'ayar.yaz')).map((m) => m.tamEkranBaslat),
                     [true, false]);

    await sayfa.keyboard.press('Escape');
    assert.equal(await sayfa.evaluate(pencereDurumu), null);
    await sayfa.keyboard.press('Escape');
    assert.deepEqual(await sayfa.evaluate(() => window.__tuslar.filter((t) => t[0] === 'Escape')),
                     [['Escape', true], ['Escape', false]]);
  });

  test('kaydedilemeyen seçim anahtarı geri alır', async () => {
    const sayfa = await ayarSayfasi(AYAR, {otomatik: {'ayar.yaz': {$hata: 'Ayar kaydedilemedi: disk dolu'}}});
    await sayfa.evaluate(() => window.__vorlek.ayarlar());
    await bekle(sayfa, () => document.getElementById('vorlek-ayar-ort'));
    await sayfa.locator('#vorlek-ayar-ort input').click();
    assert.deepEqual((await gonderilenler(sayfa, 'ayar.yaz')).map((m) => m.tamEkranBaslat), [true]);
    await bekle(sayfa, () => !document.querySelector('#vorlek-ayar-ort input').checked);
    assert.deepEqual(sayfa.hatalar, []);
  });

  test('kapatma yolları: arka plan, Kapat; kutunun içi kapatmaz', async () => {
    const sayfa = await ayarSayfasi();
    const yollar = [
      {ad: 'kutu', tikla: () => sayfa.click('.vorlek-ayar h2'), kapanir: false},
      {ad: 'arka plan', tikla: () => sayfa.mouse.click(10, 10), kapanir: true},
      {ad: 'Kapat', tikla: () => sayfa.getByRole('button', {name: 'Kapat'}).click(), kapanir: true},
    ];
    for (const y of yollar) {
      await sayfa.evaluate(() => window.__vorlek.ayarlar());
      await bekle(sayfa, () => document.getElementById('vorlek-ayar-ort'));
      await y.tikla();
      assert.equal(await sayfa.evaluate(pencereDurumu) === null, y.kapanir, y.ad);
    }
  });

  test('görünüm düğmesi tam ekranı değiştirir ve 120 ms sonra yazısını yeniler', async () => {
    const sayfa = await ayarSayfasi(AYAR, {saat: true});
    await sayfa.evaluate(() => window.__vorlek.ayarlar());
    await bekle(sayfa, () => document.getElementById('vorlek-ayar-ort'));
    const dugme = sayfa.locator('#vorlek-ayar-ort .s button');
    await dugme.click();
    await mesajBekle(sayfa, 'pencere.tamekran');
    await al(sayfa, {olay: 'tamekran', v: true, kiosk: false});
    await sayfa.clock.runFor(119);
    assert.equal(await dugme.textContent(), 'Şimdi tam ekran');
    await sayfa.clock.runFor(1);
    assert.equal(await dugme.textContent(), 'Pencereye dön');
  });

  test('ayar.oku yanıtsız kalırsa da açılır; kasa kipinde düğme kilitli', async () => {
    const sayfa = await ayarSayfasi(null, {saat: true});
    await sayfa.evaluate(() => window.__vorlek.ayarlar());
    await sayfa.evaluate(() => window.__vorlek.ayarlar());
    await sayfa.clock.runFor(15000);
    await bekle(sayfa, () => document.getElementById('vorlek-ayar-ort'));
    const durum = await sayfa.evaluate(pencereDurumu);
    assert.equal(durum.kucuk, 'ORBENO 3.2.0');
    assert.equal(durum.anahtar, false);
    assert.equal(await sayfa.evaluate(() => document.querySelectorAll('#vorlek-ayar-ort').length), 1);

    const kiosk = await ayarSayfasi({...AYAR, kiosk: true, tamEkran: true});
    await kiosk.evaluate(() => window.__vorlek.ayarlar());
    await bekle(kiosk, () => document.getElementById('vorlek-ayar-ort'));
    assert.deepEqual((await kiosk.evaluate(pencereDurumu)).gorunum, ['Kasa kipi (kilitli)', true]);
    // Locked, it says where kiosk mode is turned off, not F11.
    assert.deepEqual((await kiosk.evaluate(pencereDurumu)).satirlar[1].slice(0, 2), ['Görünüm',
        'Kasa kipi, servis panelinin Bakım sekmesinden kapatılır; değişiklik programın bir sonraki açılışında geçerli olur.']);
    await kiosk.screenshot({path: ciktiYolu('kopru-ayarlar-kiosk.png')});
    assert.equal(await kiosk.evaluate(() => document.getElementById('vorlek-ust')), null);
  });
});

describe('tam ekran üst çubuğu', () => {
  const ust = () => {
    const bar = document.getElementById('vorlek-ust');
    if (!bar) return null;
    const r = bar.getBoundingClientRect();
    return {acik: bar.classList.contains('acik'), alt: Math.round(r.bottom),
            dugmeler: [...bar.querySelectorAll('button')].map((b) => b.textContent)};
  };

  test('gizli oluşur, üst kenarda görünür, ayrılınca gizlenir, v false ile kalkar', async () => {
    const sayfa = await ayarSayfasi();
    assert.equal(await sayfa.evaluate(ust), null);
    await al(sayfa, {olay: 'tamekran', v: true, kiosk: false});
    const ilk = await sayfa.evaluate(ust);
    assert.equal(ilk.acik, false);
    assert.deepEqual(ilk.dugmeler, ['⚙ Uygulama ayarları', '⤢ Tam ekrandan çık (F11)']);
    assert.ok(ilk.alt <= 0, 'gizliyken kenarın üstünde');

    await sayfa.mouse.move(600, 300);
    await sayfa.mouse.move(600, 3);
    assert.equal((await sayfa.evaluate(ust)).acik, false);
    await sayfa.mouse.move(600, 2);
    assert.equal((await sayfa.evaluate(ust)).acik, true);
    await bekle(sayfa, () => document.getElementById('vorlek-ust').getBoundingClientRect().top >= 0);
    await sayfa.mouse.move(600, 20);
    assert.equal((await sayfa.evaluate(ust)).acik, true, 'çubuğun üstünde kalır');
    await sayfa.mouse.move(600, 400);
    assert.equal((await sayfa.evaluate(ust)).acik, false);

    await sayfa.mouse.move(600, 0);
    await bekle(sayfa, () => document.getElementById('vorlek-ust').getBoundingClientRect().top >= 0);
    await sayfa.screenshot({path: ciktiYolu('kopru-ust-cubuk.png'), clip: {x: 300, y: 0, width: 600, height: 120}});
    await sayfa.getByRole('button', {name: '⤢ Tam ekrandan çık (F11)'}).click();
    await mesajBekle(sayfa, 'pencere.tamekran');
    await sayfa.getByRole('button', {name: '⚙ Uygulama ayarları'}).click();
    await bekle(sayfa, () => document.getElementById('vorlek-ayar-ort'));
    assert.equal((await sayfa.evaluate(pencereDurumu)).gorunum[0], 'Pencereye dön');

    await al(sayfa, {olay: 'tamekran', v: false, kiosk: false});
    assert.equal(await sayfa.evaluate(ust), null);
    await al(sayfa, {olay: 'tamekran', v: true, kiosk: true});
    assert.equal(await sayfa.evaluate(ust), null);
    await al(sayfa, {olay: 'tamekran', v: true});
    assert.notEqual(await sayfa.evaluate(ust), null);
  });

  test('açılışta ayar.oku tam ekran derse çubuk hazır, kasa kipinde hiç yok', async () => {
    const durumlar = [
      {ayar: {...AYAR, tamEkran: true}, var: true},
      {ayar: {...AYAR, tamEkran: true, kiosk: true}, var: false},
      {ayar: {...AYAR, tamEkran: false}, var: false},
    ];
    for (const d of durumlar) {
      const sayfa = await ayarSayfasi(d.ayar);
      await sayfa.mouse.move(600, 1);
      const u = await sayfa.evaluate(ust);
      assert.equal(u !== null, d.var, JSON.stringify(d.ayar));
      if (u) assert.equal(u.acik, true);
      await sayfa.context().close();
    }
  });
});
