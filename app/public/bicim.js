// Amounts and quantities as the till shows and reads them. Money is whole kuruş and
// quantities thousandths, as on the server, so the page shows exactly what gets recorded.

export function binlik(tam) {
  return String(tam).replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

export function tl(kurus) {
  const isaret = kurus < 0 ? '-' : '';
  const mutlak = Math.abs(kurus);
  return isaret + binlik(Math.floor(mutlak / 100)) + ',' + String(mutlak % 100).padStart(2, '0');
}

export function kg(binde) {
  return binlik(Math.floor(binde / 1000)) + ',' + String(binde % 1000).padStart(3, '0');
}

// "1,250" / "1.25" / "12" -> thousandths, or NaN.
export function ondalikBinde(metin) {
  const t = String(metin).trim().replace(/\s/g, '').replace(',', '.');
  if (!/^\d{1,6}(\.\d{0,3})?$/.test(t)) return NaN;
  return Math.round(parseFloat(t) * 1000);
}

// Lira as cashiers type it -> kuruş; null for nothing typed, NaN for what is not an amount.
export function tlKurus(metin) {
  const t = String(metin).trim().replace(/\s|₺/g, '');
  if (t === '') return null;
  // Accept "1.250,50", "1250,5", "1.250" (thousands) and "1250.50".
  const binlikli = /,/.test(t) || /^\d{1,3}(\.\d{3})+$/.test(t);
  const duz = binlikli ? t.replace(/\./g, '').replace(',', '.') : t;
  if (!/^\d{1,9}(\.\d{0,2})?$/.test(duz)) return NaN;
  return Math.round(parseFloat(duz) * 100);
}

export const kalemTutari = (fiyat, binde) => Math.floor((fiyat * binde + 500) / 1000);

export const icKdv = (tutar, oran) =>
  oran > 0 ? tutar - Math.floor((tutar * 200 + (100 + oran)) / ((100 + oran) * 2)) : 0;
