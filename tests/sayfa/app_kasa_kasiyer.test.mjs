// The till as a cashier works it, in Debian's chromium: small screens, a barcode scanner's
// bursts of keys, the cashier's keys, confirmations, the settings screen and receipts on the
// system's printer (a pop-up of the receipt page) and on a serial receipt printer behind the
// launcher's page bridge.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { SURE, cikti, kasaGiris, kasaKur, kasaOrtami, kasaSunucusu, kasaTarayicisi,
  kopruBetigi, okut, php as phpCalistir, tuslar } from './kasa_ortak.mjs';

const KASAR = '2000000000017'; // weighed, 99.999,99 ₺ / kg: the widest price a card must hold
const YAG = '2000000000024';   // counted, 1.098,00 ₺
const EKMEK = '8690000000011';

let klasor;
let ortam;
let sunucu;
let adres;
let tarayici;

function php(betik, girdi) {
  return phpCalistir(ortam, betik, girdi);
}

before(async () => {
  ({ klasor, ortam } = kasaOrtami('tulvik-kasiyer-'));
  kasaKur(ortam, 'Kaya Market Gıda ve Temizlik Ürünleri');
  php(['-r', `$v = new PDO('sqlite:' . getenv('TULVIK_DEPO') . '/tulvik.sqlite');
    $v->exec("INSERT INTO urun (ad, kategori, birim, fiyat_kurus, kdv, barkod, sira) VALUES
      ('Kaşar peyniri eski', 'Şarküteri', 'kg', 9999999, 10, '${KASAR}', -2),
      ('Zeytinyağı 5 L', 'Bakkal', 'adet', 109800, 10, '${YAG}', -1)");`]);
  ({ sunucu, adres } = await kasaSunucusu(ortam));
  tarayici = await kasaTarayicisi();
});

after(async () => {
  if (tarayici) await tarayici.close();
  if (sunucu) sunucu.kill('SIGKILL');
  if (klasor) rmSync(klasor, { recursive: true, force: true });
});

async function yeniSayfa({ en = 1366, boy = 768, betikler = [] } = {}) {
  const baglam = await tarayici.newContext({ viewport: { width: en, height: boy }, locale: 'tr-TR' });
  await kasaGiris(baglam, adres);
  for (const b of betikler) await baglam.addInitScript(b);
  const sayfa = await baglam.newPage();
  sayfa.setDefaultTimeout(SURE);
  const hatalar = [];
  sayfa.on('pageerror', (e) => hatalar.push(e.message));
  await sayfa.goto(adres + '/');
  return { baglam, sayfa, hatalar };
}

const kart = (sayfa, ad) => sayfa.locator('.urun-kart', { has: sayfa.locator('.ad', { hasText: ad }) }).first();
// A scanner: the whole code within a few milliseconds, then Enter.
async function ayarKaydet(sayfa, degerler) {
  const y = await sayfa.evaluate(async (d) => (await fetch('/api/ayarlar', {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(d),
  })).json(), degerler);
  assert.equal(y.ok, true, y.mesaj);
}

