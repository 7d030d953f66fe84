// Till page: product grid, basket, payment and the scale. Amounts are whole kuruş and
// quantities thousandths, as on the server, so the page shows exactly what gets recorded.
(() => {
  'use strict';

  const veri = JSON.parse(document.getElementById('kasa-verisi').textContent);
  const urunler = new Map(veri.urunler.map((u) => [u.id, u]));
  const SEPET_ANAHTARI = 'tulvikSepet';
  const $ = (id) => document.getElementById(id);

  // ---- formatting ------------------------------------------------------------------------
  function binlik(tam) {
    return String(tam).replace(/\B(?=(\d{3})+(?!\d))/g, '.');
  }
  function tl(kurus) {
    const isaret = kurus < 0 ? '-' : '';
    const mutlak = Math.abs(kurus);
    return isaret + binlik(Math.floor(mutlak / 100)) + ',' + String(mutlak % 100).padStart(2, '0');
  }
  function kg(binde) {
    return binlik(Math.floor(binde / 1000)) + ',' + String(binde % 1000).padStart(3, '0');
  }
  // "1,250" / "1.25" / "12" -> thousandths, or NaN.
  function ondalikBinde(metin) {
    const t = String(metin).trim().replace(/\s/g, '').replace(',', '.');
    if (!/^\d{1,6}(\.\d{0,3})?$/.test(t)) return NaN;
    return Math.round(parseFloat(t) * 1000);
  }
  function tlKurus(metin) {
    const t = String(metin).trim().replace(/\s|₺/g, '');
    if (t === '') return null;
    // Accept "1.250,50", "1250,5", "1.250" (thousands) and "1250.50".
    const binlikli = /,/.test(t) || /^\d{1,3}(\.\d{3})+$/.test(t);
    const duz = binlikli ? t.replace(/\./g, '').replace(',', '.') : t;
    if (!/^\d{1,9}(\.\d{0,2})?$/.test(duz)) return NaN;
    return Math.round(parseFloat(duz) * 100);
  }
  const kalemTutari = (fiyat, binde) => Math.floor((fiyat * binde + 500) / 1000);
  const icKdv = (tutar, oran) =>
    oran > 0 ? tutar - Math.floor((tutar * 200 + (100 + oran)) / ((100 + oran) * 2)) : 0;

  // ---- notifications -------------------------------------------------------------------------
  let bildirimZamani = 0;
  function bildir(metin, hata = false) {
    const b = $('bildirim');
    b.textContent = metin;
    b.classList.toggle('hata', hata);
    b.classList.add('gorunur');
    clearTimeout(bildirimZamani);
    bildirimZamani = setTimeout(() => b.classList.remove('gorunur'), hata ? 6000 : 2600);
  }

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

  function izgaraCiz() {
    const arama = kucuk($('arama').value.trim());
    const izgara = $('izgara');
    izgara.replaceChildren();
    let adet = 0;
    for (const u of urunler.values()) {
      if (seciliKategori && u.kategori !== seciliKategori) continue;
      if (arama && !kucuk(u.ad).includes(arama) && u.barkod !== arama) continue;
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
      izgara.append(kart);
      adet++;
    }
    if (adet === 0) {
      const bos = document.createElement('div');
      bos.className = 'izgara-bos';
      bos.textContent = 'Aramanıza uyan ürün yok.';
      izgara.append(bos);
    }
  }

  $('izgara').addEventListener('click', (o) => {
    const kart = o.target.closest('.urun-kart');
    if (kart) urunSec(urunler.get(Number(kart.dataset.id)));
  });
  $('kategoriler').addEventListener('click', (o) => {
    const d = o.target.closest('.kategori');
    if (!d) return;
    seciliKategori = d.dataset.kategori;
    for (const k of document.querySelectorAll('.kategori')) k.classList.toggle('secili', k === d);
    izgaraCiz();
  });
  $('arama').addEventListener('input', izgaraCiz);
  $('arama').addEventListener('keydown', (o) => {
    if (o.key !== 'Enter') return;
    const metin = $('arama').value.trim();
    if (!metin) return;
    // A barcode scanner types the code and presses Enter.
    const bulunan = [...urunler.values()].find((u) => u.barkod === metin) ||
      [...urunler.values()].filter((u) => kucuk(u.ad).includes(kucuk(metin))).at(0);
    if (bulunan) {
      urunSec(bulunan);
      $('arama').value = '';
      izgaraCiz();
    } else {
      bildir('“' + metin + '” ile eşleşen ürün yok.', true);
    }
  });

  // ---- basket -----------------------------------------------------------------------------
  let sepet = [];          // [{id, binde}]
  let odeme = 'nakit';
  let istekKimligi = null; // one key per basket, so a retried sale is recorded once
  let sonEklenen = -1;

  function yeniKimlik() {
    if (crypto.randomUUID) return crypto.randomUUID();
    const b = crypto.getRandomValues(new Uint8Array(16));
    return [...b].map((x) => x.toString(16).padStart(2, '0')).join('');
  }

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

  function urunSec(u) {
    if (!u) return;
    if (u.birim === 'kg') tartiAc(u, -1);
    else ekle(u, 1000);
  }

  function toplamlar() {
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
  $('sepet-temizle').addEventListener('click', () => {
    sepet = [];
    $('alinan').value = '';
    sepetDegisti();
  });
  for (const d of document.querySelectorAll('.secim')) {
    d.addEventListener('click', () => {
      odeme = d.dataset.odeme;
      sepetKaydet();
      sepetCiz();
    });
  }
  $('alinan').addEventListener('input', paraUstuCiz);

  // ---- weight entry -------------------------------------------------------------------------
  let tartiHedef = null; // {u, i}: product and basket line (-1 for a new line)

  function tartiAc(u, i) {
    tartiHedef = { u, i };
    $('tarti-urun').textContent = u.ad + ' · ' + tl(u.fiyat_kurus) + ' ₺ / kg';
    const mevcut = i >= 0 ? sepet[i].binde : (terazi.sabitBinde > 0 ? terazi.sabitBinde : 0);
    $('tarti-miktar').value = mevcut > 0 ? kg(mevcut).replace(/\./g, '') : '';
    $('tarti-hata').textContent = '';
    tartiTutarCiz();
    $('tarti').showModal();
    $('tarti-miktar').select();
  }
  function tartiTutarCiz() {
    const b = ondalikBinde($('tarti-miktar').value);
    $('tarti-tutar').textContent = b > 0 && tartiHedef
      ? 'Tutar: ' + tl(kalemTutari(tartiHedef.u.fiyat_kurus, b)) + ' ₺' : '';
  }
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

  // ---- completing a sale --------------------------------------------------------------------
  let satisSuruyor = false;
  const bekle = (ms) => new Promise((r) => setTimeout(r, ms));

  // Sends the sale, retrying a few times when the server does not answer (it is restarted
  // by the launcher within seconds); the request key makes the retries safe.
  async function satisGonder(govde) {
    let sonHata = null;
    for (let deneme = 0; deneme < 4; deneme++) {
      if (deneme > 0) await bekle(700 * deneme);
      let yanit;
      let veri = null;
      // A server that stops answering must not freeze the till: give up on the attempt.
      const iptal = new AbortController();
      const sure = setTimeout(() => iptal.abort(), 20000);
      try {
        yanit = await fetch('/api/satis', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify(govde),
          signal: iptal.signal,
        });
        try { veri = await yanit.json(); } catch (_) { /* not JSON */ }
      } catch (e) {
        sonHata = new Error('Sunucuya ulaşılamadı.');
        continue;
      } finally {
        clearTimeout(sure);
      }
      if (yanit.ok && veri && veri.ok) return veri;
      if (yanit.status >= 500 && yanit.status !== 503) {
        sonHata = new Error((veri && veri.mesaj) || 'Sunucu hatası.');
        continue;
      }
      throw new Error((veri && veri.mesaj) || 'Satış kaydedilemedi.');
    }
    throw sonHata;
  }

  async function satisiTamamla() {
    if (satisSuruyor || sepet.length === 0) return;
    const { toplam } = toplamlar();
    const alinan = odeme === 'nakit' ? tlKurus($('alinan').value) : null;
    if (odeme === 'nakit' && (Number.isNaN(alinan) || (alinan !== null && alinan < toplam))) {
      bildir('Alınan tutar toplamdan az.', true);
      return;
    }
    if (!istekKimligi) {
      istekKimligi = yeniKimlik();
      sepetKaydet();
    }
    const govde = {
      istek: istekKimligi,
      odeme,
      kalemler: sepet.map((s) => ({ urun: s.id, miktar: s.binde / 1000 })),
    };
    if (alinan !== null) govde.alinan_kurus = alinan;
    satisSuruyor = true;
    paraUstuCiz();
    $('tamamla').textContent = 'Kaydediliyor…';
    try {
      const fis = await satisGonder(govde);
      sepet = [];
      $('alinan').value = '';
      sepetDegisti();
      if (fis.gun_ozeti) ozetYaz(fis.gun_ozeti);
      $('fis-no').textContent = fis.fis_no;
      $('fis-toplam').textContent = tl(fis.toplam_kurus) + ' ₺';
      $('fis-ustu').textContent = tl(fis.para_ustu_kurus) + ' ₺';
      $('fis-ustu-satir').hidden = fis.odeme !== 'nakit';
      $('fis').showModal();
    } catch (e) {
      bildir('Satış kaydedilemedi: ' + e.message + ' Sepet korunuyor; yeniden deneyin.', true);
    } finally {
      satisSuruyor = false;
      $('tamamla').innerHTML = 'Satışı tamamla <kbd>F9</kbd>';
      paraUstuCiz();
    }
  }

  function ozetYaz(o) {
    $('ozet-sayi').textContent = String(o.satis_sayisi);
    $('ozet-toplam').textContent = tl(o.toplam_kurus) + ' ₺';
  }

  $('tamamla').addEventListener('click', satisiTamamla);
  document.addEventListener('keydown', (o) => {
    if (o.key === 'F9') {
      o.preventDefault();
      if (!document.querySelector('dialog[open]')) satisiTamamla();
      return;
    }
    // A barcode scanner types wherever the focus is: outside a field, its keys go to search.
    const alan = o.target instanceof HTMLInputElement || o.target instanceof HTMLTextAreaElement;
    if (!alan && o.key.length === 1 && !o.ctrlKey && !o.altKey && !o.metaKey &&
        !document.querySelector('dialog[open]')) {
      $('arama').focus();
    }
  });

  // ---- clock -----------------------------------------------------------------------------
  function saatCiz() {
    const s = new Date();
    $('saat').textContent = String(s.getHours()).padStart(2, '0') + ':' + String(s.getMinutes()).padStart(2, '0');
  }
  setInterval(saatCiz, 10000);
  saatCiz();

  // The day's figures follow the calendar too: a till left running past midnight starts the
  // new day at zero. A failed refresh keeps the last figures.
  async function ozetYenile() {
    try {
      const o = await (await fetch('/api/ozet', { cache: 'no-store' })).json();
      if (o && o.ok) ozetYaz(o);
    } catch (_) { /* the server is being restarted; the next round catches up */ }
  }
  setInterval(ozetYenile, 60000);

  // ---- scale -----------------------------------------------------------------------------
  // Reads weight lines from a scale through the desktop launcher's serial ports. Scales send
  // lines such as "ST,GS,+    1.250kg" (stable) or "US,GS,+    1.250kg" (in motion), "OL" when
  // overloaded and "ERR" on a fault; plain "1.250 kg" or "1250 g" lines are understood too.
  const terazi = { port: null, okuyucu: null, sabitBinde: 0, sonVeri: 0 };

  function teraziSatiri(satir) {
    const s = satir.trim();
    if (!s) return null;
    if (/^OL\b/i.test(s)) return { durum: 'asiri' };
    if (/^ERR/i.test(s)) return { durum: 'hata' };
    const m = s.match(/([+-])?\s*(\d+(?:[.,]\d+)?)\s*(kg|g|lb)?\s*$/i);
    if (!m) return null;
    let deger = parseFloat(m[2].replace(',', '.'));
    const birim = (m[3] || 'kg').toLowerCase();
    if (birim === 'g') deger /= 1000;
    if (birim === 'lb') deger *= 0.45359237;
    if (m[1] === '-') deger = -deger;
    return { durum: /^US\b/i.test(s) ? 'hareketli' : 'sabit', binde: Math.round(deger * 1000) };
  }

  function teraziDurumu(rozet, rozetSinif, metin) {
    $('terazi-rozet').textContent = rozet;
    $('terazi-rozet').className = 'rozet ' + rozetSinif;
    $('terazi-durum').textContent = metin;
  }

  function teraziOkumasi(o) {
    const gosterge = $('terazi-agirlik');
    terazi.sonVeri = Date.now();
    if (o.durum === 'asiri' || o.durum === 'hata') {
      terazi.sabitBinde = 0;
      $('terazi-deger').textContent = o.durum === 'asiri' ? 'AŞIRI' : 'HATA';
      gosterge.classList.add('hareketli');
      teraziDurumu('Bağlı', 'uyari', o.durum === 'asiri'
        ? 'Terazinin taşıma sınırı aşıldı.' : 'Terazi hata bildiriyor; teraziyi sıfırlayın.');
      return;
    }
    $('terazi-deger').textContent = (o.binde < 0 ? '-' : '') + kg(Math.abs(o.binde));
    gosterge.classList.toggle('hareketli', o.durum !== 'sabit');
    terazi.sabitBinde = o.durum === 'sabit' && o.binde > 0 ? o.binde : 0;
    teraziDurumu('Bağlı', 'bagli', o.durum === 'sabit'
      ? 'Ağırlık sabit. Tartılı ürüne dokunduğunuzda bu ağırlık kullanılır.'
      : 'Tartılıyor… ağırlığın sabitlenmesini bekleyin.');
  }

  async function teraziOku(port) {
    const cozucu = new TextDecoder();
    let tampon = '';
    const okuyucu = port.readable.getReader();
    terazi.okuyucu = okuyucu;
    try {
      for (;;) {
        const { value, done } = await okuyucu.read();
        if (done) return;
        tampon += cozucu.decode(value, { stream: true });
        const satirlar = tampon.split(/\r\n|\r|\n/);
        tampon = satirlar.pop();
        if (tampon.length > 256) tampon = ''; // noise without line ends
        for (const satir of satirlar) {
          const o = teraziSatiri(satir);
          if (o) teraziOkumasi(o);
        }
      }
    } finally {
      terazi.okuyucu = null;
      try { okuyucu.releaseLock(); } catch (_) { /* already released */ }
    }
  }

  async function teraziBaglan(port) {
    teraziDurumu('Bağlanıyor', 'uyari', 'Teraziye bağlanılıyor…');
    try {
      await port.open({ baudRate: 9600 });
    } catch (e) {
      teraziDurumu('Bağlı değil', '', 'Terazi açılamadı: ' + (e && e.message ? e.message : e));
      $('terazi-baglan').disabled = false;
      return;
    }
    terazi.port = port;
    // The same panel reads a serial scale and a USB scale: only the port's name tells them apart.
    const bilgi = (port.getInfo && port.getInfo()) || {};
    $('terazi-port').textContent = 'Port: ' + (bilgi.vorlekPort || 'bilinmiyor');
    $('terazi-port').hidden = false;
    $('terazi-baglan').textContent = 'Bağlantıyı kes';
    $('terazi-baglan').disabled = false;
    teraziDurumu('Bağlı', 'bagli', 'Terazi bağlı; ağırlık bekleniyor.');
    port.addEventListener('disconnect', () => {
      if (terazi.port === port) teraziKoptu('Terazi bağlantısı koptu. Kabloyu denetleyip yeniden bağlanın.');
    });
    try {
      await teraziOku(port);
      if (terazi.port === port) teraziKoptu('Terazi veri göndermeyi bıraktı.');
    } catch (e) {
      if (terazi.port === port) teraziKoptu('Terazi bağlantısı koptu: ' + (e && e.message ? e.message : e));
    }
  }

  function teraziKoptu(metin) {
    terazi.port = null;
    $('terazi-port').hidden = true;
    terazi.sabitBinde = 0;
    $('terazi-deger').textContent = '0,000';
    $('terazi-agirlik').classList.add('hareketli');
    $('terazi-baglan').textContent = 'Teraziye bağlan';
    $('terazi-baglan').disabled = false;
    teraziDurumu('Bağlı değil', '', metin);
  }

  async function teraziKapat() {
    const port = terazi.port;
    terazi.port = null;
    try { if (terazi.okuyucu) await terazi.okuyucu.cancel(); } catch (_) { /* closed already */ }
    try { await port.close(); } catch (_) { /* closed already */ }
    teraziKoptu('Terazi bağlantısı kesildi.');
  }

  function teraziHazirla() {
    const masaustu = !!(window.__vorlek && window.__vorlek.masaustu);
    const dugme = $('terazi-baglan');
    if (!masaustu || !navigator.serial) {
      dugme.disabled = true;
      teraziDurumu('Kullanılamıyor', 'uyari', 'Terazi bağlantısı yalnızca Vorlek masaüstü ' +
        'uygulamasında çalışır. Tartılı ürünlerin ağırlığını elle girebilirsiniz.');
      return;
    }
    teraziDurumu('Bağlı değil', '', 'Teraziyi bağlamak için “Teraziye bağlan” düğmesine basın.');
    dugme.addEventListener('click', async () => {
      if (terazi.port) {
        await teraziKapat();
        return;
      }
      dugme.disabled = true;
      let port;
      try {
        port = await navigator.serial.requestPort();
      } catch (e) {
        dugme.disabled = false;
        const yok = e && /Bağlı seri cihaz bulunamadı/.test(e.message);
        teraziDurumu('Bağlı değil', '', yok
          ? 'Bağlı terazi bulunamadı. Terazinin kablosunu ve açık olduğunu denetleyin.'
          : 'Terazi seçilmedi.');
        return;
      }
      teraziBaglan(port);
    });
    // A scale picked once is connected again on every start.
    navigator.serial.getPorts().then((portlar) => {
      if (portlar.length && !terazi.port) {
        dugme.disabled = true;
        teraziBaglan(portlar[0]);
      }
    }).catch(() => {});
  }

  // ---- start -----------------------------------------------------------------------------
  sepetYukle();
  izgaraCiz();
  sepetCiz();
  teraziHazirla();
})();
