<?php
// A router that tells what the server process was given. VORLEK_SAHTE_GECIKME_MS makes every
// answer that much slower.
$gecikme = (int) getenv('VORLEK_SAHTE_GECIKME_MS');
if ($gecikme > 0) {
    usleep($gecikme * 1000);
}
header('Content-Type: application/json');
echo json_encode(['urun' => getenv('TULVIK_URUN'), 'yol' => $_SERVER['REQUEST_URI'], 'pid' => getmypid()]);
