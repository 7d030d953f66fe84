// The sample application's till page in Debian's chromium: set-up notice, selling with the
// basket and the weight dialog, the basket kept across a reload, and the weighing panel fed
// by a scale through the launcher's page bridge and connected again when the till opens.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { SURE, cikti, kasaGiris, kasaJson, kasaKur, kasaOrtami, kasaSunucusu, kasaTarayicisi, kopruBetigi,
  okut } from './kasa_ortak.mjs';

let klasor;
let ortam;
let sunucu;
let adres;
let tarayici;

function kur() {
  kasaKur(ortam, 'Kaya Market');
}

// A browser context of its own, signed in once the shop is set up.
async function yeniSayfa(ilkBetik, giris = true) {
  const baglam = await tarayici.newContext({ viewport: { width: 1366, height: 768 }, locale: 'tr-TR' });
  if (giris) await kasaGiris(baglam, adres);
  if (ilkBetik) await baglam.addInitScript(ilkBetik);
  const sayfa = await baglam.newPage();
  sayfa.setDefaultTimeout(SURE);
  const hatalar = [];
  sayfa.on('pageerror', (e) => hatalar.push(e.message));
  return { baglam, sayfa, hatalar };
}

before(async () => {
  ({ klasor, ortam } = kasaOrtami('tulvik-sayfa-'));
  ({ sunucu, adres } = await kasaSunucusu(ortam));
  tarayici = await kasaTarayicisi();
});

after(async () => {
  if (tarayici) await tarayici.close();
  if (sunucu) sunucu.kill('SIGKILL');
  if (klasor) rmSync(klasor, { recursive: true, force: true });
});

test('before set-up the page says so; after it the till shows the company', async () => {
  const { baglam, sayfa } = await yeniSayfa(null, false);
  const yanit = await sayfa.goto(adres + '/');
  assert.equal(yanit.status(), 503);
  await sayfa.getByText('Firma kurulumu henüz yapılmamış').waitFor();
  await sayfa.screenshot({ path: join(cikti, 'app-kurulmamis.png') });

  kur();
  await kasaGiris(baglam, adres);
  await sayfa.reload();
  assert.equal(await sayfa.textContent('#firma-adi'), 'Kaya Market');
  assert.equal(await sayfa.locator('.urun-kart').count() >= 5, true);
  await baglam.close();
});

test('a sale with counted and weighed goods is totalled in lira and recorded', async () => {
  const { baglam, sayfa, hatalar } = await yeniSayfa();
  await sayfa.goto(adres + '/');
  // In a plain browser there is no bridge: the scale panel says so and weights are typed.
  await sayfa.getByText('yalnızca Vorlek masaüstü uygulamasında').waitFor();
  assert.equal(await sayfa.isDisabled('#terazi-baglan'), true);

  const kart = (ad) => sayfa.locator('.urun-kart', { has: sayfa.locator('.ad', { hasText: ad }) }).first();
  await kart('Ekmek').click();
  await kart('Ekmek').click();
  await kart('Süt 1 L').click();
  await kart('Domates').click();
  await sayfa.fill('#tarti-miktar', '1,25');
  await sayfa.getByText('Tutar: 37,38 ₺').waitFor(); // 1,25 kg x 29,90 = 37,375, rounded up
  await sayfa.press('#tarti-miktar', 'Enter');

  assert.equal(await sayfa.locator('.kalem').count(), 3);
  assert.match(await sayfa.textContent('.kalem:nth-child(3)'), /1,250 kg.*37,38 ₺/);
  assert.equal(await sayfa.textContent('#genel-toplam'), '91,88 ₺');
  // Cash as cashiers type it; less than the total cannot complete the sale.
  const alinanlar = [
    ['50', '0,00 ₺', true],
    ['1.000', '908,12 ₺', false],
    ['1.000,50', '908,62 ₺', false],
    ['100,5', '8,62 ₺', false],
    ['12a', '0,00 ₺', true],
    ['100', '8,12 ₺', false],
  ];
  for (const [metin, ustu, kapali] of alinanlar) {
    await sayfa.fill('#alinan', metin);
    assert.equal(await sayfa.textContent('#para-ustu'), ustu, metin);
    assert.equal(await sayfa.isDisabled('#tamamla'), kapali, metin);
  }
  await sayfa.screenshot({ path: join(cikti, 'app-kasa.png') });

  await sayfa.keyboard.press('F9');
  await sayfa.locator('#fis[open]').waitFor();
  assert.match(await sayfa.textContent('#fis-no'), /^\d{8}-\d{4}$/);
  assert.equal(await sayfa.textContent('#fis-ustu'), '8,12 ₺');
  await sayfa.screenshot({ path: join(cikti, 'app-fis.png') });
  await sayfa.click('#fis-tamam');
  assert.equal(await sayfa.locator('.kalem').count(), 0);
  assert.equal(await sayfa.textContent('#ozet-toplam'), '91,88 ₺');

  const ozet = await kasaJson(baglam, adres, '/api/ozet');
  assert.deepEqual([ozet.satis_sayisi, ozet.toplam_kurus], [1, 9188]);
  assert.deepEqual(hatalar, []);
  await baglam.close();
});

