<?php
// A router that tells what the server process was given.
header('Content-Type: application/json');
echo json_encode(['urun' => getenv('TULVIK_URUN'), 'yol' => $_SERVER['REQUEST_URI'], 'pid' => getmypid()]);
