// The till's settings (scale port, receipt printer, paper, receipt heading, idle lock) as the
// server keeps them, and the settings dialog "Satış › Ayarlar".
import { $, bildir, seriVar } from './ekran.js';
import { istek, pencereAc } from './kilit.js';

// The settings as the server keeps them; defaults until they arrive.
export const ayarlar = { terazi_port: '', yazici: '', yazici_port: '', kagit: '80', fis_basligi: '',
  kilit_suresi: '0' };

let ayarTaslak = null;
let ayarSurumu = 0; // counts saves, so a late first load does not undo one
// What the rest of the till does when a save changes the scale's port, and for a test print.
const baglanti = { teraziPortuDegisti: async () => {}, denemeFisi: async () => {} };

export async function ayarlariYukle() {
  const surum = ayarSurumu;
  try {
    const v = await (await istek('/api/ayarlar', { cache: 'no-store' })).json();
    if (v && v.ok && v.ayarlar && surum === ayarSurumu) Object.assign(ayarlar, v.ayarlar);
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

// Opens the settings dialog on a draft of the settings, with `not` as its first line.
export function ayarAc(not = '') {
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
  Object.assign(ayarlar, v.ayarlar);
  ayarTaslak = { ...ayarlar };
  if (eskiTerazi !== ayarlar.terazi_port) await baglanti.teraziPortuDegisti();
  return true;
}

// Wires the dialog up: `teraziPortuDegisti()` runs after a save that changed the scale's
// port, `denemeFisi()` prints a test receipt with the saved settings.
export function ayarlarKur(teraziPortuDegisti, denemeFisi) {
  Object.assign(baglanti, { teraziPortuDegisti, denemeFisi });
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
    await baglanti.denemeFisi();
  });
}
