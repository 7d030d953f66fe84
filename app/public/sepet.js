// The basket: its lines, kept on this computer across reloads and sign-ins, the totals, the
// payment (cash with the amount received, or card) and the weight dialog of weighed goods.
import { icKdv, kalemTutari, kg, ondalikBinde, tl, tlKurus } from './bicim.js';
import { $, bildir } from './ekran.js';
import { cikiliyorMu, pencereAc } from './kilit.js';
import { terazi } from './terazi.js';

const SEPET_ANAHTARI = 'tulvikSepet';
let urunler = new Map();   // id -> product, from the page's data
let sepet = [];            // [{id, binde}]
let odeme = 'nakit';
let istekKimligi = null;   // one key per basket, so a retried sale is recorded once
let sonEklenen = -1;
let satisSuruyor = false;

export const sepetBosMu = () => sepet.length === 0;
export const odemeTuru = () => odeme;
export const satisSuruyorMu = () => satisSuruyor;

function yeniKimlik() {
  if (crypto.randomUUID) return crypto.randomUUID();
  const b = crypto.getRandomValues(new Uint8Array(16));
  return [...b].map((x) => x.toString(16).padStart(2, '0')).join('');
}

// Written at once with every change, in the handler that made it: a reload or a closed window
// right after a change finds it.
function sepetKaydet() {
  try {
    localStorage.setItem(SEPET_ANAHTARI, JSON.stringify({ sepet, odeme, istekKimligi }));
  } catch (_) { /* storage full or off: the basket lives on in the page */ }
}

function sepetYukle() {
  try {
    const k = JSON.parse(localStorage.getItem(SEPET_ANAHTARI) || 'null');
    if (!k || !Array.isArray(k.sepet)) return;
    sepet = k.sepet.filter((s) => urunler.has(s.id) && Number.isInteger(s.binde) && s.binde > 0);
    odeme = k.odeme === 'kart' ? 'kart' : 'nakit';
    istekKimligi = sepet.length && typeof k.istekKimligi === 'string' ? k.istekKimligi : null;
  } catch (_) { sepet = []; }
}

function sepetDegisti() {
  istekKimligi = null;
  sepetKaydet();
  sepetCiz();
}

function ekle(u, binde) {
  const i = u.birim === 'adet' ? sepet.findIndex((s) => s.id === u.id) : -1;
  if (i >= 0) {
    sepet[i].binde = Math.min(sepet[i].binde + binde, 9999000);
    sonEklenen = i;
  } else {
    sepet.push({ id: u.id, binde });
    sonEklenen = sepet.length - 1;
  }
  sepetDegisti();
}

// Sells `carpan` pieces of a counted product, or asks the weight of a weighed one.
export function urunSec(u, carpan = 1) {
  if (!u) return;
  if (u.birim === 'kg' && carpan > 1) bildir('Tartılı ürünün miktarı ağırlığıdır; çarpan kullanılmadı.', true);
  if (u.birim === 'kg') tartiAc(u, -1);
  else ekle(u, carpan * 1000);
}

export function toplamlar() {
  let toplam = 0;
  let kdv = 0;
  for (const s of sepet) {
    const u = urunler.get(s.id);
    const t = kalemTutari(u.fiyat_kurus, s.binde);
    toplam += t;
    kdv += icKdv(t, u.kdv);
  }
  return { toplam, kdv };
}

