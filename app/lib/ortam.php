<?php
// Paths, settings and the application log. The launcher hands every PHP process its folders
// through the TULVIK_* environment; without it (a developer's own run) everything lives in
// app/yerel.
declare(strict_types=1);

const TULVIK_VT_ADI = 'tulvik.sqlite';

// The till's day, its receipt numbers and times are Turkish time. PHP's default zone is UTC (a
// missing or unknown setting gives UTC too), which no shop in Turkey chooses: only another real
// zone set in php.ini is kept.
function saatDilimiHazirla(): void
{
    $utc = ['utc', 'etc/utc', 'universal', 'etc/universal', 'zulu', 'etc/zulu', 'uct', 'etc/uct'];
    if (in_array(strtolower(date_default_timezone_get()), $utc, true)) {
        date_default_timezone_set('Europe/Istanbul');
    }
}
saatDilimiHazirla();

function ortamDegeri(string $ad): string
{
    $deger = getenv($ad);
    return is_string($deger) ? $deger : '';
}

function yerelKlasor(): string
{
    return dirname(__DIR__) . DIRECTORY_SEPARATOR . 'yerel';
}

function depoKlasoru(): string
{
    $depo = ortamDegeri('TULVIK_DEPO');
    return $depo !== '' ? rtrim($depo, '/\\') : yerelKlasor() . DIRECTORY_SEPARATOR . 'depo';
}

function configDosyasi(): string
{
    $yol = ortamDegeri('TULVIK_CONFIG');
    return $yol !== '' ? $yol : yerelKlasor() . DIRECTORY_SEPARATOR . 'config.php';
}

function vtDosyasi(): string
{
    return depoKlasoru() . DIRECTORY_SEPARATOR . TULVIK_VT_ADI;
}

function urunKodu(): string
{
    $kod = strtolower(ortamDegeri('TULVIK_URUN'));
    return preg_match('/^[a-z0-9_-]{1,32}$/', $kod) ? $kod : 'tulvik';
}

// Display name of the product the launcher serves.
function urunAdi(): string
{
    return strtoupper(urunKodu());
}

function masaustuSurumu(): string
{
    return ortamDegeri('TULVIK_MASAUSTU_SURUM');
}

// Creates a folder with its parents, owner access only; true when it exists afterwards.
function klasorHazirla(string $klasor): bool
{
    if (is_dir($klasor)) {
        return true;
    }
    return @mkdir($klasor, 0700, true) || is_dir($klasor);
}

// Returns the company settings written at set-up, or null while the company is not set up
// (or the file cannot be read as such).
function configOku(): ?array
{
    $yol = configDosyasi();
    if (!is_file($yol)) {
        return null;
    }
    try {
        $ayar = (static function (string $dosya) {
            return include $dosya;
        })($yol);
    } catch (Throwable $e) {
        gunluk('config okunamadı: %s', $e->getMessage());
        return null;
    }
    return is_array($ayar) ? $ayar : null;
}

// Keeps control characters (line breaks above all) out of a log line.
function gunlukDegeri(mixed $deger): string
{
    $metin = is_scalar($deger) || $deger === null ? (string) $deger : json_encode($deger);
    return preg_replace('/[\x00-\x1f\x7f]/u', ' ', (string) $metin) ?? '';
}

// Appends one line to the day's log in depo/logs. Never fails towards the caller.
function gunluk(string $bicim, mixed ...$degerler): void
{
    $klasor = depoKlasoru() . DIRECTORY_SEPARATOR . 'logs';
    if (!klasorHazirla($klasor)) {
        return;
    }
    $satir = date('Y-m-d H:i:s') . ' ' . vsprintf($bicim, array_map('gunlukDegeri', $degerler)) . "\n";
    $dosya = $klasor . DIRECTORY_SEPARATOR . 'uygulama-' . date('Y-m-d') . '.log';
    @file_put_contents($dosya, $satir, FILE_APPEND | LOCK_EX);
}

// Writes a file whole: a temporary file in the same folder, flushed, then renamed over the
// target, so a reader sees either the old content or the new one.
function dosyaYazAtomik(string $hedef, string $icerik, int $kip = 0600): bool
{
    $gecici = $hedef . '.' . bin2hex(random_bytes(6)) . '.tmp';
    $f = @fopen($gecici, 'xb');
    if ($f === false) {
        return false;
    }
    $tamam = fwrite($f, $icerik) === strlen($icerik) && fflush($f);
    if ($tamam && function_exists('fsync')) {
        $tamam = @fsync($f);
    }
    $tamam = fclose($f) && $tamam;
    @chmod($gecici, $kip);
    if (!$tamam || !@rename($gecici, $hedef)) {
        @unlink($gecici);
        return false;
    }
    return true;
}

// Number of characters of a UTF-8 text (mbstring is not always there).
function harfSayisi(string $metin): int
{
    $n = preg_match_all('/./us', $metin);
    return $n === false ? strlen($metin) : $n;
}

// Formats kuruş as Turkish lira: 1234567 -> "12.345,67".
function tlBicim(int $kurus): string
{
    $isaret = $kurus < 0 ? '-' : '';
    return $isaret . number_format(abs($kurus) / 100, 2, ',', '.');
}
