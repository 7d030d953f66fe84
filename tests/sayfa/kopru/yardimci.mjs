// Helpers of the bridge's page tests: the bridge script as the program generates it, a
// loopback page server, chromium, and a stand-in for the web view's message channel.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {after, before} from 'node:test';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

const burasi = path.dirname(fileURLToPath(import.meta.url));
export const KAYNAK = process.env.VORLEK_KAYNAK || path.resolve(burasi, '../../..');
export const DERLEME = process.env.VORLEK_DERLEME || path.join(KAYNAK, 'build/linux');
export const CIKTI = process.env.VORLEK_TEST_CIKTI || path.join(KAYNAK, 'build/test-ciktilari');

// Returns the bridge script that the launcher of `urun` generates, with `bulutAdres` as
// VORLEK_BULUT_ADRES (removed when not given); with `baslangic`, as the window opened at that
// address runs it, inside its site check.
export function kopruBetigi(urun = 'orbeno', bulutAdres, baslangic) {
  const ortam = {...process.env};
  delete ortam.VORLEK_BULUT_ADRES;
  if (bulutAdres !== undefined) ortam.VORLEK_BULUT_ADRES = bulutAdres;
  const program = path.join(DERLEME, 'tests/kopru', 'kopru_betigi_' + urun);
  return execFileSync(program, baslangic === undefined ? [] : [baslangic],
                      {env: ortam, encoding: 'utf8'});
}

const VARSAYILAN_SAYFA = '<!doctype html><html lang="tr"><head><meta charset="utf-8">' +
    '<title>Satış</title></head><body style="margin:0;font:16px sans-serif">' +
    '<main style="padding:40px"><h1>Satış ekranı</h1><p id="metin">Ürün okutun.</p></main>' +
    '</body></html>';

// Starts a page server on 127.0.0.1. `sayfalar` maps a path to its HTML; every other path
// gets a plain page. `istekler` records the paths asked for.
export async function sunucuBaslat(sayfalar = {}) {
  const istekler = [];
  const sunucu = http.createServer((istek, yanit) => {
    const yol = new URL(istek.url, 'http://127.0.0.1').pathname;
    istekler.push(yol);
    yanit.writeHead(200, {'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store'});
    yanit.end(sayfalar[yol] || VARSAYILAN_SAYFA);
  });
  await new Promise((coz) => sunucu.listen(0, '127.0.0.1', coz));
  const port = sunucu.address().port;
  return {
    port,
    adres: `http://127.0.0.1:${port}`,
    istekler,
    sayfalar,
    kapat: () => new Promise((coz) => {
      sunucu.closeAllConnections();
      sunucu.close(coz);
    }),
  };
}

export async function tarayiciBaslat() {
  return chromium.launch({
    executablePath: process.env.VORLEK_CHROMIUM || '/usr/bin/chromium',
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--no-first-run'],
  });
}

// The web view's message channel as the page sees it: records every posted object and
// answers numbered calls from `otomatik` (type -> reply value; {$hata: text} answers an
// error, {$sira: [...]} hands out the values in turn). Types not in it get no answer.
function sahteWebView(otomatik) {
  window.__gonderilen = [];
  window.__otomatik = otomatik || {};
  window.__yanitla = function (m) {
    if (!Object.prototype.hasOwnProperty.call(window.__otomatik, m.t)) return null;
    const v = window.__otomatik[m.t];
    if (v && v.$hata !== undefined) return {n: m.n, ok: false, hata: v.$hata};
    if (v && Array.isArray(v.$sira)) return {n: m.n, ok: true, veri: v.$sira.shift()};
    return {n: m.n, ok: true, veri: v};
  };
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(m) {
      const kopya = JSON.parse(JSON.stringify(m));
      window.__gonderilen.push(kopya);
      if (typeof kopya.n !== 'number') return;
      const y = window.__yanitla(kopya);
      if (y) queueMicrotask(() => window.__vorlekAl(y));
    },
  };
}

