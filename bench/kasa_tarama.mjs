// Key-to-basket time of the sample till in Debian's chromium: a 13-digit barcode typed as a
// scanner types it (keys a few milliseconds apart, then Enter) with 200 products on sale, and
// the time from a key in the cash field to the change shown. Run by hand on a quiet machine:
//   node bench/kasa_tarama.mjs        (needs tests/sayfa/node_modules: cd tests/sayfa && npm ci)
// Goal: the median scan reaches the painted basket within 50 ms of its Enter.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const kaynak = resolve(fileURLToPath(new URL('..', import.meta.url)));
const { chromium } = createRequire(join(kaynak, 'tests', 'sayfa', 'package.json'))('playwright-core');
const app = join(kaynak, 'app');
const TUR = 40;
const HEDEF_MS = 50;

const klasor = mkdtempSync(join(tmpdir(), 'tulvik-bench-'));
const ortam = { ...process.env, TULVIK_CONFIG: join(klasor, 'config.php'), TULVIK_DEPO: join(klasor, 'depo'),
  TULVIK_URUN: 'tulvik', TULVIK_DONANIM: 'LNX-BENCH', TULVIK_MASAUSTU_SURUM: '3.2.0' };
spawnSync('php', [join(app, 'cli', 'masaustu.php'), 'kur'], { cwd: app, env: ortam, encoding: 'utf8',
  input: JSON.stringify({ ad: 'Ölçüm', eposta: 'olcum@example.com', firma: 'Ölçüm Market', kip: 'masaustu',
    parola: 'Olcum-Parola-2026', telefon: '', urun: 'tulvik' }) });
// Fill the catalogue up to 200 products with barcodes 2100000000001...
spawnSync('php', ['-r', `$v = new PDO('sqlite:' . getenv('TULVIK_DEPO') . '/tulvik.sqlite');
  $n = (int) $v->query('SELECT COUNT(*) FROM urun')->fetchColumn();
  $e = $v->prepare("INSERT INTO urun (ad, kategori, birim, fiyat_kurus, kdv, barkod) VALUES (?, 'Ölçüm', 'adet', ?, 10, ?)");
  for ($i = $n; $i < 200; $i++) { $e->execute(['Ürün ' . $i, 100 + $i, sprintf('21%011d', $i)]); }`],
{ cwd: app, env: ortam });

const sunucu = spawn('php', ['-S', '127.0.0.1:0', 'tulvik-router.php'], { cwd: app, env: ortam, stdio: ['ignore', 'pipe', 'pipe'] });
const adres = await new Promise((tamam, hata) => {
  let metin = '';
  const sure = setTimeout(() => hata(new Error('sunucu açılmadı')), 15000);
  const oku = (p) => {
    metin += p;
    const m = metin.match(/http:\/\/127\.0\.0\.1:(\d+)/);
    if (m) { clearTimeout(sure); tamam(`http://127.0.0.1:${m[1]}`); }
  };
  sunucu.stdout.on('data', oku);
  sunucu.stderr.on('data', oku);
});

const ortanca = (d) => { const s = [...d].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const tarayici = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--disable-gpu'] });
try {
  const sayfa = await tarayici.newPage({ viewport: { width: 1366, height: 768 } });
  // The till opens after the cashier's sign-in; the page's context keeps the session cookie.
  await sayfa.context().request.post(adres + '/api/giris', { headers: { 'Content-Type': 'application/json' },
    data: JSON.stringify({ eposta: 'olcum@example.com', parola: 'Olcum-Parola-2026' }) });
  await sayfa.goto(adres + '/');
  const urunSayisi = await sayfa.locator('.urun-kart').count();
  // Times from a key's event to the next painted frame after the page changed.
  await sayfa.evaluate(() => {
    window.__olcum = [];
    let basla = 0;
    window.addEventListener('keydown', (o) => { if (o.key === 'Enter' || o.target.id === 'alinan') basla = o.timeStamp; }, true);
    const bitir = () => requestAnimationFrame(() => setTimeout(() => {
      if (basla) window.__olcum.push(performance.now() - basla);
      basla = 0;
    }, 0));
    new MutationObserver(bitir).observe(document.getElementById('sepet-liste'), { childList: true });
    new MutationObserver(bitir).observe(document.getElementById('para-ustu'), { childList: true, characterData: true, subtree: true });
  });
  const tarama = [];
  for (let i = 0; i < TUR; i++) {
    await sayfa.evaluate(() => { window.__olcum = []; });
    await sayfa.keyboard.type(`21${String(50 + (i % 150)).padStart(11, '0')}`);
    await sayfa.keyboard.press('Enter');
    await sayfa.waitForFunction(() => window.__olcum.length > 0);
    tarama.push(await sayfa.evaluate(() => window.__olcum[0]));
  }
  await sayfa.click('#alinan');
  const tus = [];
  for (let i = 0; i < TUR; i++) {
    await sayfa.evaluate(() => { window.__olcum = []; });
    await sayfa.keyboard.press(i % 5 === 4 ? 'Backspace' : '5');
    await sayfa.waitForFunction(() => window.__olcum.length > 0, null, { timeout: 2000 }).catch(() => {});
    const o = await sayfa.evaluate(() => window.__olcum[0]);
    if (o !== undefined) tus.push(o);
  }
  const m = ortanca(tarama);
  console.log(`ürün: ${urunSayisi}, tarama: ${TUR} tur`);
  console.log(`tarama → sepet: ortanca ${m.toFixed(1)} ms, en kötü ${Math.max(...tarama).toFixed(1)} ms (hedef < ${HEDEF_MS} ms)`);
  if (tus.length) console.log(`Alınan tuşu → ekran: ortanca ${ortanca(tus).toFixed(1)} ms, en kötü ${Math.max(...tus).toFixed(1)} ms`);
  process.exitCode = m < HEDEF_MS ? 0 : 1;
} finally {
  await tarayici.close();
  sunucu.kill('SIGKILL');
  rmSync(klasor, { recursive: true, force: true });
}
