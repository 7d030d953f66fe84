// Sign-out and the idle lock. The till locks after the idle time of its settings. The server
// keeps its own count from the page's reports of the cashier's work and refuses every call once
// it runs out, so a locked page cannot be worked from outside either; the lock only covers the
// page, which keeps the basket, an open dialog with what was typed in it and the amount
// received as they were.
import { $, bildir } from './ekran.js';
import { girisFormu } from './giris_istegi.js';

const kilit = { acik: false, son: performance.now(), odak: null, kullanici: null, sureMs: () => 0 };
// Reports of work: the first at once, then at most one every KALP_MS, the last one after the
// latest key or touch, so the server never counts from earlier than the page does.
const KALP_MS = 20000;
const kalp = { son: -Infinity, zaman: 0 };
let cikiliyor = false;

export const kilitliMi = () => kilit.acik;
// Whether the page is being left by the cashier's sign-out (nothing to ask then).
export const cikiliyorMu = () => cikiliyor;

// Opens a dialog as the top one; while the till is locked the lock screen stays above it.
export function pencereAc(d) {
  if (!d.open) d.showModal();
  if (kilit.acik && d !== $('kilit')) kilitUsteAl();
}

// Calls the till's server. A refusal for want of a signed-in, unlocked session locks the
// page: everything on it stays as it is and the cashier signs in again on the lock screen.
export async function istek(adres, secenek) {
  const y = await fetch(adres, secenek);
  if (y.status === 401) kilitle(false);
  return y;
}

function kalpGonder() {
  kalp.son = performance.now();
  istek('/api/etkinlik', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' })
    .catch(() => { /* the server is being restarted; the next report catches up */ });
}

function etkinlik() {
  if (kilit.acik) return;
  kilit.son = performance.now();
  if (!kilit.sureMs() || kalp.zaman) return;
  const kalan = kalp.son + KALP_MS - kilit.son;
  if (kalan <= 0) kalpGonder();
  else kalp.zaman = setTimeout(() => { kalp.zaman = 0; if (!kilit.acik) kalpGonder(); }, kalan);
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
  if (!$('giris-eposta').value) $('giris-eposta').value = kilit.kullanici.eposta;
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

// Sets the lock up for the signed-in `kullanici`; `sureMs()` is the idle time of the settings
// (0: off) and `sureGeldi(dakika)` takes the one the server sends with a sign-in.
export function kilitKur(kullanici, sureMs, sureGeldi) {
  kilit.kullanici = kullanici;
  kilit.sureMs = sureMs;
  for (const tur of ['keydown', 'pointerdown', 'wheel', 'touchstart']) {
    document.addEventListener(tur, etkinlik, { capture: true, passive: true });
  }
  // Esc does not take the lock screen away.
  $('kilit').addEventListener('cancel', (o) => o.preventDefault());
  $('kilit').addEventListener('close', () => { if (kilit.acik && !$('kilit').open) $('kilit').showModal(); });
  document.addEventListener('keydown', (o) => {
    if (kilit.acik && o.key === 'Escape') o.preventDefault();
  }, true);

  setInterval(() => {
    const ms = kilit.sureMs();
    if (!kilit.acik && ms > 0 && performance.now() - kilit.son >= ms) kilitle(true);
  }, 1000);

  girisFormu((v) => {
    if (v.kilit_suresi !== undefined) sureGeldi(String(v.kilit_suresi));
    kilidiAc(v.kullanici);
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
}
