// What every part of the till page uses: its elements, the notice at the bottom and the
// launcher's serial ports.

export const $ = (id) => document.getElementById(id);

let bildirimZamani = 0;
export function bildir(metin, hata = false) {
  const b = $('bildirim');
  b.textContent = metin;
  b.classList.toggle('hata', hata);
  b.classList.add('gorunur');
  clearTimeout(bildirimZamani);
  bildirimZamani = setTimeout(() => b.classList.remove('gorunur'), hata ? 6000 : 2600);
}

// Whether the page runs in the desktop launcher's window, whose bridge gives it serial ports.
export const seriVar = () => !!(window.__vorlek && window.__vorlek.masaustu && navigator.serial);

// The port named `ad` among those the launcher lets this page use; throws a Turkish reason.
export async function seriPortBul(ad) {
  if (!seriVar()) throw new Error('Seri yazıcı yalnızca Vorlek masaüstü uygulamasında kullanılabilir.');
  if (!ad) throw new Error('Satış › Ayarlar ekranından yazıcının portunu seçin.');
  const portlar = await navigator.serial.getPorts();
  const port = portlar.find((p) => ((p.getInfo && p.getInfo()) || {}).vorlekPort === ad);
  if (!port) throw new Error('“' + ad + '” portu bulunamadı. Yazıcının kablosunu denetleyin.');
  return port;
}
