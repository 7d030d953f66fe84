<?php
// A command script with every kind of output the launcher must cope with; the command word
// (last argument) picks the case.
$komut = $argv[count($argv) - 1];
if ($komut === 'okumadan') {
    // Ends before it reads its input, as a script that fails at its start does.
    echo "girdi okunmadı\n";
    exit(4);
}
$girdi = stream_get_contents(STDIN);
switch ($komut) {
    case 'uyari':
        echo "Warning: bir uyarı\nNotice: bir not\n";
        echo json_encode(['ok' => true, 'mesaj' => 'tamam']), "\n";
        break;
    case 'bosluk':
        echo json_encode(['ok' => true, 'a' => 1]), "\n\n\r\n  \n";
        break;
    case 'null':
        echo "ön söz\nnull\n";
        break;
    case 'dizi':
        echo "[1,2]";
        break;
    case 'cikis':
        echo "yarım kaldı\n";
        exit(3);
    case 'cikis-json':
        echo json_encode(['ok' => false, 'mesaj' => 'uygulamanın sözü']);
        exit(2);
    case 'yanki':
        echo json_encode([
            'ok' => true,
            'girdi' => $girdi,
            'argv' => array_slice($argv, 1),
            'cwd' => getcwd(),
            'urun' => getenv('TULVIK_URUN'),
            'config' => getenv('TULVIK_CONFIG'),
            'depo' => getenv('TULVIK_DEPO'),
            'donanim' => getenv('TULVIK_DONANIM'),
            'surum' => getenv('TULVIK_MASAUSTU_SURUM'),
            'display_errors' => ini_get('display_errors'),
            'error_log' => ini_get('error_log'),
            'ini' => ini_get_all(null, false),
        ]);
        break;
    case 'takil':
        // Hangs, as a script stuck on a lock would, after telling its process id.
        file_put_contents(getenv('TULVIK_DEPO') . '/takilan.pid', getmypid());
        sleep(120);
        break;
    default:
        echo "bilinmeyen komut\n";
}