test('the till is usable at 1366x768, 1024x768 and 820x640: whole prices, eight basket lines, the day summary', async () => {
  for (const [en, boy, enAz] of [[1366, 768, 8], [1024, 768, 8], [820, 640, 6]]) {
    const { baglam, sayfa, hatalar } = await yeniSayfa({ en, boy });
    // Price and badge of the widest price stay on one line inside the card.
    const olcu = await kart(sayfa, 'Kaşar peyniri').evaluate((k) => {
      const f = k.querySelector('.fiyat').getBoundingClientRect();
      const b = k.querySelector('.birim').getBoundingClientRect();
      const c = k.getBoundingClientRect();
      return { fiyat: k.querySelector('.fiyat').textContent, ayniSatir: Math.abs(f.bottom - b.bottom) < 6,
        icinde: b.right <= c.right - 4 && f.left >= c.left, tasma: k.scrollWidth > k.clientWidth };
    });
    assert.deepEqual(olcu, { fiyat: '99.999,99 ₺', ayniSatir: true, icinde: true, tasma: false }, `${en}x${boy}`);

    const adlar = await sayfa.$$eval('.urun-kart:not(.tartili) .ad', (l) => l.map((a) => a.firstChild.textContent));
    for (const ad of adlar.slice(0, 10)) await kart(sayfa, ad).click();
    const gorunen = await sayfa.evaluate(() => {
      const l = document.getElementById('sepet-liste').getBoundingClientRect();
      return [...document.querySelectorAll('.kalem')].filter((k) => {
        const r = k.getBoundingClientRect();
        return r.top >= l.top - 1 && r.bottom <= l.bottom + 1;
      }).length;
    });
    assert.ok(gorunen >= Math.min(enAz, adlar.length), `${en}x${boy}: ${gorunen} basket lines in view`);
    // Nothing of the side column leaves the screen and the totals stay uncovered.
    const yan = await sayfa.evaluate(() => {
      const t = document.getElementById('tamamla').getBoundingClientRect();
      const g = document.getElementById('genel-toplam').getBoundingClientRect();
      return { tamamla: t.bottom <= innerHeight && t.right <= innerWidth, toplam: g.right <= innerWidth,
        kaydirma: document.documentElement.scrollWidth > innerWidth };
    });
    assert.deepEqual(yan, { tamamla: true, toplam: true, kaydirma: false }, `${en}x${boy}`);
    if (en >= 1024) assert.equal(await sayfa.isVisible('#gun-ozeti'), true, `${en}: day summary`);
    await sayfa.screenshot({ path: join(cikti, `app-kasa-${en}x${boy}.png`) });
    assert.deepEqual(hatalar, []);
    await baglam.close();
  }
});

test('a scan goes to the basket from any field and closes the weight dialog; typed keys stay where they are', async () => {
  const { baglam, sayfa, hatalar } = await yeniSayfa({ en: 1024 });
  // The weight dialog is open with the focus in its kg field.
  await kart(sayfa, 'Domates').click();
  await sayfa.locator('#tarti[open]').waitFor();
  await okut(sayfa, YAG);
  await sayfa.locator('#tarti:not([open])').waitFor({ state: 'attached' });
  assert.match(await sayfa.textContent('.kalem'), /Zeytinyağı 5 L.*1.*1\.098,00 ₺/);
  assert.equal(await sayfa.inputValue('#arama'), '');

  // A scan into the cash field leaves its amount as it was.
  await sayfa.fill('#alinan', '50');
  await sayfa.focus('#alinan');
  await okut(sayfa, EKMEK);
  assert.equal(await sayfa.inputValue('#alinan'), '50');
  assert.equal(await sayfa.locator('.kalem').count(), 2);

  // "3 *" and a scan sell three; "2x" and a tap on a card sell two; the badge shows the factor.
  await sayfa.click('#arama');
  await sayfa.keyboard.type('3 *', { delay: 120 });
  assert.equal(await sayfa.textContent('#carpan'), '× 3');
  await okut(sayfa, EKMEK);
  assert.match(await sayfa.textContent('.kalem:nth-child(2)'), /Ekmek.*4.*40,00 ₺/);
  assert.equal(await sayfa.isVisible('#carpan'), false);
  await sayfa.fill('#arama', '2x');
  await kart(sayfa, 'Zeytinyağı').click();
  assert.match(await sayfa.textContent('.kalem:nth-child(1)'), /3.*3\.294,00 ₺/);
  // A factor stays with the scan when the focus is on a card, not in search.
  await sayfa.fill('#arama', '2*');
  await kart(sayfa, 'Simit').focus();
  await okut(sayfa, EKMEK);
  assert.match(await sayfa.textContent('.kalem:nth-child(2)'), /Ekmek.*6.*60,00 ₺/);
  // A search typed at a person's pace filters the cards; the scan's keys never did.
  await sayfa.click('#arama');
  await sayfa.keyboard.type('zeyt', { delay: 90 });
  await sayfa.waitForFunction(() => document.querySelectorAll('.urun-kart:not([hidden])').length === 2);
  await sayfa.fill('#arama', '');
  await sayfa.waitForFunction(() => document.querySelectorAll('.urun-kart[hidden]').length === 0);

  // Keys typed at a person's pace in the kg field are a weight, not a scan.
  await kart(sayfa, 'Domates').click();
  await sayfa.keyboard.type('1,250', { delay: 110 });
  await sayfa.keyboard.press('Enter');
  assert.match(await sayfa.textContent('.kalem:nth-child(3)'), /Domates.*1,250 kg.*37,38 ₺/);

  // An unknown code says so and sells nothing.
  await okut(sayfa, '9999999999994');
  await sayfa.locator('#bildirim.hata', { hasText: '9999999999994' }).waitFor();
  assert.equal(await sayfa.locator('.kalem').count(), 3);
  assert.deepEqual(hatalar, []);
  await baglam.close();
});

