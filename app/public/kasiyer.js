// The cashier's keys and the barcode scanner on the till. A scan is taken from whatever field
// had the focus (that field gets its text back) and sold through search; an open weight or
// receipt dialog is closed for it. F9 completes the sale, F2 goes to search, F4 to cash, F5 to
// card.
import { $, bildir } from './ekran.js';
import { kilitliMi } from './kilit.js';
import { odemeSec } from './sepet.js';
import { alanMi, taramaIzle } from './tarama.js';

// Wires the keys up. `ara` has search find and sell what it is given, `aramaTemizlendi` has
// the grid follow an emptied search and `satisiTamamla` completes the sale. Returns the
// scanner's watch (see tarama.js).
export function kasiyerTuslari({ ara, aramaTemizlendi, satisiTamamla }) {
  const tarama = taramaIzle((kod, { hedef, onceki, ek: aramaOnceki }) => {
    if (alanMi(hedef) && hedef !== $('arama') && onceki !== null) {
      hedef.value = onceki;
      hedef.dispatchEvent(new Event('input', { bubbles: true }));
    }
    // Settings and the lock screen keep their fields; a scan there is not a sale.
    if (kilitliMi()) {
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
    // A factor typed in search before the scan ("3*") applies to it, wherever the focus was.
    ara(kod, aramaOnceki);
  }, () => $('arama').value);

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
          aramaTemizlendi();
        }
        return;
    }
    // A barcode scanner types wherever the focus is: outside a field, its keys go to search.
    if (!alanMi(o.target) && o.key.length === 1 && !o.ctrlKey && !o.altKey && !o.metaKey && !acik) {
      $('arama').focus();
    }
  });
  return tarama;
}
