<?php
// Page of the start-up measurement: it reports its load event (and, in the launcher, the
// bridge's first reply) to "/olay?...", which this router writes with the arrival time.
// With "gidis=1" in its address the page then times 40 blocks of 50 bridge calls made one
// after the other, and reports the median and the largest of the blocks' mean times per call
// in milliseconds ("gidis:<median>:<largest>"): WebKit gives performance.now() a 1 ms
// resolution, too coarse to time one call.
$uri = $_SERVER['REQUEST_URI'];
if (strncmp($uri, '/olay?', 6) === 0) {
    $satir = sprintf("%.6f %s\n", microtime(true), rawurldecode(substr($uri, 6)));
    file_put_contents(getenv('PENCERE_KAYIT'), $satir, FILE_APPEND | LOCK_EX);
    header('Content-Type: text/plain');
    echo 'ok';
    return true;
}
header('Content-Type: text/html; charset=utf-8');
?><!doctype html>
<html lang="tr"><head><meta charset="utf-8"><title>Kasa</title>
<style>body{margin:0;font:24px sans-serif;background:#1f6f5c;color:#fff}main{padding:40px}</style>
</head><body><main><h1>Kasa</h1><p>Ölçüm sayfası</p></main>
<script>
  var sorgu = new URLSearchParams(location.search);
  var kimlik = sorgu.get('k') || '';
  function bildir(s) { fetch('/olay?' + kimlik + ' ' + s).catch(function () {}); }
  async function gidisOlc() {
    var sureler = [];
    for (var b = 0; b < 40; b++) {
      var bas = performance.now();
      for (var i = 0; i < 50; i++) await window.__vorlek.cagir('surum');
      sureler.push((performance.now() - bas) / 50);
    }
    sureler.sort(function (a, b) { return a - b; });
    bildir('gidis:' + sureler[20].toFixed(3) + ':' + sureler[39].toFixed(3));
  }
  addEventListener('load', function () {
    bildir('yuklendi');
    if (window.__vorlek) {
      window.__vorlek.cagir('surum').then(function () {
        bildir('kopru');
        if (sorgu.get('gidis') === '1') gidisOlc().catch(function () {});
      }, function () {});
    }
  });
</script></body></html>
