// The till's cashier sign-in and idle lock in Debian's chromium: the administrator made by the
// application's own command line signs in on the till's form, the till locks after the idle
// time of its settings and keeps everything on the page while locked, and the server refuses
// what a locked page sends.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { KASIYER, SURE, cikti, kasaGiris, kasaJson, kasaKur, kasaOrtami, kasaSunucusu, kasaTarayicisi, okut, php }
  from './kasa_ortak.mjs';

const EKMEK = '8690000000011';

let klasor;
let ortam;
let sunucu;
let adres;
let tarayici;

before(async () => {
  ({ klasor, ortam } = kasaOrtami('tulvik-giris-'));
  kasaKur(ortam, 'Kaya Market');
  ({ sunucu, adres } = await kasaSunucusu(ortam));
  tarayici = await kasaTarayicisi();
});

after(async () => {
  if (tarayici) await tarayici.close();
  if (sunucu) sunucu.kill('SIGKILL');
  if (klasor) rmSync(klasor, { recursive: true, force: true });
});

async function yeniBaglam(en = 1366, boy = 768) {
  const baglam = await tarayici.newContext({ viewport: { width: en, height: boy }, locale: 'tr-TR' });
  const sayfa = await baglam.newPage();
  sayfa.setDefaultTimeout(SURE);
  const hatalar = [];
  sayfa.on('pageerror', (e) => hatalar.push(e.message));
  return { baglam, sayfa, hatalar };
}

const kart = (sayfa, ad) => sayfa.locator('.urun-kart', { has: sayfa.locator('.ad', { hasText: ad }) }).first();
async function girisYaz(sayfa, eposta, parola) {
  await sayfa.fill('#giris-eposta', eposta);
  await sayfa.fill('#giris-parola', parola);
  await sayfa.click('#giris-gir');
}
// What a script typed into the page's console gets from the sale route (an empty basket: 422
// when the route answers at all).
const satisDurumu = (sayfa) => sayfa.evaluate(async () => (await fetch('/api/satis', {
  method: 'POST', headers: { 'Content-Type': 'application/json' },
  body: JSON.stringify({ odeme: 'kart', kalemler: [] }),
})).status);

test('the cashier signs in on the till form; a wrong e-mail or password gets one message; sign-out keeps the basket', async () => {
  const { baglam, sayfa, hatalar } = await yeniBaglam();
  const girisler = [];
  sayfa.on('request', (r) => { if (r.url().endsWith('/api/giris')) girisler.push(r.postDataJSON()); });
  await sayfa.goto(adres + '/');
  await sayfa.locator('#giris').waitFor();
  assert.equal(await sayfa.evaluate(() => document.activeElement.id), 'giris-eposta');
  assert.equal(await sayfa.locator('.urun-kart').count(), 0);
  assert.equal((await kasaJson(baglam, adres, '/api/urunler')).ok, false);
  for (const [en, boy] of [[1366, 768], [1024, 768]]) {
    await sayfa.setViewportSize({ width: en, height: boy });
    const kutu = await sayfa.locator('#giris').boundingBox();
    assert.ok(kutu.y >= 0 && kutu.y + kutu.height <= boy && kutu.x >= 0 && kutu.x + kutu.width <= en, `${en}x${boy}`);
    await sayfa.screenshot({ path: join(cikti, `app-giris-${en}x${boy}.png`) });
  }

  const yanlislar = [
    ['wrong password', KASIYER.eposta, 'Kasa-Parola-2025', 'E-posta ya da parola yanlış.'],
    ['unknown e-mail', 'ahmet@kayamarket.com.tr', KASIYER.parola, 'E-posta ya da parola yanlış.'],
    ['empty password', KASIYER.eposta, '', 'E-posta adresinizi ve parolanızı girin.'],
  ];
  for (const [ad, eposta, parola, mesaj] of yanlislar) {
    await girisYaz(sayfa, eposta, parola);
    await sayfa.locator('#giris-hata', { hasText: mesaj }).waitFor();
    assert.equal(await sayfa.inputValue('#giris-parola'), '', ad);
    assert.equal(await sayfa.locator('#giris').isVisible(), true, ad);
  }
  assert.equal(girisler.length, 2);
  // A scan typed into the password field is not sent as a password.
  await sayfa.fill('#giris-parola', 'Kasa');
  await sayfa.focus('#giris-parola');
  await okut(sayfa, EKMEK);
  await sayfa.locator('#giris-hata', { hasText: 'okutulan barkod işlenmedi' }).waitFor();
  assert.equal(await sayfa.inputValue('#giris-parola'), 'Kasa');
  assert.equal(girisler.length, 2);

  await girisYaz(sayfa, KASIYER.eposta, KASIYER.parola);
  await sayfa.locator('#firma-adi', { hasText: 'Kaya Market' }).waitFor();
  assert.equal(await sayfa.textContent('#kasiyer-adi'), KASIYER.ad);
  await kart(sayfa, 'Simit').click();
  assert.equal((await kasaJson(baglam, adres, '/api/ozet')).ok, true);

  // Signing out asks nothing (the basket stays on this computer) and closes the session.
  const sorular = [];
  sayfa.on('dialog', (d) => { sorular.push(d.type()); d.dismiss(); });
  await sayfa.click('#cikis');
  await sayfa.locator('#giris').waitFor();
  assert.deepEqual(sorular, []);
  assert.equal(await sayfa.inputValue('#giris-eposta'), '');
  assert.equal((await kasaJson(baglam, adres, '/api/ozet')).ok, false);
  await girisYaz(sayfa, KASIYER.eposta, KASIYER.parola);
  await sayfa.locator('.kalem', { hasText: 'Simit' }).waitFor();
  await sayfa.click('#sepet-temizle');
  await sayfa.click('#onay-tamam');
  assert.deepEqual(hatalar, []);
  await baglam.close();
});