test('a scan is told from typing by when its keys were pressed, not by when the page gets them', async () => {
  const { baglam, sayfa, hatalar } = await yeniSayfa();
  const durumlar = [
    // [case, ms between presses, ms between deliveries, sold]
    ['a scanner on a busy machine', 4, 150, true],
    ['a person on a quick machine', 150, 0, false],
  ];
  for (const [ad, araMs, gecikmeMs, satildi] of durumlar) {
    const once = await sayfa.locator('.kalem').count();
    await sayfa.fill('#alinan', '50');
    await sayfa.focus('#alinan');
    await tuslar(sayfa, EKMEK, { araMs, gecikmeMs });
    assert.equal(await sayfa.inputValue('#alinan'), satildi ? '50' : '50' + EKMEK, ad);
    assert.equal(await sayfa.locator('.kalem').count(), once + (satildi ? 1 : 0), ad);
  }
  assert.deepEqual(hatalar, []);
  await baglam.close();
});

test('cashier keys, banknote buttons and the confirmations that protect a sale', async () => {
  const { baglam, sayfa, hatalar } = await yeniSayfa();
  await kart(sayfa, 'Zeytinyağı').click();
  await kart(sayfa, 'Ekmek').click();
  assert.equal(await sayfa.textContent('#genel-toplam'), '1.108,00 ₺');

  await sayfa.keyboard.press('F5');
  assert.equal(await sayfa.getAttribute('.secim[data-odeme="kart"]', 'aria-checked'), 'true');
  await sayfa.keyboard.press('F4');
  assert.equal(await sayfa.getAttribute('.secim[data-odeme="nakit"]', 'aria-checked'), 'true');
  assert.equal(await sayfa.evaluate(() => document.activeElement.id), 'alinan');
  await sayfa.keyboard.press('F2');
  assert.equal(await sayfa.evaluate(() => document.activeElement.id), 'arama');

  const notlar = [
    ['200', '200,00', true],
    ['200', '400,00', true],
    ['tam', '1.108,00', false],
    ['100', '1.208,00', false],
  ];
  for (const [not, alinan, kapali] of notlar) {
    await sayfa.click(`#banknotlar [data-banknot="${not}"]`);
    assert.equal(await sayfa.inputValue('#alinan'), alinan, not);
    assert.equal(await sayfa.isDisabled('#tamamla'), kapali, not);
  }
  assert.equal(await sayfa.textContent('#para-ustu'), '100,00 ₺');

  // "Temizle" asks; "Vazgeç" and Esc keep the basket.
  await sayfa.click('#sepet-temizle');
  await sayfa.locator('#onay[open]', { hasText: '2 kalem (1.108,00 ₺)' }).waitFor();
  await sayfa.click('#onay-iptal');
  await sayfa.click('#sepet-temizle');
  await sayfa.keyboard.press('Escape');
  await sayfa.locator('#onay:not([open])').waitFor({ state: 'attached' });
  assert.equal(await sayfa.locator('.kalem').count(), 2);
  await sayfa.screenshot({ path: join(cikti, 'app-kasa-banknot.png') });

  // Closing the window with goods in the basket asks, and staying keeps the sale.
  const sorular = [];
  sayfa.on('dialog', (d) => { sorular.push(d.type()); d.dismiss(); });
  await sayfa.close({ runBeforeUnload: true });
  for (let i = 0; i < 50 && sorular.length === 0; i++) await new Promise((r) => setTimeout(r, 100));
  assert.deepEqual(sorular, ['beforeunload']);
  assert.equal(sayfa.isClosed(), false);

  await sayfa.click('#sepet-temizle');
  await sayfa.click('#onay-tamam');
  assert.equal(await sayfa.locator('.kalem').count(), 0);
  assert.deepEqual(hatalar, []);
  await baglam.close();
});

