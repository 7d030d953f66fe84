// Till page: product grid, basket, payment and the scale. Amounts are whole kuruş and
// quantities thousandths, as on the server, so the page shows exactly what gets recorded.
(() => {
  'use strict';

  const veri = JSON.parse(document.getElementById('kasa-verisi').textContent);
  const urunler = new Map(veri.urunler.map((u) => [u.id, u]));
  const SEPET_ANAHTARI = 'tulvikSepet';
  const $ = (id) => document.getElementById(id);
  // The till's settings as the server keeps them; defaults until they arrive.
  let ayarlar = { terazi_port: '', yazici: '', yazici_port: '', kagit: '80', fis_basligi: '',
    kilit_suresi: String(veri.kilit_suresi || '0') };
  const seriVar = () => !!(window.__vorlek && window.__vorlek.masaustu && navigator.serial);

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

  // Opens a dialog as the top one; while the till is locked the lock screen stays above it.
  function pencereAc(d) {
    if (!d.open) d.showModal();
    if (kilit.acik && d !== $('kilit')) kilitUsteAl();
  }

  // Calls the till's server. A refusal for want of a signed-in, unlocked session locks the
  // page: everything on it stays as it is and the cashier signs in again on the lock screen.
  async function istek(adres, secenek) {
    const y = await fetch(adres, secenek);
    if (y.status === 401) kilitle(false);
    return y;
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
  function aramaDegisti() {
    cancelAnimationFrame(aramaCerceve);
    clearTimeout(aramaZamani);
    aramaCerceve = 0;
    aramaZamani = 0;
    carpanCiz();
    izgaraCiz();
  }
  // Keys typed faster than the screen draws are filtered once a frame; the keys of what looks
  // like a scan are not filtered at all until it ends (it clears search when it ends in Enter),
  // so the grid is not hidden and laid out again for each code.
  let aramaCerceve = 0;
  let aramaZamani = 0;
  $('arama').addEventListener('input', () => {
    if (tarama.tuslar.length >= 2 && performance.now() - tarama.son <= TARAMA_ARALIK_MS) {
      cancelAnimationFrame(aramaCerceve);
      aramaCerceve = 0;
      clearTimeout(aramaZamani);
      aramaZamani = setTimeout(aramaDegisti, TARAMA_ARALIK_MS * 2);
      return;
    }
    if (!aramaCerceve && !aramaZamani) aramaCerceve = requestAnimationFrame(aramaDegisti);
  });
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

  function urunSec(u, carpan = 1) {
    if (!u) return;
    if (u.birim === 'kg' && carpan > 1) bildir('Tartılı ürünün miktarı ağırlığıdır; çarpan kullanılmadı.', true);
    if (u.birim === 'kg') tartiAc(u, -1);
    else ekle(u, carpan * 1000);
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
  function sepetiBosalt() {
    sepet = [];
    $('alinan').value = '';
    sepetDegisti();
  }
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
    if (sepet.length === 0 || cikiliyor) return;
    o.preventDefault();
    o.returnValue = '';
  });

  function odemeSec(tur) {
    odeme = tur;
    sepetKaydet();
    sepetCiz();
  }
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
        yanit = await istek('/api/satis', {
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
      fisGoster(fis);
      if (ayarlar.yazici) fisYazdir(fis);
    } catch (e) {
      bildir('Satış kaydedilemedi: ' + e.message + ' Sepet korunuyor; yeniden deneyin.', true);
    } finally {
      satisSuruyor = false;
      $('tamamla').innerHTML = 'Satışı tamamla <kbd>F9</kbd>';
      paraUstuCiz();
    }
  }

  // ---- receipts ---------------------------------------------------------------------------
  let sonFis = null;

  function miktarMetni(k) {
    return k.birim === 'kg' ? kg(k.miktar_binde) + ' kg' : Math.floor(k.miktar_binde / 1000) + ' adet';
  }

  // Shows the receipt of a recorded sale in the till's dialog.
  function fisGoster(fis) {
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

  // Prints a receipt on the printer of the settings: the system's printer through a pop-up of
  // the receipt page, or a serial receipt printer. Returns when the receipt is on its way.
  async function fisYazdir(fis, deneme = false) {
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
    yaziciDurumu('Fiş yazdırma penceresi açıldı.');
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

  async function seriPortBul(ad) {
    if (!seriVar()) throw new Error('Seri yazıcı yalnızca Vorlek masaüstü uygulamasında kullanılabilir.');
    if (!ad) throw new Error('Satış › Ayarlar ekranından yazıcının portunu seçin.');
    const portlar = await navigator.serial.getPorts();
    const port = portlar.find((p) => ((p.getInfo && p.getInfo()) || {}).vorlekPort === ad);
    if (!port) throw new Error('“' + ad + '” portu bulunamadı. Yazıcının kablosunu denetleyin.');
    return port;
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

  $('fis-yazdir').addEventListener('click', () => {
    if (!sonFis) return;
    if (!ayarlar.yazici) {
      yaziciDurumu('Fiş yazıcısı seçilmemiş; Satış › Ayarlar ekranından seçin.', true);
      return;
    }
    fisYazdir(sonFis);
  });

  // Prints the latest recorded sale again, also after a restart of the till.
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

  function ozetYaz(o) {
    $('ozet-sayi').textContent = String(o.satis_sayisi);
    $('ozet-toplam').textContent = tl(o.toplam_kurus) + ' ₺';
  }

  $('tamamla').addEventListener('click', satisiTamamla);
  // ---- keyboard and scanner ----------------------------------------------------------------
  // A barcode scanner is a keyboard that types a whole code within a few milliseconds a key and
  // ends it with Enter. Such a burst is taken from whatever field had the focus (that field gets
  // its text back) and sold through search; an open weight or receipt dialog is closed for it.
  const TARAMA_ARALIK_MS = 60;
  const TARAMA_EN_AZ = 6;
  const tarama = { tuslar: '', son: 0, hedef: null, onceki: null, aramaOnceki: '' };

  function alanMi(h) {
    return h instanceof HTMLInputElement || h instanceof HTMLTextAreaElement;
  }

  function taramaIsle(kod) {
    const hedef = tarama.hedef;
    if (alanMi(hedef) && hedef !== $('arama') && tarama.onceki !== null) {
      hedef.value = tarama.onceki;
      hedef.dispatchEvent(new Event('input', { bubbles: true }));
    }
    // A factor typed in search before the scan ("3*") applies to it, wherever the focus was.
    const { carpan } = carpanAyir(tarama.aramaOnceki.trim());
    const onEk = carpan > 1 ? carpan + '*' : '';
    // Settings and the lock screen keep their fields; a scan there is not a sale.
    if (kilit.acik) {
      $('giris-hata').textContent = 'Kasa kilitli: okutulan barkod satışa eklenmedi.';
      return;
    }
    if ($('ayarlar').open) {
      bildir('Ayarlar açıkken okutulan barkod işlenmedi.', true);
      return;
    }
    for (const d of ['tarti', 'fis', 'onay']) if ($(d).open) $(d).close('iptal');
    $('arama').value = '';
    $('arama').focus();
    aramaIsle(onEk + kod);
  }

  document.addEventListener('keydown', (o) => {
    const simdi = performance.now();
    if (o.key.length === 1 && !o.ctrlKey && !o.altKey && !o.metaKey) {
      if (!tarama.tuslar || simdi - tarama.son > TARAMA_ARALIK_MS) {
        tarama.tuslar = '';
        tarama.hedef = o.target;
        tarama.onceki = alanMi(o.target) ? o.target.value : null;
        tarama.aramaOnceki = $('arama').value;
      }
      tarama.tuslar += o.key;
      tarama.son = simdi;
      return;
    }
    if (o.key === 'Enter') {
      const kod = tarama.tuslar;
      const hizli = simdi - tarama.son <= TARAMA_ARALIK_MS;
      tarama.tuslar = '';
      if (kod.length >= TARAMA_EN_AZ && hizli && /^\S+$/.test(kod)) {
        o.preventDefault();
        o.stopImmediatePropagation();
        taramaIsle(kod);
      }
      return;
    }
    if (o.key !== 'Shift') tarama.tuslar = '';
  }, true);

  document.addEventListener('keydown', (o) => {
    const acik = document.querySelector('dialog[open]');
    switch (o.key) {
      case 'F9':
        o.preventDefault();
        if (!acik) satisiTamamla();
        return;
      case 'F2':
        o.preventDefault();
        if (!acik) { $('arama').focus(); $('arama').select(); }
        return;
      case 'F4':
        o.preventDefault();
        if (!acik) { odemeSec('nakit'); $('alinan').focus(); $('alinan').select(); }
        return;
      case 'F5': // also keeps the page from reloading
        o.preventDefault();
        if (!acik) odemeSec('kart');
        return;
      case 'Escape':
        if (!acik && o.target === $('arama') && $('arama').value) {
          $('arama').value = '';
          aramaDegisti();
        }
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
      const o = await (await istek('/api/ozet', { cache: 'no-store' })).json();
      if (o && o.ok) ozetYaz(o);
    } catch (_) { /* the server is being restarted; the next round catches up */ }
  }
  setInterval(ozetYenile, 60000);

  // ---- scale -----------------------------------------------------------------------------
  // Reads weight lines from a scale through the desktop launcher's serial ports. Scales send
  // lines such as "ST,GS,+    1.250kg" (stable) or "US,GS,+    1.250kg" (in motion), "OL" when
  // overloaded and "ERR" on a fault; plain "1.250 kg" or "1250 g" lines are understood too.
  const terazi = { port: null, okuyucu: null, sabitBinde: 0, sonVeri: 0, sessiz: 0 };
  const TERAZI_SESSIZ_MS = 5000;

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
    clearTimeout(terazi.sessiz);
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
    terazi.sonVeri = 0;
    // The same panel reads a serial scale and a USB scale: only the port's name tells them apart.
    const bilgi = (port.getInfo && port.getInfo()) || {};
    $('terazi-port').textContent = 'Port: ' + (bilgi.vorlekPort || 'bilinmiyor');
    $('terazi-port').hidden = false;
    $('terazi-baglan').textContent = 'Bağlantıyı kes';
    $('terazi-baglan').disabled = false;
    // An open port is not a scale: any COM port opens. "Bağlı" waits for the first reading.
    teraziDurumu('Bekleniyor', 'uyari', 'Port açıldı; teraziden ağırlık bekleniyor…');
    clearTimeout(terazi.sessiz);
    terazi.sessiz = setTimeout(() => {
      if (terazi.port === port && !terazi.sonVeri) {
        teraziDurumu('Yanıt yok', 'uyari', 'Bu porttan veri gelmiyor. Terazinin açık olduğunu ve ' +
          'Satış › Ayarlar ekranında doğru portun seçildiğini denetleyin.');
      }
    }, TERAZI_SESSIZ_MS);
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
    clearTimeout(terazi.sessiz);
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
    const dugme = $('terazi-baglan');
    if (!seriVar()) {
      dugme.disabled = true;
      teraziDurumu('Kullanılamıyor', 'uyari', 'Terazi bağlantısı yalnızca Vorlek masaüstü ' +
        'uygulamasında çalışır. Tartılı ürünlerin ağırlığını elle girebilirsiniz.');
      return;
    }
    teraziDurumu('Bağlı değil', '', 'Teraziyi bağlamak için “Teraziye bağlan” düğmesine basın.');
    // Connects to the port chosen in the settings; with none chosen the settings are opened
    // to choose one. Nothing is opened by itself at start.
    dugme.addEventListener('click', async () => {
      if (terazi.port) {
        await teraziKapat();
        return;
      }
      if (!ayarlar.terazi_port) {
        ayarAc('Önce terazinin bağlı olduğu portu seçin.');
        return;
      }
      dugme.disabled = true;
      let port;
      try {
        port = await seriPortBul(ayarlar.terazi_port);
      } catch (e) {
        dugme.disabled = false;
        teraziDurumu('Bağlı değil', '', '“' + ayarlar.terazi_port + '” portu bulunamadı. Terazinin ' +
          'kablosunu denetleyin ya da Satış › Ayarlar ekranından başka bir port seçin.');
        return;
      }
      teraziBaglan(port);
    });
  }

  // ---- settings ---------------------------------------------------------------------------
  let ayarTaslak = null;

  let ayarSurumu = 0; // counts saves, so a late first load does not undo one

  async function ayarlariYukle() {
    const surum = ayarSurumu;
    try {
      const v = await (await istek('/api/ayarlar', { cache: 'no-store' })).json();
      if (v && v.ok && v.ayarlar && surum === ayarSurumu) ayarlar = { ...ayarlar, ...v.ayarlar };
    } catch (_) { /* the defaults stand: the settings screen shows and saves them */ }
  }

  function ayarCiz() {
    const t = ayarTaslak;
    $('ayar-terazi-port').textContent = t.terazi_port || 'Seçilmedi';
    $('ayar-terazi-kaldir').disabled = !t.terazi_port;
    $('ayar-yazici').value = t.yazici;
    $('ayar-yazici-port-satir').hidden = t.yazici !== 'seri';
    $('ayar-yazici-port').textContent = t.yazici_port || 'Seçilmedi';
    $('ayar-kagit').value = t.kagit;
    $('ayar-kilit').value = t.kilit_suresi;
    const seri = seriVar();
    $('ayar-terazi-sec').disabled = !seri;
    $('ayar-yazici-sec').disabled = !seri;
    $('ayar-deneme').disabled = !t.yazici;
  }

  function ayarAc(not = '') {
    ayarTaslak = { ...ayarlar };
    $('ayar-baslik').value = ayarTaslak.fis_basligi;
    $('ayar-hata').textContent = '';
    $('ayar-not').textContent = not || (seriVar() ? '' :
      'Seri portlar yalnızca Vorlek masaüstü uygulamasında seçilebilir.');
    ayarCiz();
    pencereAc($('ayarlar'));
  }

  // The launcher's port chooser is drawn over the page, not over a modal dialog's top layer:
  // the settings step aside while the cashier picks and come back with the draft intact.
  async function portSec() {
    $('ayarlar').close();
    try {
      const port = await navigator.serial.requestPort();
      return ((port.getInfo && port.getInfo()) || {}).vorlekPort || '';
    } catch (e) {
      const yok = e && /Bağlı seri cihaz bulunamadı/.test(e.message);
      $('ayar-hata').textContent = yok ? 'Bu bilgisayarda bağlı seri cihaz bulunamadı.' : 'Port seçilmedi.';
      return '';
    } finally {
      pencereAc($('ayarlar'));
    }
  }

  $('ayar-ac').addEventListener('click', () => ayarAc());
  $('ayar-iptal').addEventListener('click', () => $('ayarlar').close());
  $('ayar-terazi-sec').addEventListener('click', async () => {
    $('ayar-hata').textContent = '';
    const ad = await portSec();
    if (ad) { ayarTaslak.terazi_port = ad; ayarCiz(); }
  });
  $('ayar-terazi-kaldir').addEventListener('click', () => { ayarTaslak.terazi_port = ''; ayarCiz(); });
  $('ayar-yazici-sec').addEventListener('click', async () => {
    $('ayar-hata').textContent = '';
    const ad = await portSec();
    if (ad) { ayarTaslak.yazici_port = ad; ayarCiz(); }
  });
  $('ayar-yazici').addEventListener('change', () => { ayarTaslak.yazici = $('ayar-yazici').value; ayarCiz(); });
  $('ayar-kagit').addEventListener('change', () => { ayarTaslak.kagit = $('ayar-kagit').value; });
  $('ayar-kilit').addEventListener('change', () => { ayarTaslak.kilit_suresi = $('ayar-kilit').value; });

  async function ayarKaydet() {
    ayarTaslak.fis_basligi = $('ayar-baslik').value.replace(/\r\n?/g, '\n');
    if (ayarTaslak.yazici === 'seri' && !ayarTaslak.yazici_port) {
      $('ayar-hata').textContent = 'Seri fiş yazıcısı için yazıcının portunu seçin.';
      return false;
    }
    if (ayarTaslak.yazici === 'seri' && ayarTaslak.yazici_port === ayarTaslak.terazi_port) {
      $('ayar-hata').textContent = 'Terazi ve fiş yazıcısı aynı portu kullanamaz.';
      return false;
    }
    const { terazi_port, yazici, yazici_port, kagit, fis_basligi, kilit_suresi } = ayarTaslak;
    let v = null;
    try {
      const y = await istek('/api/ayarlar', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ terazi_port, yazici, yazici_port, kagit, fis_basligi, kilit_suresi }),
      });
      v = await y.json();
    } catch (_) {
      $('ayar-hata').textContent = 'Ayarlar kaydedilemedi: sunucuya ulaşılamadı.';
      return false;
    }
    if (!v || !v.ok) {
      $('ayar-hata').textContent = 'Ayarlar kaydedilemedi: ' + ((v && v.mesaj) || 'bilinmeyen hata.');
      return false;
    }
    const eskiTerazi = ayarlar.terazi_port;
    ayarSurumu++;
    ayarlar = { ...ayarlar, ...v.ayarlar };
    ayarTaslak = { ...ayarlar };
    if (terazi.port && eskiTerazi !== ayarlar.terazi_port) await teraziKapat();
    return true;
  }

  $('ayarlar-form').addEventListener('submit', async (o) => {
    o.preventDefault();
    if (await ayarKaydet()) {
      $('ayarlar').close();
      bildir('Ayarlar kaydedildi.');
    }
  });
  // The test print uses the settings on the screen, so they are saved first.
  $('ayar-deneme').addEventListener('click', async () => {
    if (!(await ayarKaydet())) return;
    ayarCiz();
    await fisYazdir(null, true);
  });

  // ---- sign-out and the idle lock ----------------------------------------------------------
  // The till locks after the idle time of its settings. The server keeps its own count from the
  // page's reports of the cashier's work and refuses every call once it runs out, so a locked
  // page cannot be worked from outside either; the lock only covers the page, which keeps the
  // basket, an open dialog with what was typed in it and the amount received as they were.
  const kilit = { acik: false, son: performance.now(), odak: null };
  // Reports of work: the first at once, then at most one every KALP_MS, the last one after the
  // latest key or touch, so the server never counts from earlier than the page does.
  const KALP_MS = 20000;
  const kalp = { son: -Infinity, zaman: 0 };
  let cikiliyor = false;

  const kilitSuresiMs = () => (Number(ayarlar.kilit_suresi) || 0) * 60000;

  function kalpGonder() {
    kalp.son = performance.now();
    istek('/api/etkinlik', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' })
      .catch(() => { /* the server is being restarted; the next report catches up */ });
  }

  function etkinlik() {
    if (kilit.acik) return;
    kilit.son = performance.now();
    if (!kilitSuresiMs() || kalp.zaman) return;
    const kalan = kalp.son + KALP_MS - kilit.son;
    if (kalan <= 0) kalpGonder();
    else kalp.zaman = setTimeout(() => { kalp.zaman = 0; if (!kilit.acik) kalpGonder(); }, kalan);
  }
  for (const tur of ['keydown', 'pointerdown', 'wheel', 'touchstart']) {
    document.addEventListener(tur, etkinlik, { capture: true, passive: true });
  }

  // Puts the lock screen above a dialog opened after it.
  function kilitUsteAl() {
    const d = $('kilit');
    if (d.open) d.close();
    d.showModal();
    ($('giris-eposta').value ? $('giris-parola') : $('giris-eposta')).focus();
  }

  // Locks the page; `sunucuya` also locks the session on the server at once.
  function kilitle(sunucuya) {
    if (kilit.acik) return;
    kilit.acik = true;
    kilit.odak = document.activeElement;
    clearTimeout(kalp.zaman);
    kalp.zaman = 0;
    if (sunucuya) {
      fetch('/api/kilitle', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' })
        .catch(() => { /* the server counts the idle time itself */ });
    }
    $('giris-parola').value = '';
    $('giris-hata').textContent = '';
    if (!$('giris-eposta').value) $('giris-eposta').value = veri.kullanici.eposta;
    kilitUsteAl();
  }

  function kilidiAc(kullanici) {
    kilit.acik = false;
    kilit.son = performance.now();
    kalp.son = kilit.son; // the sign-in itself restarted the server's count
    if (kullanici && kullanici.ad) {
      $('kasiyer-adi').textContent = kullanici.ad;
      $('cikis').title = 'Çıkış yap (' + kullanici.ad + ')';
    }
    $('kilit').close();
    const odak = kilit.odak;
    kilit.odak = null;
    if (odak && odak.isConnected && typeof odak.focus === 'function') odak.focus();
  }

  // Esc does not take the lock screen away.
  $('kilit').addEventListener('cancel', (o) => o.preventDefault());
  $('kilit').addEventListener('close', () => { if (kilit.acik && !$('kilit').open) $('kilit').showModal(); });
  document.addEventListener('keydown', (o) => {
    if (kilit.acik && o.key === 'Escape') o.preventDefault();
  }, true);

  setInterval(() => {
    const ms = kilitSuresiMs();
    if (!kilit.acik && ms > 0 && performance.now() - kilit.son >= ms) kilitle(true);
  }, 1000);

  let kilitGonderiliyor = false;
  $('giris').addEventListener('submit', async (o) => {
    o.preventDefault();
    if (kilitGonderiliyor) return;
    const eposta = $('giris-eposta').value.trim();
    const parola = $('giris-parola').value;
    if (!eposta || !parola) {
      $('giris-hata').textContent = 'E-posta adresinizi ve parolanızı girin.';
      (eposta ? $('giris-parola') : $('giris-eposta')).focus();
      return;
    }
    kilitGonderiliyor = true;
    $('giris-gir').disabled = true;
    $('giris-hata').textContent = '';
    try {
      const y = await fetch('/api/giris', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ eposta, parola }),
        cache: 'no-store',
      });
      let v = null;
      try { v = await y.json(); } catch (_) { /* not JSON */ }
      if (y.ok && v && v.ok) {
        $('giris-parola').value = '';
        if (v.kilit_suresi !== undefined) ayarlar.kilit_suresi = String(v.kilit_suresi);
        kilidiAc(v.kullanici);
        return;
      }
      $('giris-hata').textContent = (v && v.mesaj) || 'Giriş yapılamadı; yeniden deneyin.';
      $('giris-parola').value = '';
      $('giris-parola').focus();
    } catch (_) {
      $('giris-hata').textContent = 'Sunucuya ulaşılamadı; biraz sonra yeniden deneyin.';
    } finally {
      kilitGonderiliyor = false;
      $('giris-gir').disabled = false;
    }
  });

  // Signing out keeps the basket on this computer: it is there again after the next sign-in.
  $('cikis').addEventListener('click', async () => {
    try {
      await fetch('/api/cikis', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' });
    } catch (_) {
      bildir('Sunucuya ulaşılamadı; çıkış yapılamadı.', true);
      return;
    }
    cikiliyor = true;
    location.replace('/');
  });

  // ---- start -----------------------------------------------------------------------------
  sepetYukle();
  izgaraKur();
  sepetCiz();
  teraziHazirla();
  ayarlariYukle();
})();
