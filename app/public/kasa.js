// Till page: the product grid and search, completing a sale, the day's figures and the clock;
// it starts the basket (sepet.js), the scale (terazi.js), receipts (fisler.js), the settings
// (ayarlar.js), the cashier's keys and the scanner (kasiyer.js) and the lock (kilit.js).
import { ayarlar, ayarlariYukle, ayarlarKur } from './ayarlar.js';
import { tl, tlKurus } from './bicim.js';
import { $, bildir } from './ekran.js';
import { fisGoster, fislerKur, fisYazdir } from './fisler.js';
import { kasiyerTuslari } from './kasiyer.js';
import { istek, kilitKur } from './kilit.js';
import { odemeTuru, satisIstegi, satisSuruyorMu, satisSuruyorYap, sepetBosMu, sepetiBosalt, sepetKur, toplamlar,
  urunSec } from './sepet.js';
import { TARAMA_ARALIK_MS } from './tarama.js';
import { terazi, teraziHazirla, teraziKapat, teraziKendiligindenBaglan } from './terazi.js';

const veri = JSON.parse($('kasa-verisi').textContent);
const urunler = new Map(veri.urunler.map((u) => [u.id, u]));
ayarlar.kilit_suresi = String(veri.kilit_suresi || '0');

// ---- product grid -----------------------------------------------------------------------
const renkler = ['#e21e26', '#2563eb', '#16a34a', '#d97706', '#7c3aed', '#0891b2', '#db2777', '#4b5563'];
const kategoriRengi = new Map();
for (const u of urunler.values()) {
  if (!kategoriRengi.has(u.kategori)) {
    kategoriRengi.set(u.kategori, renkler[kategoriRengi.size % renkler.length]);
  }
}
let seciliKategori = '';

function kucuk(metin) {
  return metin.toLocaleLowerCase('tr-TR');
}

// "3*" (or "3 x") before a scan or a tap sells that many pieces.
const CARPAN = /^(\d{1,4})\s*[*xX×]\s*/;
function carpanAyir(metin) {
  const m = metin.match(CARPAN);
  if (!m || Number(m[1]) < 1) return { carpan: 1, metin };
  return { carpan: Number(m[1]), metin: metin.slice(m[0].length) };
}
function carpanCiz() {
  const { carpan } = carpanAyir($('arama').value.trim());
  $('carpan').hidden = carpan === 1;
  $('carpan').textContent = '× ' + carpan;
}

// The cards are made once; a search only shows and hides them, so the keys of a scan typed
// into search cost no rebuild of the grid.
const kartlar = new Map();
const izgaraBos = document.createElement('div');
izgaraBos.className = 'izgara-bos';
izgaraBos.textContent = 'Aramanıza uyan ürün yok.';

function izgaraKur() {
  const izgara = $('izgara');
  for (const u of urunler.values()) {
    const kart = document.createElement('button');
    kart.type = 'button';
    kart.className = 'urun-kart' + (u.birim === 'kg' ? ' tartili' : '');
    kart.dataset.id = u.id;
    kart.style.setProperty('--kart-renk', kategoriRengi.get(u.kategori));
    const ad = document.createElement('span');
    ad.className = 'ad';
    ad.textContent = u.ad;
    const kat = document.createElement('span');
    kat.className = 'kat';
    kat.textContent = u.kategori;
    ad.append(kat);
    const alt = document.createElement('span');
    alt.className = 'alt';
    const fiyat = document.createElement('span');
    fiyat.className = 'fiyat';
    fiyat.textContent = tl(u.fiyat_kurus) + ' ₺';
    const birim = document.createElement('span');
    birim.className = 'birim';
    birim.textContent = u.birim === 'kg' ? '/ kg' : 'adet';
    alt.append(fiyat, birim);
    kart.append(ad, alt);
    kartlar.set(u.id, { kart, ad: kucuk(u.ad) });
    izgara.append(kart);
  }
  izgaraBos.hidden = true;
  izgara.append(izgaraBos);
}

