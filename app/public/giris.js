// Sign-in page of the till: sends the e-mail and password and opens the till once the server
// has signed the cashier in. A barcode scanner's burst of keys is not taken as a password.
(() => {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const TARAMA_ARALIK_MS = 60;
  const TARAMA_EN_AZ = 6;
  const tarama = { tuslar: '', son: 0, alan: null, onceki: '' };

  function hata(metin) {
    $('giris-hata').textContent = metin;
  }

  // A scanner types a whole code within a few milliseconds a key and ends it with Enter: the
  // field gets its text back and nothing is sent.
  document.addEventListener('keydown', (o) => {
    const simdi = performance.now();
    if (o.key.length === 1 && !o.ctrlKey && !o.altKey && !o.metaKey) {
      if (!tarama.tuslar || simdi - tarama.son > TARAMA_ARALIK_MS) {
        tarama.tuslar = '';
        tarama.alan = o.target instanceof HTMLInputElement ? o.target : null;
        tarama.onceki = tarama.alan ? tarama.alan.value : '';
      }
      tarama.tuslar += o.key;
      tarama.son = simdi;
      return;
    }
    if (o.key === 'Enter') {
      const kod = tarama.tuslar;
      tarama.tuslar = '';
      if (kod.length >= TARAMA_EN_AZ && simdi - tarama.son <= TARAMA_ARALIK_MS && /^\S+$/.test(kod)) {
        o.preventDefault();
        o.stopImmediatePropagation();
        if (tarama.alan) tarama.alan.value = tarama.onceki;
        hata('Önce giriş yapın; okutulan barkod işlenmedi.');
      }
      return;
    }
    if (o.key !== 'Shift') tarama.tuslar = '';
  }, true);

  let gonderiliyor = false;
  $('giris').addEventListener('submit', async (o) => {
    o.preventDefault();
    if (gonderiliyor) return;
    const eposta = $('giris-eposta').value.trim();
    const parola = $('giris-parola').value;
    if (!eposta || !parola) {
      hata('E-posta adresinizi ve parolanızı girin.');
      (eposta ? $('giris-parola') : $('giris-eposta')).focus();
      return;
    }
    gonderiliyor = true;
    $('giris-gir').disabled = true;
    hata('');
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
        location.replace('/');
        return;
      }
      hata((v && v.mesaj) || 'Giriş yapılamadı; yeniden deneyin.');
      $('giris-parola').value = '';
      $('giris-parola').focus();
    } catch (_) {
      hata('Sunucuya ulaşılamadı; biraz sonra yeniden deneyin.');
    } finally {
      gonderiliyor = false;
      $('giris-gir').disabled = false;
    }
  });

  (($('giris-eposta').value ? $('giris-parola') : $('giris-eposta'))).focus();
})();
