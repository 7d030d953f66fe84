<?php
// Page of the start-up measurement: it reports its load event (and, in the launcher, the
// bridge's first reply) to "/olay?...", which this router writes with the arrival time.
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
  var kimlik = new URLSearchParams(location.search).get('k') || '';
  function bildir(s) { fetch('/olay?' + kimlik + ' ' + s).catch(function () {}); }
  addEventListener('load', function () {
    bildir('yuklendi');
    if (window.__vorlek) {
      window.__vorlek.cagir('surum').then(function () { bildir('kopru'); }, function () {});
    }
  });
</script></body></html>
