// What the till's page tests share: a data folder of the sample application of its own, its
// set-up through the application's command line, its PHP server on a loopback port the system
// chooses, and Debian's chromium.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const kaynak =
  process.env.VORLEK_KAYNAK || resolve(fileURLToPath(new URL('../..', import.meta.url)));
export const app = join(kaynak, 'app');
export const cikti = process.env.VORLEK_TEST_CIKTI || join(kaynak, 'build', 'test-ciktilari');
export const SURE = 15000;

// A fresh data folder for TULVIK's sample application; returns it and the environment that
// points the application at it.
export function kasaOrtami(onEk) {
  const klasor = mkdtempSync(join(tmpdir(), onEk));
  const ortam = {
    ...process.env,
    TULVIK_CONFIG: join(klasor, 'config.php'),
    TULVIK_DEPO: join(klasor, 'depo'),
    TULVIK_URUN: 'tulvik',
    TULVIK_DONANIM: 'LNX-TEST',
    TULVIK_MASAUSTU_SURUM: '3.2.0',
  };
  mkdirSync(cikti, { recursive: true });
  return { klasor, ortam };
}

// Runs php with `betik` (its arguments) in the application folder; returns its output.
export function php(ortam, betik, girdi) {
  const r = spawnSync('php', betik, { cwd: app, env: ortam, input: girdi, encoding: 'utf8', timeout: 30000 });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout;
}

// The administrator that kasaKur creates, who signs in at the till.
export const KASIYER = { ad: 'Mehmet Kaya', eposta: 'mehmet@kayamarket.com.tr', parola: 'Kasa-Parola-2026' };

// Sets the shop up as the setup screen would, with firm name `firma`: the application's own
// command line with the request the setup screen sends.
export function kasaKur(ortam, firma) {
  const yanit = JSON.parse(php(ortam, [join(app, 'cli', 'masaustu.php'), 'kur'], JSON.stringify({
    ad: KASIYER.ad, eposta: KASIYER.eposta, firma,
    kip: 'masaustu', parola: KASIYER.parola, telefon: '', urun: 'tulvik',
  })).trim().split('\n').at(-1));
  assert.equal(yanit.ok, true, yanit.mesaj);
}

// Signs the cashier in for every page of the browser context `baglam` (its requests share the
// context's cookies); returns the reply.
export async function kasaGiris(baglam, adres, kimlik = KASIYER) {
  const y = await baglam.request.post(adres + '/api/giris', {
    headers: { 'Content-Type': 'application/json' },
    data: JSON.stringify({ eposta: kimlik.eposta, parola: kimlik.parola }),
  });
  const veri = await y.json();
  assert.equal(veri.ok, true, veri.mesaj);
  return veri;
}

// A till call made with the signed-in context's cookies; returns the reply's JSON.
export async function kasaJson(baglam, adres, yol) {
  return (await baglam.request.get(adres + yol)).json();
}

// Starts the application's PHP server; resolves to { sunucu, adres } once it listens.
export function kasaSunucusu(ortam) {
  return new Promise((tamam, hata) => {
    const sunucu = spawn('php', ['-d', 'display_errors=0', '-S', '127.0.0.1:0', 'tulvik-router.php'],
      { cwd: app, env: ortam, stdio: ['ignore', 'pipe', 'pipe'] });
    let metin = '';
    let bulundu = false;
    const sure = setTimeout(() => hata(new Error('sunucu açılmadı: ' + metin)), SURE);
    const oku = (parca) => {
      metin += parca;
      const m = metin.match(/http:\/\/127\.0\.0\.1:(\d+)/);
      if (m && !bulundu) {
        bulundu = true;
        clearTimeout(sure);
        tamam({ sunucu, adres: `http://127.0.0.1:${m[1]}` });
      }
    };
    sunucu.stdout.setEncoding('utf8').on('data', oku);
    sunucu.stderr.setEncoding('utf8').on('data', oku);
    sunucu.on('error', hata);
  });
}

// Presses the keys of `metin` (digits and letters) and then Enter through the browser's own
// input, each key stamped `araMs` after the one before it. The page reads a key's time from its
// stamp, the moment it was pressed, whatever the moment it is delivered: a loaded machine that
// delivers late changes nothing, and `gecikmeMs` between deliveries shows it.
const oturumlar = new WeakMap();
export async function tuslar(sayfa, metin, { araMs, gecikmeMs = 0, enter = true }) {
  if (!oturumlar.has(sayfa)) oturumlar.set(sayfa, await sayfa.context().newCDPSession(sayfa));
  const cdp = oturumlar.get(sayfa);
  const bas = Date.now() / 1000;
  const tusBas = async (i, tus) => {
    const an = bas + (i * araMs) / 1000;
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...tus, timestamp: an });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: tus.key, code: tus.code,
      windowsVirtualKeyCode: tus.windowsVirtualKeyCode, timestamp: an + 0.0005 });
    if (gecikmeMs) await new Promise((r) => setTimeout(r, gecikmeMs));
  };
  for (const [i, h] of [...metin].entries()) {
    assert.match(h, /^[0-9A-Za-z]$/, 'only digits and letters are pressed this way');
    const rakam = /\d/.test(h);
    await tusBas(i, { key: h, text: h, unmodifiedText: h, code: rakam ? 'Digit' + h : 'Key' + h.toUpperCase(),
      windowsVirtualKeyCode: h.toUpperCase().charCodeAt(0) });
  }
  if (enter) await tusBas(metin.length, { key: 'Enter', code: 'Enter', text: '\r', unmodifiedText: '\r', windowsVirtualKeyCode: 13 });
}

// A barcode scanner: the whole code a few milliseconds a key, then Enter.
export const okut = (sayfa, kod) => tuslar(sayfa, kod, { araMs: 4 });

// The page bridge as the launcher installs it in the till's pages: its descriptor of TULVIK
// and the bridge script.
export function kopruBetigi() {
  const tanim = { ad: 'TULVIK Masaüstü', baslangic: '', kip: 'yerel', kod: 'tulvik', kok: '', surum: '3.2.0' };
  return 'window.__vorlekUrun=' + JSON.stringify(tanim) + ';\n' +
    ['kopru.js', 'kopru_seri.js', 'kopru_seri_port.js', 'kopru_ayar.js']
      .map((ad) => readFileSync(join(kaynak, 'masaustu', 'kopru', ad), 'utf8')).join('');
}

export function kasaTarayicisi() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update'],
  });
}
