// Receipts on the till: the receipt of a recorded sale in the till's dialog, and printing it
// on the printer of the settings (the system's printer through a pop-up of the receipt page,
// or a serial ESC/POS receipt printer behind the launcher's ports).
import { ayarlar } from './ayarlar.js';
import { kg, tl } from './bicim.js';
import { $, bildir, seriPortBul } from './ekran.js';
import { istek, pencereAc } from './kilit.js';
import { terazi } from './terazi.js';

let sonFis = null;

function miktarMetni(k) {
  return k.birim === 'kg' ? kg(k.miktar_binde) + ' kg' : Math.floor(k.miktar_binde / 1000) + ' adet';
}

// Shows the receipt of a recorded sale in the till's dialog.
export function fisGoster(fis) {
  sonFis = fis;
  $('fis-no').textContent = fis.fis_no;
  const liste = $('fis-kalemler');
  liste.replaceChildren();
  for (const k of fis.kalemler || []) {
    const li = document.createElement('li');
    const ad = document.createElement('span');
    ad.textContent = k.ad;
    const miktar = document.createElement('small');
    miktar.textContent = miktarMetni(k) + ' × ' + tl(k.birim_fiyat_kurus);
    ad.append(miktar);
    const tutar = document.createElement('b');
    tutar.textContent = tl(k.tutar_kurus) + ' ₺';
    li.append(ad, tutar);
    liste.append(li);
  }
  $('fis-toplam').textContent = tl(fis.toplam_kurus) + ' ₺';
  $('fis-ustu').textContent = tl(fis.para_ustu_kurus) + ' ₺';
  $('fis-ustu-satir').hidden = fis.odeme !== 'nakit';
  $('fis-yazici').textContent = '';
  $('fis-yazici').classList.remove('hata');
  pencereAc($('fis'));
}

function yaziciDurumu(metin, hata = false) {
  if ($('ayarlar').open) {
    $('ayar-not').textContent = metin;
    return;
  }
  if ($('fis').open) {
    $('fis-yazici').textContent = metin;
    $('fis-yazici').classList.toggle('hata', hata);
  }
  if (hata || !$('fis').open) bildir(metin, hata);
}

// Prints a receipt on the printer of the settings (`deneme`: a test receipt). Returns when
// the receipt is on its way.
export async function fisYazdir(fis, deneme = false) {
  if (ayarlar.yazici === 'seri') {
    yaziciDurumu('Fiş yazdırılıyor…');
    try {
      await seriFisYazdir(deneme ? null : fis);
      yaziciDurumu('Fiş yazıcıya gönderildi.');
    } catch (e) {
      yaziciDurumu('Fiş yazdırılamadı: ' + (e && e.message ? e.message : e), true);
    }
    return;
  }
  const adres = '/fis?' + (deneme ? 'deneme=1' : 'no=' + encodeURIComponent(fis.fis_no)) +
    '&kagit=' + encodeURIComponent(ayarlar.kagit) + '&yazdir=1';
  const pencere = window.open(adres, 'tulvik-fis', 'popup=yes,width=420,height=640');
  if (!pencere) {
    yaziciDurumu('Fiş penceresi açılamadı; “Son fişi yazdır” ile yeniden deneyin.', true);
    return;
  }
  // In the launcher's kiosk mode the receipt prints without a dialog; elsewhere the dialog asks.
  yaziciDurumu(await kioskMu() ? 'Fiş yazıcıya gönderildi.'
    : 'Fiş yazdırma penceresi açıldı; yazdırmak için “Yazdır”ı seçin.');
}

// Whether the launcher's window runs in kiosk mode (false in a browser).
async function kioskMu() {
  try {
    const a = window.__vorlek && window.__vorlek.masaustu ? await window.__vorlek.cagir('ayar.oku') : null;
    return !!(a && a.kiosk === true);
  } catch (e) {
    return false;
  }
}