function izgaraCiz() {
  const arama = kucuk(carpanAyir($('arama').value.trim()).metin.trim());
  let adet = 0;
  for (const u of urunler.values()) {
    const k = kartlar.get(u.id);
    const gorunur = (!seciliKategori || u.kategori === seciliKategori) &&
      (!arama || k.ad.includes(arama) || u.barkod === arama);
    if (k.kart.hidden === gorunur) k.kart.hidden = !gorunur;
    if (gorunur) adet++;
  }
  izgaraBos.hidden = adet > 0;
}

$('izgara').addEventListener('click', (o) => {
  const kart = o.target.closest('.urun-kart');
  if (!kart) return;
  const { carpan } = carpanAyir($('arama').value.trim());
  urunSec(urunler.get(Number(kart.dataset.id)), carpan);
  if (carpan > 1) {
    $('arama').value = '';
    aramaDegisti();
  }
});
$('kategoriler').addEventListener('click', (o) => {
  const d = o.target.closest('.kategori');
  if (!d) return;
  seciliKategori = d.dataset.kategori;
  for (const k of document.querySelectorAll('.kategori')) k.classList.toggle('secili', k === d);
  izgaraCiz();
});

let aramaCerceve = 0;
let aramaZamani = 0;
function aramaDegisti() {
  cancelAnimationFrame(aramaCerceve);
  clearTimeout(aramaZamani);
  aramaCerceve = 0;
  aramaZamani = 0;
  carpanCiz();
  izgaraCiz();
}

const barkodlar = new Map();
for (const u of urunler.values()) if (u.barkod && !barkodlar.has(u.barkod)) barkodlar.set(u.barkod, u);

// Finds the product of a barcode or a name typed in search and sells it.
function aramaIsle(tumu) {
  const { carpan, metin: kalan } = carpanAyir(tumu.trim());
  const metin = kalan.trim();
  if (!metin) return;
  let bulunan = barkodlar.get(metin);
  if (!bulunan) {
    const aranan = kucuk(metin);
    for (const u of urunler.values()) {
      if (kucuk(u.ad).includes(aranan)) { bulunan = u; break; }
    }
  }
  if (bulunan) {
    urunSec(bulunan, carpan);
    $('arama').value = '';
    aramaDegisti();
  } else {
    $('arama').value = metin;
    aramaDegisti();
    bildir('“' + metin + '” ile eşleşen ürün yok.', true);
  }
}
$('arama').addEventListener('keydown', (o) => {
  if (o.key !== 'Enter') return;
  aramaIsle($('arama').value);
});

// ---- completing a sale --------------------------------------------------------------------
const bekle = (ms) => new Promise((r) => setTimeout(r, ms));

// Sends the sale, retrying a few times when the server does not answer (it is restarted
// by the launcher within seconds); the request key makes the retries safe.
async function satisGonder(govde) {
  let sonHata = null;
  for (let deneme = 0; deneme < 4; deneme++) {
    if (deneme > 0) await bekle(700 * deneme);
    let yanit;
    let cevap = null;
    // A server that stops answering must not freeze the till: give up on the attempt.
    const iptal = new AbortController();
    const sure = setTimeout(() => iptal.abort(), 20000);
    try {
      yanit = await istek('/api/satis', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(govde),
        signal: iptal.signal,
      });
      try { cevap = await yanit.json(); } catch (_) { /* not JSON */ }
    } catch (e) {
      sonHata = new Error('Sunucuya ulaşılamadı.');
      continue;
    } finally {
      clearTimeout(sure);
    }
    if (yanit.ok && cevap && cevap.ok) return cevap;
    if (yanit.status >= 500 && yanit.status !== 503) {
      sonHata = new Error((cevap && cevap.mesaj) || 'Sunucu hatası.');
      continue;
    }
    throw new Error((cevap && cevap.mesaj) || 'Satış kaydedilemedi.');
  }
  throw sonHata;
}