function sepetCiz() {
  const liste = $('sepet-liste');
  liste.replaceChildren();
  sepet.forEach((s, i) => {
    const u = urunler.get(s.id);
    const li = document.createElement('li');
    li.className = 'kalem' + (i === sonEklenen ? ' yeni' : '');
    li.dataset.i = i;
    const sol = document.createElement('div');
    const ad = document.createElement('div');
    ad.className = 'k-ad';
    ad.textContent = u.ad;
    const fiyat = document.createElement('div');
    fiyat.className = 'k-fiyat';
    fiyat.textContent = tl(u.fiyat_kurus) + ' ₺' + (u.birim === 'kg' ? ' / kg' : '');
    sol.append(ad, fiyat);
    const miktar = document.createElement('div');
    miktar.className = 'miktar';
    if (u.birim === 'kg') {
      const d = document.createElement('button');
      d.type = 'button';
      d.className = 'm-tarti';
      d.dataset.islem = 'tarti';
      d.textContent = kg(s.binde) + ' kg';
      d.title = 'Ağırlığı değiştir';
      const sil = document.createElement('button');
      sil.type = 'button';
      sil.dataset.islem = 'sil';
      sil.textContent = '×';
      sil.setAttribute('aria-label', u.ad + ' sepetten çıkar');
      miktar.append(d, sil);
    } else {
      const eksi = document.createElement('button');
      eksi.type = 'button';
      eksi.dataset.islem = 'eksi';
      eksi.textContent = '−';
      eksi.setAttribute('aria-label', u.ad + ' bir azalt');
      const deger = document.createElement('span');
      deger.className = 'm-deger';
      deger.textContent = String(s.binde / 1000);
      const arti = document.createElement('button');
      arti.type = 'button';
      arti.dataset.islem = 'arti';
      arti.textContent = '+';
      arti.setAttribute('aria-label', u.ad + ' bir artır');
      miktar.append(eksi, deger, arti);
    }
    const tutar = document.createElement('div');
    tutar.className = 'k-tutar';
    tutar.textContent = tl(kalemTutari(u.fiyat_kurus, s.binde)) + ' ₺';
    li.append(sol, miktar, tutar);
    liste.append(li);
  });
  const eklenen = liste.children[sonEklenen];
  if (eklenen) eklenen.scrollIntoView({ block: 'nearest' });
  sonEklenen = -1;
  const { toplam, kdv } = toplamlar();
  const adet = sepet.length;
  $('sepet-sayac').textContent = String(adet);
  $('ara-toplam').textContent = tl(toplam - kdv) + ' ₺';
  $('kdv-toplam').textContent = tl(kdv) + ' ₺';
  $('genel-toplam').textContent = tl(toplam) + ' ₺';
  $('sepet-temizle').disabled = adet === 0;
  for (const d of document.querySelectorAll('.secim')) {
    const secili = d.dataset.odeme === odeme;
    d.classList.toggle('secili', secili);
    d.setAttribute('aria-checked', String(secili));
  }
  $('alinan-satir').classList.toggle('gizli', odeme !== 'nakit');
  paraUstuCiz();
}

function paraUstuCiz() {
  const { toplam } = toplamlar();
  const alinan = tlKurus($('alinan').value);
  const gecersiz = Number.isNaN(alinan) || (alinan !== null && alinan < toplam && sepet.length > 0);
  $('alinan').classList.toggle('gecersiz', odeme === 'nakit' && gecersiz);
  $('para-ustu').textContent =
    alinan !== null && !Number.isNaN(alinan) && alinan >= toplam ? tl(alinan - toplam) + ' ₺' : '0,00 ₺';
  $('tamamla').disabled = sepet.length === 0 || (odeme === 'nakit' && gecersiz) || satisSuruyor;
}

export function sepetiBosalt() {
  sepet = [];
  $('alinan').value = '';
  sepetDegisti();
}

export function odemeSec(tur) {
  odeme = tur;
  sepetKaydet();
  sepetCiz();
}

// The request of the basket's sale: its key (made once per basket and kept with it, so that a
// retry after a lost reply records it once), the payment and the lines.
export function satisIstegi() {
  if (!istekKimligi) {
    istekKimligi = yeniKimlik();
    sepetKaydet();
  }
  return { istek: istekKimligi, odeme, kalemler: sepet.map((s) => ({ urun: s.id, miktar: s.binde / 1000 })) };
}

// While a sale is on its way it cannot be completed a second time.
export function satisSuruyorYap(suruyor) {
  satisSuruyor = suruyor;
  paraUstuCiz();
}

// ---- weight entry -------------------------------------------------------------------------
let tartiHedef = null; // {u, i}: product and basket line (-1 for a new line)

