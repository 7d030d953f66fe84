// Sign-in page of the till: opens the till once the server has signed the cashier in. A
// barcode scanner's burst of keys is not taken as a password: the field gets its text back
// and nothing is sent.
import { girisFormu, girisHatasi } from './giris_istegi.js';
import { alanMi, taramaIzle } from './tarama.js';

taramaIzle((kod, { hedef, onceki }) => {
  if (alanMi(hedef) && onceki !== null) hedef.value = onceki;
  girisHatasi('Önce giriş yapın; okutulan barkod işlenmedi.');
});
girisFormu(() => location.replace('/'));

const eposta = document.getElementById('giris-eposta');
(eposta.value ? document.getElementById('giris-parola') : eposta).focus();