test('a sale prints its receipt through a pop-up of the receipt page on 58 and 80 mm paper', async () => {
  // Chromium's print dialog cannot be driven here: the pop-up's print call is recorded instead,
  // and so is the close that follows it, so the receipt can be read after its print.
  const yazdirmaKaydi = () => {
    window.print = () => { window.__yazdirildi = (window.__yazdirildi || 0) + 1; };
    window.close = () => { window.__kapatildi = true; };
  };
  const { baglam, sayfa, hatalar } = await yeniSayfa({ betikler: [yazdirmaKaydi] });
  await sayfa.click('#ayar-ac');
  await sayfa.locator('#ayarlar[open]').getByText('Satış › Ayarlar').waitFor();
  await sayfa.selectOption('#ayar-yazici', 'sistem');
  await sayfa.selectOption('#ayar-kagit', '58');
  await sayfa.fill('#ayar-baslik', 'Atatürk Cad. No 5 Kadıköy\nTel 0216 555 00 00\n<b>VD</b> Kadıköy 1234567890');
  await sayfa.screenshot({ path: join(cikti, 'app-kasa-ayarlar.png') });
  await sayfa.click('#ayar-kaydet');
  await sayfa.locator('#ayarlar:not([open])').waitFor({ state: 'attached' });

  await kart(sayfa, 'Zeytinyağı').click();
  await sayfa.fill('#alinan', '1.100');
  const [acilan] = await Promise.all([sayfa.waitForEvent('popup'), sayfa.keyboard.press('F9')]);
  await acilan.waitForLoadState('load');
  assert.match(acilan.url(), /\/fis\?no=\d{8}-\d{4}&kagit=58&yazdir=1$/);
  await acilan.waitForFunction(() => window.__yazdirildi === 1);
  // The pop-up asks to close once its print is back.
  await acilan.waitForFunction(() => window.__kapatildi === true);
  const fis = await acilan.textContent('#fis');
  for (const parca of ['Kaya Market', 'Tel 0216 555 00 00', '<b>VD</b> Kadıköy', 'Zeytinyağı 5 L',
    '1 adet × 1.098,00', 'TOPLAM1.098,00 ₺', 'Para üstü2,00']) {
    assert.ok(fis.replace(/\s*\n\s*/g, '').includes(parca.replace(/\s*\n\s*/g, '')), parca);
  }
  await acilan.emulateMedia({ media: 'print' });
  const en = await acilan.evaluate(() => document.body.getBoundingClientRect().width);
  assert.ok(Math.abs(en - 58 * 96 / 25.4) < 2, `58 mm receipt is ${en}px wide`);
  await acilan.screenshot({ path: join(cikti, 'app-fis-58mm.png'), fullPage: true });
  await acilan.close();

  // The same receipt is on the till's screen; "Son fişi yazdır" prints it again on 80 mm.
  await sayfa.locator('#fis[open]').waitFor();
  assert.match(await sayfa.textContent('#fis-kalemler'), /Zeytinyağı 5 L1 adet × 1\.098,001\.098,00 ₺/);
  await sayfa.screenshot({ path: join(cikti, 'app-kasa-fis-ekran.png') });
  await sayfa.click('#fis-tamam');
  await ayarKaydet(sayfa, { kagit: '80' });
  await sayfa.reload();
  const [ikinci] = await Promise.all([sayfa.waitForEvent('popup'), sayfa.click('#son-fis')]);
  await ikinci.waitForLoadState('load');
  assert.match(ikinci.url(), /kagit=80&yazdir=1$/);
  assert.match(await ikinci.textContent('#fis'), /Zeytinyağı 5 L/);
  await ikinci.emulateMedia({ media: 'print' });
  const en80 = await ikinci.evaluate(() => document.body.getBoundingClientRect().width);
  assert.ok(Math.abs(en80 - 80 * 96 / 25.4) < 2, `80 mm receipt is ${en80}px wide`);
  await ikinci.close();

  // Settings the till cannot use are refused as a whole, in the cashier's words.
  const ret = await sayfa.evaluate(async () => (await fetch('/api/ayarlar', {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ kagit: '57', fis_basligi: 'x' }),
  })).json());
  assert.deepEqual(ret, { ok: false, mesaj: 'Kağıt genişliği 58 ya da 80 mm olmalı.' });
  assert.deepEqual(hatalar, []);
  await baglam.close();
});