async function satisiTamamla() {
  if (satisSuruyorMu() || sepetBosMu()) return;
  const { toplam } = toplamlar();
  const nakit = odemeTuru() === 'nakit';
  const alinan = nakit ? tlKurus($('alinan').value) : null;
  if (nakit && (Number.isNaN(alinan) || (alinan !== null && alinan < toplam))) {
    bildir('Alınan tutar toplamdan az.', true);
    return;
  }
  const govde = satisIstegi();
  if (alinan !== null) govde.alinan_kurus = alinan;
  satisSuruyorYap(true);
  $('tamamla').textContent = 'Kaydediliyor…';
  try {
    const fis = await satisGonder(govde);
    sepetiBosalt();
    if (fis.gun_ozeti) ozetYaz(fis.gun_ozeti);
    fisGoster(fis);
    if (ayarlar.yazici) fisYazdir(fis);
  } catch (e) {
    bildir('Satış kaydedilemedi: ' + e.message + ' Sepet korunuyor; yeniden deneyin.', true);
  } finally {
    $('tamamla').innerHTML = 'Satışı tamamla <kbd>F9</kbd>';
    satisSuruyorYap(false);
  }
}
$('tamamla').addEventListener('click', satisiTamamla);

function ozetYaz(o) {
  $('ozet-sayi').textContent = String(o.satis_sayisi);
  $('ozet-toplam').textContent = tl(o.toplam_kurus) + ' ₺';
}

// ---- keyboard and scanner ----------------------------------------------------------------
const tarama = kasiyerTuslari({
  ara: (kod, aramaOnceki) => {
    const { carpan } = carpanAyir(aramaOnceki.trim());
    aramaIsle((carpan > 1 ? carpan + '*' : '') + kod);
  },
  aramaTemizlendi: aramaDegisti,
  satisiTamamla,
});
// Keys typed faster than the screen draws are filtered once a frame; the keys of what looks
// like a scan are not filtered at all until it ends (it clears search when it ends in Enter),
// so the grid is not hidden and laid out again for each code.
$('arama').addEventListener('input', () => {
  if (tarama.suruyor()) {
    cancelAnimationFrame(aramaCerceve);
    aramaCerceve = 0;
    clearTimeout(aramaZamani);
    aramaZamani = setTimeout(aramaDegisti, TARAMA_ARALIK_MS * 2);
    return;
  }
  if (!aramaCerceve && !aramaZamani) aramaCerceve = requestAnimationFrame(aramaDegisti);
});

// ---- clock -----------------------------------------------------------------------------
// The clock shows the time of the receipts, the server's zone, also on a computer whose own
// zone is another (a Linux till left in UTC).
const saatBicimi = (() => {
  const secenek = { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' };
  try {
    return new Intl.DateTimeFormat('tr-TR', { ...secenek, timeZone: veri.saat_dilimi });
  } catch (_) {
    return new Intl.DateTimeFormat('tr-TR', secenek); // a zone this browser does not know
  }
})();
function saatCiz() {
  $('saat').textContent = saatBicimi.format(new Date());
}
setInterval(saatCiz, 10000);
saatCiz();

// The day's figures follow the calendar too: a till left running past midnight starts the
// new day at zero. A failed refresh keeps the last figures.
async function ozetYenile() {
  try {
    const o = await (await istek('/api/ozet', { cache: 'no-store' })).json();
    if (o && o.ok) ozetYaz(o);
  } catch (_) { /* the server is being restarted; the next round catches up */ }
}
setInterval(ozetYenile, 60000);

// ---- start -----------------------------------------------------------------------------
sepetKur(urunler);
izgaraKur();
fislerKur();
ayarlarKur(async () => { if (terazi.port) await teraziKapat(); }, () => fisYazdir(null, true));
kilitKur(veri.kullanici, () => (Number(ayarlar.kilit_suresi) || 0) * 60000,
  (dakika) => { ayarlar.kilit_suresi = dakika; });
teraziHazirla();
ayarlariYukle().then(teraziKendiligindenBaglan);
