// A barcode scanner is a keyboard that types a whole code within a few milliseconds a key and
// ends it with Enter. Keys are timed by the moment they were pressed (the event's own time
// stamp, which the system gives each key as it arrives), not by the moment the page gets round
// to them: a busy computer hands the page its keys late, but a scanner's keys keep their pace
// and a person's keep theirs. Used on the sign-in page and on the till.

export const TARAMA_ARALIK_MS = 60;
export const TARAMA_EN_AZ = 6;

export function alanMi(h) {
  return h instanceof HTMLInputElement || h instanceof HTMLTextAreaElement;
}

// Watches the document's keys. A burst that ends in Enter is kept from the page and handed to
// `bitti(kod, { hedef, onceki, ek })`: the element that had the focus at its first key, that
// field's text before it (null outside a field) and what `baslarken(hedef)` returned then.
// Returns `suruyor()`: whether the latest keys are part of a burst.
export function taramaIzle(bitti, baslarken = () => null) {
  const t = { tuslar: '', son: -Infinity, hedef: null, onceki: null, ek: null };
  document.addEventListener('keydown', (o) => {
    const an = o.timeStamp;
    if (o.key.length === 1 && !o.ctrlKey && !o.altKey && !o.metaKey) {
      if (!t.tuslar || an - t.son > TARAMA_ARALIK_MS) {
        t.tuslar = '';
        t.hedef = o.target;
        t.onceki = alanMi(o.target) ? o.target.value : null;
        t.ek = baslarken(o.target);
      }
      t.tuslar += o.key;
      t.son = an;
      return;
    }
    if (o.key === 'Enter') {
      const kod = t.tuslar;
      const hizli = an - t.son <= TARAMA_ARALIK_MS;
      t.tuslar = '';
      if (kod.length >= TARAMA_EN_AZ && hizli && /^\S+$/.test(kod)) {
        o.preventDefault();
        o.stopImmediatePropagation();
        bitti(kod, { hedef: t.hedef, onceki: t.onceki, ek: t.ek });
      }
      return;
    }
    if (o.key !== 'Shift') t.tuslar = '';
  }, true);
  return { suruyor: () => t.tuslar.length >= 2 };
}