// The launcher's bridge script over a stand-in for the web view's channel with a scale and a
// receipt printer on two serial ports; what the page writes to the printer is kept.
const sahteKanal = () => {
  window.__gonderilen = [];
  const anahtarlar = { '/dev/ttyS0': 3, '/dev/ttyUSB0': 4 };
  const yanitlar = {
    'seri.liste': () => [{ ad: '/dev/ttyS0', aciklama: 'yerleşik seri port' }, { ad: '/dev/ttyUSB0', aciklama: 'dönüştürücü' }],
    'seri.ac': (m) => anahtarlar[m.port],
    'seri.yaz': () => null,
    'seri.kapat': () => null,
  };
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(m) {
      const kopya = JSON.parse(JSON.stringify(m));
      window.__gonderilen.push(kopya);
      if (typeof kopya.n !== 'number' || !yanitlar[kopya.t]) return;
      const veri = yanitlar[kopya.t](kopya);
      setTimeout(() => window.__vorlekAl({ n: kopya.n, ok: true, veri }), 0);
    },
  };
};

test('a serial receipt printer chosen in the settings gets the receipt as ESC/POS in code page 857', async () => {
  const { baglam, sayfa, hatalar } = await yeniSayfa({ betikler: [sahteKanal, { content: kopruBetigi() }] });
  await sayfa.click('#ayar-ac');
  await sayfa.locator('#ayarlar[open]').waitFor();
  await sayfa.selectOption('#ayar-yazici', 'seri');
  // Two ports: the launcher's chooser asks which one.
  await sayfa.click('#ayar-yazici-sec');
  await sayfa.getByRole('button', { name: /\/dev\/ttyUSB0/ }).click();
  await sayfa.locator('#ayar-yazici-port', { hasText: '/dev/ttyUSB0' }).waitFor();
  await sayfa.selectOption('#ayar-kagit', '58');
  await sayfa.click('#ayar-deneme');
  await sayfa.locator('#ayar-not', { hasText: 'Fiş yazıcıya gönderildi' }).waitFor();
  await sayfa.click('#ayar-iptal');

  await kart(sayfa, 'Ekmek').click();
  await sayfa.click('.secim[data-odeme="kart"]');
  await sayfa.keyboard.press('F9');
  await sayfa.locator('#fis-yazici', { hasText: 'Fiş yazıcıya gönderildi' }).waitFor();
  const yazilan = await sayfa.evaluate(() => window.__gonderilen.filter((m) => m.t === 'seri.yaz')
    .map((m) => ({ k: m.k, bayt: [...atob(m.b64)].map((h) => h.charCodeAt(0)) })));
  assert.deepEqual(yazilan.map((y) => y.k), [4, 4]);
  const fis = yazilan[1].bayt;
  assert.deepEqual(fis.slice(0, 5), [0x1b, 0x40, 0x1b, 0x74, 13]);
  assert.deepEqual(fis.slice(-4), [0x1d, 0x56, 0x42, 0x00]);
  const metin = String.fromCharCode(...fis);
  // "Teşekkür" with ş = 0x9F and ü = 0x81; no line longer than 32 characters on 58 mm paper.
  assert.ok(metin.includes('Te\x9fekk\x81r ederiz'));
  assert.match(metin, /TOPLAM +10,00 TL/);
  assert.ok(metin.slice(5, -8).split('\n').every((s) => s.length <= 32));
  const ac = await sayfa.evaluate(() => window.__gonderilen.filter((m) => m.t === 'seri.ac').map((m) => m.port));
  assert.deepEqual(ac, ['/dev/ttyUSB0', '/dev/ttyUSB0']);
  const kapat = await sayfa.evaluate(() => window.__gonderilen.filter((m) => m.t === 'seri.kapat').length);
  assert.equal(kapat, 2);
  assert.deepEqual(hatalar, []);
  await baglam.close();
});
