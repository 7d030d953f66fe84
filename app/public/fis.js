// A receipt opened to be printed prints itself once and closes its pop-up afterwards.
(() => {
  'use strict';
  if (document.body.dataset.yazdir !== '1') return;
  window.addEventListener('afterprint', () => setTimeout(() => window.close(), 100));
  window.addEventListener('load', () => setTimeout(() => window.print(), 50));
})();