test('the till\'s clock shows the time of its receipts, whatever the zone of the computer', async () => {
  for (const bolge of ['UTC', 'America/New_York', 'Europe/Istanbul']) {
    const baglam = await tarayici.newContext({ viewport: { width: 1366, height: 768 }, locale: 'tr-TR', timezoneId: bolge });
    await kasaGiris(baglam, adres);
    const sayfa = await baglam.newPage();
    sayfa.setDefaultTimeout(SURE);
    await sayfa.clock.install({ time: new Date('2027-01-04T21:30:00Z') });
    await sayfa.clock.pauseAt(new Date('2027-01-04T21:30:10Z'));
    await sayfa.goto(adres + '/');
    await sayfa.locator('#saat', { hasText: '00:30' }).waitFor();
    await sayfa.clock.runFor('30:00');
    await sayfa.locator('#saat', { hasText: '01:00' }).waitFor();
    await baglam.close();
  }
});

test('the basket survives a reload of the page', async () => {
  const { baglam, sayfa } = await yeniSayfa();
  await sayfa.goto(adres + '/');
  await sayfa.locator('.urun-kart', { hasText: 'Simit' }).click();
  // A scanner's code typed with the focus on a product card lands in search and adds it.
  await okut(sayfa, '8690000000028');
  await sayfa.reload();
  assert.equal(await sayfa.locator('.kalem').count(), 1);
  assert.match(await sayfa.textContent('.kalem'), /Simit.*2.*30,00 ₺/);
  // Clearing a basket with goods is asked first.
  await sayfa.click('#sepet-temizle');
  await sayfa.locator('#onay[open]').waitFor();
  await sayfa.click('#onay-tamam');
  await sayfa.reload();
  assert.equal(await sayfa.locator('.kalem').count(), 0);
  await baglam.close();
});