test('the idle lock keeps the basket, the open dialog and the amount received, sells no scan and holds on the server', async () => {
  const { baglam, sayfa, hatalar } = await yeniBaglam();
  await kasaGiris(baglam, adres);
  await sayfa.clock.install();
  await sayfa.goto(adres + '/');
  // The idle time is chosen in the settings, like the other till settings.
  await sayfa.click('#ayar-ac');
  assert.equal(await sayfa.inputValue('#ayar-kilit'), '0');
  await sayfa.selectOption('#ayar-kilit', '5');
  await sayfa.click('#ayar-kaydet');
  await sayfa.locator('#ayarlar:not([open])').waitFor({ state: 'attached' });
  assert.equal((await kasaJson(baglam, adres, '/api/ayarlar')).ayarlar.kilit_suresi, '5');

  await kart(sayfa, 'Zeytin').click();
  await sayfa.fill('#tarti-miktar', '0,25');
  await sayfa.press('#tarti-miktar', 'Enter');
  await kart(sayfa, 'Ekmek').click();
  await sayfa.fill('#alinan', '100');
  await kart(sayfa, 'Domates').click();
  await sayfa.locator('#tarti[open]').waitFor();
  await sayfa.keyboard.type('0,75', { delay: 110 });
  const sepet = await sayfa.textContent('#sepet-liste');

  // Four minutes without a key keep the till open; the fifth locks it.
  await sayfa.clock.runFor('04:00');
  assert.equal(await sayfa.locator('#kilit').isVisible(), false);
  await sayfa.clock.runFor('01:01');
  await sayfa.locator('#kilit[open]').waitFor();
  assert.equal(await sayfa.inputValue('#giris-eposta'), KASIYER.eposta);
  assert.equal(await sayfa.evaluate(() => document.activeElement.id), 'giris-parola');
  for (const [en, boy] of [[1366, 768], [1024, 768]]) {
    await sayfa.setViewportSize({ width: en, height: boy });
    const kutu = await sayfa.locator('#kilit').boundingBox();
    assert.ok(kutu.y >= 0 && kutu.y + kutu.height <= boy, `${en}x${boy}`);
    await sayfa.screenshot({ path: join(cikti, `app-kilit-${en}x${boy}.png`) });
  }
  await sayfa.setViewportSize({ width: 1366, height: 768 });
  // The server has locked the session too: the console gets nowhere.
  await sayfa.waitForFunction(async () => (await fetch('/api/ozet')).status === 401);
  assert.equal(await satisDurumu(sayfa), 401);

  // A scan, Esc and F9 while locked: nothing is sold, the lock stays.
  await okut(sayfa, EKMEK);
  await sayfa.locator('#giris-hata', { hasText: 'okutulan barkod satışa eklenmedi' }).waitFor();
  assert.equal(await sayfa.inputValue('#giris-parola'), '');
  await sayfa.keyboard.press('Escape');
  await sayfa.keyboard.press('F9');
  assert.equal(await sayfa.locator('#kilit').isVisible(), true);
  await sayfa.fill('#giris-parola', 'Kasa-Parola-2025');
  await sayfa.click('#giris-gir');
  await sayfa.locator('#giris-hata', { hasText: 'E-posta ya da parola yanlış.' }).waitFor();
  assert.equal(await satisDurumu(sayfa), 401);

  await sayfa.fill('#giris-parola', KASIYER.parola);
  await sayfa.click('#giris-gir');
  await sayfa.locator('#kilit:not([open])').waitFor({ state: 'attached' });
  // Everything is as it was: the weight dialog with its figure, the basket, the amount received.
  assert.equal(await sayfa.locator('#tarti').isVisible(), true);
  assert.equal(await sayfa.inputValue('#tarti-miktar'), '0,75');
  assert.equal(await sayfa.evaluate(() => document.activeElement.id), 'tarti-miktar');
  assert.equal(await sayfa.textContent('#sepet-liste'), sepet);
  assert.equal(await sayfa.inputValue('#alinan'), '100');
  await sayfa.keyboard.press('Enter');
  assert.equal(await sayfa.locator('.kalem').count(), 3);

  // A session locked elsewhere (another window of the till) locks this page at its next call;
  // the sale it was making waits in the basket and goes through after the password.
  const once = (await kasaJson(baglam, adres, '/api/ozet')).satis_sayisi;
  await baglam.request.post(adres + '/api/kilitle', { headers: { 'Content-Type': 'application/json' }, data: '{}' });
  await sayfa.keyboard.press('F9');
  await sayfa.locator('#kilit[open]').waitFor();
  await sayfa.fill('#giris-parola', KASIYER.parola);
  await sayfa.press('#giris-parola', 'Enter');
  await sayfa.locator('#kilit:not([open])').waitFor({ state: 'attached' });
  assert.equal(await sayfa.locator('.kalem').count(), 3);
  assert.equal(await sayfa.inputValue('#alinan'), '100');
  await sayfa.keyboard.press('F9');
  await sayfa.locator('#fis[open]').waitFor();
  assert.match(await sayfa.textContent('#fis-kalemler'), /Siyah zeytin.*Ekmek.*Domates/);
  const ozet = await kasaJson(baglam, adres, '/api/ozet');
  assert.equal(ozet.satis_sayisi, once + 1);
  await sayfa.click('#fis-tamam');

  // Work keeps it open: keys now and then over ten minutes never lock it.
  for (let i = 0; i < 5; i++) {
    await sayfa.clock.runFor('02:00');
    await sayfa.keyboard.press('F2');
  }
  assert.equal(await sayfa.locator('#kilit').isVisible(), false);
  assert.equal(await satisDurumu(sayfa), 422);
  assert.deepEqual(hatalar, []);
  await baglam.close();
});

