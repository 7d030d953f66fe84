<?php
// Router of the start-up measurement on the sample application's till: it hands every
// request to the application's own router (PENCERE_UYGULAMA names its folder) and adds to
// each HTML page a script that reports the load event (and, in the launcher, the bridge's
// first reply) to "/olay?...", which this router writes with the arrival time to the file
// PENCERE_KAYIT. The run's name comes from "k" in the address (the browser) or from
// PENCERE_KIMLIK (the launcher, which opens its server's bare address); with "gidis=1" in
// the address or PENCERE_GIDIS=1 the page then times the bridge as bench/pencere_sunucu.php.
$uri = $_SERVER['REQUEST_URI'];
if (strncmp($uri, '/olay?', 6) === 0) {
    $satir = sprintf("%.6f %s\n", microtime(true), rawurldecode(substr($uri, 6)));
    file_put_contents(getenv('PENCERE_KAYIT'), $satir, FILE_APPEND | LOCK_EX);
    header('Content-Type: text/plain');
    echo 'ok';
    return true;
}

$kimlik = isset($_GET['k']) ? (string) $_GET['k'] : (string) getenv('PENCERE_KIMLIK');
$gidis = (isset($_GET['gidis']) && $_GET['gidis'] === '1') || getenv('PENCERE_GIDIS') === '1';

ob_start(function (string $govde) use ($kimlik, $gidis): string {
    $html = false;
    foreach (headers_list() as $baslik) {
        if (stripos($baslik, 'content-type: text/html') === 0) {
            $html = true;
        }
    }
    $son = strripos($govde, '</body>');
    if (!$html || $son === false) {
        return $govde;
    }
    $betik = '<script>(function () {'
        . 'var kimlik = ' . json_encode($kimlik) . ', gidis = ' . ($gidis ? 'true' : 'false') . ';'
        . <<<'JS'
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
        if (gidis) gidisOlc().catch(function () {});
      }, function () {});
    }
  });
})();</script>
JS;
    return substr($govde, 0, $son) . $betik . substr($govde, $son);
});
$sonuc = require getenv('PENCERE_UYGULAMA') . '/tulvik-router.php';
ob_end_flush();
return $sonuc;