test('a sale whose reply is lost on the way is recorded once, and a dead server keeps the basket', async () => {
  const { baglam, sayfa } = await yeniSayfa();
  await sayfa.goto(adres + '/');
  const onceki = (await kasaJson(baglam, adres, '/api/ozet')).satis_sayisi;
  let kesilen = 0;
  // The first attempt reaches the server, its reply never reaches the page.
  await sayfa.route('**/api/satis', async (yol) => {
    if (kesilen++ === 0) {
      await yol.fetch();
      await yol.abort('connectionreset');
    } else {
      await yol.continue();
    }
  });
  await sayfa.locator('.urun-kart', { hasText: 'Açma' }).click();
  await sayfa.click('.secim[data-odeme="kart"]');
  await sayfa.click('#tamamla');
  await sayfa.locator('#fis[open]').waitFor();
  await sayfa.click('#fis-tamam');
  const ozet = await kasaJson(baglam, adres, '/api/ozet');
  assert.equal(ozet.satis_sayisi, onceki + 1, 'one sale for one basket');
  assert.equal(kesilen, 2);

  await sayfa.unroute('**/api/satis');
  await sayfa.route('**/api/satis', (yol) => yol.abort('connectionrefused'));
  await sayfa.locator('.urun-kart', { hasText: 'Ayran' }).click();
  await sayfa.click('#tamamla');
  await sayfa.locator('#bildirim.hata', { hasText: 'Sepet korunuyor' }).waitFor({ timeout: 30000 });
  assert.equal(await sayfa.locator('.kalem').count(), 1);
  assert.equal(await sayfa.isDisabled('#tamamla'), false);
  await sayfa.click('#sepet-temizle');
  await sayfa.click('#onay-tamam');
  await baglam.close();
});

