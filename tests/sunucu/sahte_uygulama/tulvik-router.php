<?php
// A router that tells what the server process was given. VORLEK_SAHTE_GECIKME_MS makes every
// answer that much slower.
$gecikme = (int) getenv('VORLEK_SAHTE_GECIKME_MS');
if ($gecikme > 0) {
    usleep($gecikme * 1000);
}
// "/bekle" waits (at most 5 s) until "/birak" has been served, and tells whether it saw that:
// only a server that serves requests side by side answers it with true.
$isaret = getenv('TULVIK_DEPO') . '/birakildi';
$gordu = null;
if ($_SERVER['REQUEST_URI'] === '/birak') {
    touch($isaret);
} elseif ($_SERVER['REQUEST_URI'] === '/bekle') {
    $gordu = false;
    for ($i = 0; $i < 250 && !$gordu; $i++) {
        clearstatcache();
        $gordu = file_exists($isaret);
        if (!$gordu) {
            usleep(20000);
        }
    }
}
header('Content-Type: application/json');
// The server that answers is one process or a group of them (PHP's workers): "grup" names the
// group's head, the process that the launcher started.
echo json_encode(['urun' => getenv('TULVIK_URUN'), 'yol' => $_SERVER['REQUEST_URI'], 'pid' => getmypid(),
    'grup' => function_exists('posix_getpgid') ? posix_getpgid(0) : getmypid(), 'gordu' => $gordu,
    'ini' => ini_get_all(null, false)]);