test('after the fifth wrong password the sign-in form says how long to wait, and the right one waits too', async () => {
  const { baglam, sayfa, hatalar } = await yeniBaglam();
  await sayfa.clock.install();
  await sayfa.goto(adres + '/');
  // The page's time moves only when the test moves it.
  await sayfa.clock.pauseAt(await sayfa.evaluate(() => Date.now() + 1000));
  for (let i = 1; i <= 4; i++) {
    await girisYaz(sayfa, KASIYER.eposta, 'Yanlis-Parola-' + i);
    await sayfa.locator('#giris-hata', { hasText: 'E-posta ya da parola yanlış.' }).waitFor();
    await sayfa.locator('#giris-gir:not([disabled])').waitFor();
  }
  // The fifth starts the wait: the button waits with the server and the text counts down.
  await girisYaz(sayfa, KASIYER.eposta, 'Yanlis-Parola-5');
  await sayfa.locator('#giris-hata', { hasText: 'Çok fazla hatalı deneme; 30 saniye sonra yeniden deneyin' }).waitFor();
  assert.equal(await sayfa.isDisabled('#giris-gir'), true);
  await sayfa.screenshot({ path: join(cikti, 'app-giris-bekleme.png') });
  await sayfa.clock.runFor('00:10');
  await sayfa.locator('#giris-hata', { hasText: 'Çok fazla hatalı deneme; 20 saniye sonra yeniden deneyin' }).waitFor();
  await sayfa.clock.runFor('00:21');
  await sayfa.locator('#giris-gir:not([disabled])').waitFor();
  assert.equal(await sayfa.textContent('#giris-hata'), '');
  // The page's clock ran ahead of the server's: the server's wait still runs, for the right
  // password too.
  await girisYaz(sayfa, KASIYER.eposta, KASIYER.parola);
  await sayfa.locator('#giris-hata', { hasText: 'Çok fazla hatalı deneme' }).waitFor();
  assert.match(await sayfa.textContent('#giris-hata'), /^Çok fazla hatalı deneme; \d+ saniye sonra yeniden deneyin$/);
  assert.equal(await sayfa.locator('.urun-kart').count(), 0);
  // The wait ends as if its time had passed; the right password opens the till.
  php(ortam, ['-r', "(new PDO('sqlite:' . getenv('TULVIK_DEPO') . '/tulvik.sqlite'))->exec('UPDATE giris_deneme SET bitis = 0');"]);
  await sayfa.clock.runFor('00:31');
  await sayfa.locator('#giris-gir:not([disabled])').waitFor();
  await girisYaz(sayfa, KASIYER.eposta, KASIYER.parola);
  await sayfa.locator('#firma-adi', { hasText: 'Kaya Market' }).waitFor();
  assert.deepEqual(hatalar, []);
  await baglam.close();
});