// Receipt text for a serial (ESC/POS) printer: 32 characters a line on 58 mm paper, 48 on 80 mm.
function fisMetni(fis) {
  const en = ayarlar.kagit === '58' ? 32 : 48;
  const satirlar = [];
  const ortala = (t) => ' '.repeat(Math.max(0, Math.floor((en - t.length) / 2))) + t;
  const iki = (sol, sag) => {
    const bosluk = en - sol.length - sag.length;
    return bosluk >= 1 ? sol + ' '.repeat(bosluk) + sag : sol.slice(0, Math.max(0, en - sag.length - 1)) + ' ' + sag;
  };
  const kes = (t) => { for (let i = 0; i < t.length; i += en) satirlar.push(t.slice(i, i + en)); };
  const firma = $('firma-adi').textContent.trim();
  if (firma) satirlar.push(ortala(firma.slice(0, en)));
  for (const s of String(ayarlar.fis_basligi || '').split('\n')) if (s.trim()) satirlar.push(ortala(s.trim().slice(0, en)));
  satirlar.push('-'.repeat(en));
  satirlar.push(iki('Fiş no ' + fis.fis_no, String(fis.tarih).slice(0, 16)));
  satirlar.push('-'.repeat(en));
  for (const k of fis.kalemler) {
    kes(k.ad);
    satirlar.push(iki('  ' + miktarMetni(k) + ' x ' + tl(k.birim_fiyat_kurus), tl(k.tutar_kurus)));
  }
  satirlar.push('-'.repeat(en));
  satirlar.push(iki('KDV', tl(fis.kdv_kurus)));
  satirlar.push(iki('TOPLAM', tl(fis.toplam_kurus) + ' TL'));
  if (fis.odeme === 'nakit') {
    satirlar.push(iki('Nakit', tl(fis.alinan_kurus || 0)));
    satirlar.push(iki('Para üstü', tl(fis.para_ustu_kurus)));
  } else {
    satirlar.push(iki('Kart', tl(fis.toplam_kurus)));
  }
  satirlar.push('');
  satirlar.push(ortala('Teşekkür ederiz'));
  return satirlar.join('\n');
}

// Code page 857 (Turkish) for the letters a receipt needs; anything else outside ASCII is "?".
const CP857 = { 'Ç': 0x80, 'ü': 0x81, 'é': 0x82, 'â': 0x83, 'ä': 0x84, 'à': 0x85, 'ç': 0x87,
  'ê': 0x88, 'ë': 0x89, 'è': 0x8a, 'ï': 0x8b, 'î': 0x8c, 'ı': 0x8d, 'Ä': 0x8e, 'É': 0x90,
  'ö': 0x94, 'ò': 0x95, 'û': 0x96, 'ù': 0x97, 'İ': 0x98, 'Ö': 0x99, 'Ü': 0x9a, 'Ş': 0x9e,
  'ş': 0x9f, 'á': 0xa0, 'í': 0xa1, 'ó': 0xa2, 'ú': 0xa3, 'ñ': 0xa4, 'Ñ': 0xa5, 'Ğ': 0xa6,
  'ğ': 0xa7, 'Â': 0xb6, 'Î': 0xd7, 'Û': 0xea };
function escPos(metin) {
  const bayt = [0x1b, 0x40, 0x1b, 0x74, 13]; // initialise; character table PC857
  for (const h of metin.replace(/₺/g, 'TL')) {
    const k = h.codePointAt(0);
    if (h === '\n') bayt.push(0x0a);
    else if (k >= 0x20 && k < 0x7f) bayt.push(k);
    else bayt.push(CP857[h] || 0x3f);
  }
  bayt.push(0x0a, 0x1b, 0x64, 4, 0x1d, 0x56, 0x42, 0x00); // feed 4 lines, partial cut
  return new Uint8Array(bayt);
}

async function seriFisYazdir(fis) {
  const ornek = fis || {
    fis_no: 'DENEME', tarih: new Date().toLocaleString('tr-TR'), odeme: 'kart', kdv_kurus: 0,
    toplam_kurus: 0, para_ustu_kurus: 0,
    kalemler: [{ ad: 'DENEME FİŞİ — satış değildir', birim: 'adet', miktar_binde: 1000, birim_fiyat_kurus: 0, tutar_kurus: 0 }],
  };
  const port = await seriPortBul(ayarlar.yazici_port);
  if (port === terazi.port) throw new Error('Bu port terazi için kullanılıyor.');
  await port.open({ baudRate: 9600 });
  try {
    const yazici = port.writable.getWriter();
    try {
      await yazici.write(escPos(fisMetni(ornek)));
    } finally {
      yazici.releaseLock();
    }
  } finally {
    await port.close();
  }
}

// The receipt dialog's "Fişi yazdır" and the top bar's "Son fişi yazdır", which prints the
// latest recorded sale again, also after a restart of the till.
export function fislerKur() {
  $('fis-yazdir').addEventListener('click', () => {
    if (!sonFis) return;
    if (!ayarlar.yazici) {
      yaziciDurumu('Fiş yazıcısı seçilmemiş; Satış › Ayarlar ekranından seçin.', true);
      return;
    }
    fisYazdir(sonFis);
  });
  $('son-fis').addEventListener('click', async () => {
    if (!ayarlar.yazici) {
      bildir('Fiş yazıcısı seçilmemiş; Satış › Ayarlar ekranından seçin.', true);
      return;
    }
    let fis = null;
    try {
      const y = await istek('/api/fis', { cache: 'no-store' });
      const v = await y.json();
      if (v && v.ok) fis = v;
      else { bildir((v && v.mesaj) || 'Son fiş bulunamadı.', true); return; }
    } catch (_) {
      bildir('Sunucuya ulaşılamadı; son fiş alınamadı.', true);
      return;
    }
    fisYazdir(fis);
  });
}