function tartiAc(u, i) {
  tartiHedef = { u, i };
  $('tarti-urun').textContent = u.ad + ' · ' + tl(u.fiyat_kurus) + ' ₺ / kg';
  const mevcut = i >= 0 ? sepet[i].binde : (terazi.sabitBinde > 0 ? terazi.sabitBinde : 0);
  $('tarti-miktar').value = mevcut > 0 ? kg(mevcut).replace(/\./g, '') : '';
  $('tarti-hata').textContent = '';
  tartiTutarCiz();
  pencereAc($('tarti'));
  $('tarti-miktar').select();
}
function tartiTutarCiz() {
  const b = ondalikBinde($('tarti-miktar').value);
  $('tarti-tutar').textContent = b > 0 && tartiHedef
    ? 'Tutar: ' + tl(kalemTutari(tartiHedef.u.fiyat_kurus, b)) + ' ₺' : '';
}

// Loads the basket kept on this computer for the products `urunListesi` (id -> product) and
// wires its controls up.
export function sepetKur(urunListesi) {
  urunler = urunListesi;
  sepetYukle();

  $('sepet-liste').addEventListener('click', (o) => {
    const d = o.target.closest('button[data-islem]');
    if (!d) return;
    const i = Number(d.closest('.kalem').dataset.i);
    const s = sepet[i];
    if (!s) return;
    switch (d.dataset.islem) {
      case 'arti': s.binde = Math.min(s.binde + 1000, 9999000); break;
      case 'eksi': if (s.binde > 1000) s.binde -= 1000; else sepet.splice(i, 1); break;
      case 'sil': sepet.splice(i, 1); break;
      case 'tarti': tartiAc(urunler.get(s.id), i); return;
    }
    sepetDegisti();
  });
  // Clearing a basket with goods in it throws a sale away: it is asked first.
  $('sepet-temizle').addEventListener('click', () => {
    if (sepet.length === 0) return;
    const { toplam } = toplamlar();
    $('onay-metin').textContent = sepet.length + ' kalem (' + tl(toplam) + ' ₺) sepetten çıkarılacak.';
    pencereAc($('onay'));
  });
  // Cleared on the click itself, so nothing that follows it sees the old basket.
  $('onay-tamam').addEventListener('click', () => sepetiBosalt());
  // Closing the window or leaving the page with goods in the basket is asked first.
  window.addEventListener('beforeunload', (o) => {
    if (sepet.length === 0 || cikiliyorMu()) return;
    o.preventDefault();
    o.returnValue = '';
  });

  for (const d of document.querySelectorAll('.secim')) {
    d.addEventListener('click', () => odemeSec(d.dataset.odeme));
  }
  $('alinan').addEventListener('input', paraUstuCiz);
  // Banknote buttons add to the amount received; "Tam" takes the exact total.
  $('banknotlar').addEventListener('click', (o) => {
    const d = o.target.closest('button[data-banknot]');
    if (!d) return;
    const { toplam } = toplamlar();
    const simdiki = tlKurus($('alinan').value);
    const taban = simdiki === null || Number.isNaN(simdiki) ? 0 : simdiki;
    const yeni = d.dataset.banknot === 'tam' ? toplam : Math.min(taban + Number(d.dataset.banknot) * 100, 99999999900);
    $('alinan').value = tl(yeni);
    paraUstuCiz();
  });

  $('tarti-miktar').addEventListener('input', tartiTutarCiz);
  $('tarti-iptal').addEventListener('click', () => $('tarti').close());
  $('tarti-form').addEventListener('submit', (o) => {
    const b = ondalikBinde($('tarti-miktar').value);
    if (!(b >= 1 && b <= 999999)) {
      o.preventDefault();
      $('tarti-hata').textContent = 'Ağırlığı 0,001 ile 999,999 kg arasında girin (ör. 1,250).';
      return;
    }
    const { u, i } = tartiHedef;
    if (i >= 0 && sepet[i]) {
      sepet[i].binde = b;
      sonEklenen = i;
      sepetDegisti();
    } else {
      ekle(u, b);
    }
  });
  sepetCiz();
}