// The page bridge as the launcher installs it: its descriptor and the bridge script, over a
// stand-in for the web view's message channel that answers as the launcher would, with one
// USB scale. The test hands the page the scale's bytes as "seri.veri" events.
const sahteKanal = () => {
  window.__gonderilen = [];
  const yanitlar = {
    // The test unplugs the scale for the next page with the session flag "teraziYok".
    'seri.liste': () => (sessionStorage.getItem('teraziYok') ? []
      : [{ ad: 'USB-TERAZI-1', aciklama: 'USB terazi — Tartı A.Ş.' }]),
    'seri.ac': () => 7,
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
  window.__teraziGonder = (metin) => {
    const b64 = btoa(String.fromCharCode(...new TextEncoder().encode(metin)));
    window.__vorlekAl({ olay: 'seri.veri', k: 7, b64 });
  };
};

test('the weighing panel reads a scale through the page bridge and fills weighed goods', async () => {
  const { baglam, sayfa, hatalar } = await yeniSayfa(sahteKanal);
  await baglam.addInitScript({ content: kopruBetigi() });
  await sayfa.goto(adres + '/');
  await sayfa.getByText('Teraziye bağlan” düğmesine basın').waitFor();
  // With no port chosen yet the till asks for one in its settings and opens nothing.
  await sayfa.click('#terazi-baglan');
  await sayfa.locator('#ayarlar[open]').getByText('Önce terazinin bağlı olduğu portu seçin').waitFor();
  await sayfa.click('#ayar-terazi-sec');
  await sayfa.locator('#ayar-terazi-port', { hasText: 'USB-TERAZI-1' }).waitFor();
  await sayfa.click('#ayar-kaydet');
  await sayfa.locator('#ayarlar:not([open])').waitFor({ state: 'attached' });
  assert.deepEqual(await sayfa.evaluate(() => window.__gonderilen.filter((m) => m.t === 'seri.ac')), []);
  await sayfa.click('#terazi-baglan');
  await sayfa.getByText('teraziden ağırlık bekleniyor').waitFor();
  const ac = await sayfa.evaluate(() => window.__gonderilen.filter((m) => m.t === 'seri.ac'));
  assert.deepEqual(ac.map((m) => [m.port, m.baud]), [['USB-TERAZI-1', 9600]]);
  assert.equal(await sayfa.textContent('#terazi-port'), 'Port: USB-TERAZI-1');
  assert.equal(await sayfa.isVisible('#terazi-port'), true);
  // An open port is not yet a scale: "Bağlı" waits for its first reading.
  assert.notEqual(await sayfa.textContent('#terazi-rozet'), 'Bağlı');

  // Lines arrive cut anywhere, as a serial line delivers them.
  await sayfa.evaluate(() => window.__teraziGonder('US,GS,+    0.48'));
  await sayfa.evaluate(() => window.__teraziGonder('0kg\r\nST,GS,+  '));
  await sayfa.getByText('Tartılıyor').waitFor();
  assert.equal(await sayfa.textContent('#terazi-deger'), '0,480');
  await sayfa.evaluate(() => window.__teraziGonder('  0.500kg\r\n'));
  await sayfa.getByText('Ağırlık sabit').waitFor();
  assert.equal(await sayfa.textContent('#terazi-deger'), '0,500');
  assert.equal(await sayfa.textContent('#terazi-rozet'), 'Bağlı');
  await sayfa.screenshot({ path: join(cikti, 'app-terazi.png') });

  await sayfa.locator('.urun-kart', { hasText: 'Beyaz peynir' }).click();
  assert.equal(await sayfa.inputValue('#tarti-miktar'), '0,500');
  await sayfa.press('#tarti-miktar', 'Enter');
  assert.match(await sayfa.textContent('.kalem'), /Beyaz peynir.*0,500 kg.*124,50 ₺/);

  const durumlar = [
    ['OL\r\n', 'AŞIRI', 'taşıma sınırı'],
    ['ERR\r\n', 'HATA', 'hata bildiriyor'],
    ['1250 g\r\n', '1,250', 'Ağırlık sabit'],
  ];
  for (const [satir, deger, durum] of durumlar) {
    await sayfa.evaluate((s) => window.__teraziGonder(s), satir);
    await sayfa.locator('#terazi-durum', { hasText: durum }).waitFor();
    assert.equal(await sayfa.textContent('#terazi-deger'), deger, satir.trim());
  }

  await sayfa.evaluate(() => window.__vorlekAl({ olay: 'seri.kopma', k: 7 }));
  await sayfa.getByText('Terazi bağlantısı koptu').waitFor();
  assert.equal(await sayfa.isVisible('#terazi-port'), false);
  assert.equal(await sayfa.textContent('#terazi-baglan'), 'Teraziye bağlan');
  assert.equal(await sayfa.isDisabled('#terazi-baglan'), false);

  // When the till opens again it connects the chosen port by itself, asking nothing.
  await sayfa.reload();
  await sayfa.getByText('teraziden ağırlık bekleniyor').waitFor();
  assert.equal(await sayfa.textContent('#terazi-baglan'), 'Bağlantıyı kes');
  const acilan = () => sayfa.evaluate(() => window.__gonderilen.filter((m) => m.t === 'seri.ac').length);
  assert.equal(await acilan(), 1);
  assert.equal(await sayfa.locator('dialog[open]').count(), 0);
  await sayfa.evaluate(() => window.__teraziGonder('ST,GS,+    0.750kg\r\n'));
  await sayfa.getByText('Ağırlık sabit').waitFor();
  // A scale that is not there at start is said on the panel, as on "Teraziye bağlan", and
  // opens nothing.
  await sayfa.evaluate(() => sessionStorage.setItem('teraziYok', '1'));
  await sayfa.reload();
  await sayfa.locator('#terazi-durum', { hasText: '“USB-TERAZI-1” portu bulunamadı' }).waitFor();
  assert.deepEqual([await acilan(), await sayfa.textContent('#terazi-rozet')], [0, 'Bağlı değil']);
  assert.equal(await sayfa.locator('dialog[open]').count(), 0);
  assert.equal(await sayfa.isDisabled('#terazi-baglan'), false);
  await sayfa.screenshot({ path: join(cikti, 'app-terazi-yok.png') });
  await sayfa.evaluate(() => sessionStorage.removeItem('teraziYok'));
  await sayfa.click('#terazi-baglan');
  await sayfa.getByText('teraziden ağırlık bekleniyor').waitFor();
  assert.equal(await acilan(), 1);
  await sayfa.click('#terazi-baglan');
  await sayfa.getByText('Terazi bağlantısı kesildi').waitFor();
  const kapat = await sayfa.evaluate(() => window.__gonderilen.filter((m) => m.t === 'seri.kapat'));
  assert.deepEqual(kapat.map((m) => m.k), [7]);
  assert.deepEqual(hatalar, []);
  await baglam.close();
});
