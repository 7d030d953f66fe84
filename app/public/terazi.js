// The weighing panel: reads weight lines from a scale through the desktop launcher's serial
// ports. Scales send lines such as "ST,GS,+    1.250kg" (stable) or "US,GS,+    1.250kg" (in
// motion), "OL" when overloaded and "ERR" on a fault; plain "1.250 kg" or "1250 g" lines are
// understood too. The port chosen in the settings is connected when the till opens and on
// "Teraziye bağlan".
import { ayarAc, ayarlar } from './ayarlar.js';
import { kg } from './bicim.js';
import { $, seriPortBul, seriVar } from './ekran.js';

// `port` while connected; `sabitBinde` the latest stable weight (0 when there is none).
export const terazi = { port: null, okuyucu: null, sabitBinde: 0, sonVeri: 0, sessiz: 0 };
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

export async function teraziKapat() {
  const port = terazi.port;
  terazi.port = null;
  try { if (terazi.okuyucu) await terazi.okuyucu.cancel(); } catch (_) { /* closed already */ }
  try { await port.close(); } catch (_) { /* closed already */ }
  teraziKoptu('Terazi bağlantısı kesildi.');
}

// Connects to the port of the settings; a port the launcher does not list is said on the panel.
async function ayarliPortaBaglan() {
  const dugme = $('terazi-baglan');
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
  if (!terazi.port) teraziBaglan(port);
}

export function teraziHazirla() {
  const dugme = $('terazi-baglan');
  if (!seriVar()) {
    dugme.disabled = true;
    teraziDurumu('Kullanılamıyor', 'uyari', 'Terazi bağlantısı yalnızca Vorlek masaüstü ' +
      'uygulamasında çalışır. Tartılı ürünlerin ağırlığını elle girebilirsiniz.');
    return;
  }
  teraziDurumu('Bağlı değil', '', 'Teraziyi bağlamak için “Teraziye bağlan” düğmesine basın.');
  // With no port chosen the settings are opened to choose one.
  dugme.addEventListener('click', async () => {
    if (terazi.port) {
      await teraziKapat();
      return;
    }
    if (!ayarlar.terazi_port) {
      ayarAc('Önce terazinin bağlı olduğu portu seçin.');
      return;
    }
    ayarliPortaBaglan();
  });
}

// Connects the scale of the settings by itself when the till opens, without a dialog: a till
// restarted in the middle of the day weighs again at once.
export function teraziKendiligindenBaglan() {
  if (!seriVar() || !ayarlar.terazi_port || terazi.port || $('terazi-baglan').disabled) return;
  ayarliPortaBaglan();
}