// Opens a page of `sunucu` at `yol` in a fresh context with the stand-in channel and the
// bridge script installed for every document. `saat` installs Playwright's fake clock;
// `oncesi` is a function run in every document before the bridge script.
export async function sayfaAc(tarayici, sunucu, yol = '/', secenek = {}) {
  const baglam = await tarayici.newContext({viewport: secenek.boyut || {width: 1200, height: 760}});
  const sayfa = await baglam.newPage();
  sayfa.hatalar = [];
  sayfa.on('pageerror', (h) => sayfa.hatalar.push(String(h)));
  if (secenek.saat) {
    // Time stands still until the test moves it.
    await sayfa.clock.install({time: new Date('2026-12-31T09:00:00Z')});
    await sayfa.clock.pauseAt(new Date('2026-12-31T09:00:01Z'));
  }
  if (secenek.webkit) {
    await sayfa.addInitScript(() => {
      window.__webkitGiden = [];
      window.webkit = {
        messageHandlers: {vorlek: {postMessage: (s) => window.__webkitGiden.push(s)}},
      };
    });
  } else {
    await sayfa.addInitScript(sahteWebView, secenek.otomatik || {});
  }
  if (secenek.oncesi) await sayfa.addInitScript(secenek.oncesi);
  const betik = secenek.betik || kopruBetigi(secenek.urun, secenek.bulutAdres);
  await sayfa.addInitScript({content: betik});
  sayfa.kopruBetigi = betik;
  if (yol !== null) await sayfa.goto(sunucu.adres + yol);
  return sayfa;
}

// Starts chromium and a page server for the whole test file (node:test's before and after)
// and returns the opener of pages on them, taking `yol` and `secenek` as sayfaAc does.
export function sayfaAcici(sayfalar) {
  let tarayici;
  let sunucu;
  before(async () => {
    tarayici = await tarayiciBaslat();
    sunucu = await sunucuBaslat(sayfalar);
  });
  after(async () => {
    await tarayici?.close();
    await sunucu?.kapat();
  });
  return (yol, secenek) => sayfaAc(tarayici, sunucu, yol, secenek);
}

// Polls `islev` in the page (every 25 ms, at most `sure` ms) until it returns a truthy value.
export async function bekle(sayfa, islev, arg, sure = 5000) {
  const son = Date.now() + sure;
  for (;;) {
    let v;
    try {
      v = await sayfa.evaluate(islev, arg);
    } catch (h) {
      // The page may be between two documents; ask again.
      if (!/context was destroyed|navigat/i.test(String(h))) throw h;
    }
    if (v) return v;
    if (Date.now() > son) throw new Error('beklenen durum gelmedi: ' + islev.toString());
    await new Promise((coz) => setTimeout(coz, 25));
  }
}

// Returns what the page has posted so far (optionally only one type).
export async function gonderilenler(sayfa, t) {
  const hepsi = await sayfa.evaluate(() => window.__gonderilen);
  return t === undefined ? hepsi : hepsi.filter((m) => m.t === t);
}

// Waits for the first posted message of type `t` after the first `atla` of that type.
export async function mesajBekle(sayfa, t, atla = 0) {
  return bekle(sayfa, ([t, atla]) => window.__gonderilen.filter((m) => m.t === t)[atla],
               [t, atla]);
}

// Hands the page one reply or event, as the launcher does.
export async function al(sayfa, m) {
  await sayfa.evaluate((m) => window.__vorlekAl(m), m);
}

// Starts `islev` in the page and keeps its outcome under window.__sonuc[ad]:
// {deger} or {hata: {ad, mesaj}}.
export async function baslat(sayfa, ad, islev, arg) {
  await sayfa.evaluate(([ad, govde, arg]) => {
    window.__sonuc = window.__sonuc || {};
    const f = new Function('arg', 'return (' + govde + ')(arg)');
    Promise.resolve().then(() => f(arg)).then(
        (deger) => { window.__sonuc[ad] = {deger}; },
        (h) => { window.__sonuc[ad] = {hata: {ad: h && h.name, mesaj: h && h.message}}; });
  }, [ad, islev.toString(), arg]);
}

// Waits for the outcome that `baslat` keeps under `ad`.
export async function sonuc(sayfa, ad) {
  return bekle(sayfa, (ad) => window.__sonuc && window.__sonuc[ad], ad);
}

// Returns true when `ad` has no outcome yet.
export async function sonucYok(sayfa, ad) {
  return sayfa.evaluate((ad) => !(window.__sonuc && window.__sonuc[ad]), ad);
}

export function ciktiYolu(ad) {
  fs.mkdirSync(CIKTI, {recursive: true});
  return path.join(CIKTI, ad);
}
