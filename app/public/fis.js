// A receipt opened to be printed prints itself once and closes its pop-up afterwards.
(() => {
  'use strict';
  if (document.body.dataset.yazdir !== '1') return;
  window.addEventListener('afterprint', () => setTimeout(() => window.close(), 100));
  // print() returns once the print dialog is done, printed or cancelled: the pop-up closes
  // either way (not every engine tells a cancelled print by "afterprint").
  window.addEventListener('load', () => setTimeout(() => {
    window.print();
    setTimeout(() => window.close(), 100);
  }, 50));
})();
