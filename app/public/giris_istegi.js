// The sign-in form (sayfalar/giris_formu.php), on the sign-in page and on the till's lock
// screen alike: both fields must be filled, the server checks them and says why it refused
// (a wrong password, or the wait after too many of them).

const $ = (id) => document.getElementById(id);

export function girisHatasi(metin) {
  $('giris-hata').textContent = metin;
}

// While the server makes sign-ins wait after wrong passwords, the button waits too and the
// text counts the seconds down.
let bekleme = 0;
function beklet(saniye) {
  clearInterval(bekleme);
  const bitis = Date.now() + saniye * 1000;
  const ciz = () => {
    const kalan = Math.ceil((bitis - Date.now()) / 1000);
    if (kalan <= 0) {
      clearInterval(bekleme);
      bekleme = 0;
      $('giris-gir').disabled = false;
      girisHatasi('');
      return;
    }
    $('giris-gir').disabled = true;
    girisHatasi('Çok fazla hatalı deneme; ' + kalan + ' saniye sonra yeniden deneyin');
  };
  ciz();
  bekleme = setInterval(ciz, 1000);
}

// Sends the form when it is submitted; `girildi(yanit)` gets the server's reply once the
// cashier is signed in.
export function girisFormu(girildi) {
  let gonderiliyor = false;
  $('giris').addEventListener('submit', async (o) => {
    o.preventDefault();
    if (gonderiliyor || bekleme) return;
    const eposta = $('giris-eposta').value.trim();
    const parola = $('giris-parola').value;
    if (!eposta || !parola) {
      girisHatasi('E-posta adresinizi ve parolanızı girin.');
      (eposta ? $('giris-parola') : $('giris-eposta')).focus();
      return;
    }
    gonderiliyor = true;
    $('giris-gir').disabled = true;
    girisHatasi('');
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
        girildi(v);
        return;
      }
      girisHatasi((v && v.mesaj) || 'Giriş yapılamadı; yeniden deneyin.');
      $('giris-parola').value = '';
      $('giris-parola').focus();
      if (v && Number.isInteger(v.bekle) && v.bekle > 0) beklet(v.bekle);
    } catch (_) {
      girisHatasi('Sunucuya ulaşılamadı; biraz sonra yeniden deneyin.');
    } finally {
      gonderiliyor = false;
      if (!bekleme) $('giris-gir').disabled = false;
    }
  });
}
