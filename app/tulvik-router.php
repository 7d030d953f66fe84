<?php
// Router of PHP's built-in web server (php -S 127.0.0.1:PORT tulvik-router.php, run in this
// folder). Every request comes here; files are served only from public/ and only by this
// script, so nothing else of the application folder is ever reachable over HTTP.
declare(strict_types=1);

require_once __DIR__ . '/lib/oturum.php';

const GOVDE_SINIRI = 256 * 1024;

function guvenlikBasliklari(): void
{
    header('X-Content-Type-Options: nosniff');
    header('Referrer-Policy: no-referrer');
}

function jsonYanit(array $veri, int $durum = 200): void
{
    http_response_code($durum);
    header('Content-Type: application/json; charset=utf-8');
    header('Cache-Control: no-store');
    echo json_encode($veri, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES | JSON_INVALID_UTF8_SUBSTITUTE);
}

function h(string $metin): string
{
    return htmlspecialchars($metin, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}

function sayfaGoster(string $sablon, array $degiskenler, int $durum = 200): void
{
    http_response_code($durum);
    header('Content-Type: text/html; charset=utf-8');
    header('Cache-Control: no-store');
    extract($degiskenler, EXTR_SKIP);
    require __DIR__ . '/sayfalar/' . $sablon . '.php';
}

function hataSayfasi(int $durum, string $baslik, string $aciklama): void
{
    sayfaGoster('hata', ['baslik' => $baslik, 'aciklama' => $aciklama], $durum);
}

// Files of public/ with a known type; anything else is not found.
function dosyaSun(string $yol): void
{
    $turler = [
        'css' => 'text/css; charset=utf-8',
        'js' => 'text/javascript; charset=utf-8',
        'svg' => 'image/svg+xml',
        'png' => 'image/png',
        'ico' => 'image/x-icon',
        'woff2' => 'font/woff2',
    ];
    $kok = realpath(__DIR__ . '/public');
    $dosya = realpath(__DIR__ . '/public/' . $yol);
    $uzanti = strtolower(pathinfo($yol, PATHINFO_EXTENSION));
    if ($kok === false || $dosya === false || !is_file($dosya)
        || !str_starts_with($dosya, $kok . DIRECTORY_SEPARATOR) || !isset($turler[$uzanti])) {
        hataSayfasi(404, 'Sayfa bulunamadı', 'İstenen dosya bu uygulamada yok.');
        return;
    }
    $etiket = '"' . dechex((int) filemtime($dosya)) . '-' . dechex((int) filesize($dosya)) . '"';
    header('ETag: ' . $etiket);
    header('Cache-Control: no-cache');
    if (($_SERVER['HTTP_IF_NONE_MATCH'] ?? '') === $etiket) {
        http_response_code(304);
        return;
    }
    header('Content-Type: ' . $turler[$uzanti]);
    header('Content-Length: ' . filesize($dosya));
    readfile($dosya);
}

// Opens the database for a request, creating or upgrading its schema when needed.
function istekVeritabani(): PDO
{
    $vt = vtAc();
    semaHazirla($vt);
    return $vt;
}

// A page on another site must not be able to make this till record a sale: a write takes a
// JSON body (which a foreign page cannot send without the browser asking first) and, when the
// browser names the page's origin, that origin must be this server.
function yazmaIstegiKabulMu(): bool
{
    $tur = strtolower(trim(explode(';', $_SERVER['CONTENT_TYPE'] ?? '')[0]));
    if ($tur !== 'application/json') {
        return false;
    }
    $koken = $_SERVER['HTTP_ORIGIN'] ?? '';
    return $koken === '' || $koken === 'http://' . ($_SERVER['HTTP_HOST'] ?? '');
}

// The JSON body of a write request that yazmaIstegiKabulMu accepts; otherwise answers the
// refusal (403) or `okunamadi` (400) itself and returns null.
function yazmaGovdesi(string $okunamadi): ?array
{
    if (!yazmaIstegiKabulMu()) {
        jsonYanit(['ok' => false, 'mesaj' => 'İstek reddedildi.'], 403);
        return null;
    }
    $istek = jsonGovde();
    if ($istek === null) {
        jsonYanit(['ok' => false, 'mesaj' => $okunamadi], 400);
    }
    return $istek;
}

function jsonGovde(): ?array
{
    $govde = file_get_contents('php://input', false, null, 0, GOVDE_SINIRI + 1);
    if ($govde === false || strlen($govde) > GOVDE_SINIRI) {
        return null;
    }
    try {
        $nesne = json_decode($govde, false, 16, JSON_THROW_ON_ERROR);
    } catch (JsonException) {
        return null;
    }
    return $nesne instanceof stdClass ? json_decode($govde, true, 16) : null;
}

function yontemIzinli(array $izinli): bool
{
    if (in_array($_SERVER['REQUEST_METHOD'], $izinli, true)) {
        return true;
    }
    header('Allow: ' . implode(', ', $izinli));
    jsonYanit(['ok' => false, 'mesaj' => 'Bu adres bu yöntemi kabul etmiyor.'], 405);
    return false;
}

// The refusal of a till route to a request without a signed-in, unlocked session.
function oturumYok(array $oturum): void
{
    header('Cache-Control: no-store');
    jsonYanit($oturum['durum'] === 'kilitli'
        ? ['ok' => false, 'oturum' => 'kilitli', 'mesaj' => 'Kasa kilitli; devam etmek için parolanızı girin.']
        : ['ok' => false, 'oturum' => 'yok', 'mesaj' => 'Oturum açılmamış; kasayı kullanmak için giriş yapın.'], 401);
}

// Sign-in, sign-out and the page's lock and activity reports.
function oturumYonlendir(string $yol): void
{
    if (!yontemIzinli(['POST'])) {
        return;
    }
    $istek = yazmaGovdesi('İstek okunamadı.');
    if ($istek === null) {
        return;
    }
    $vt = istekVeritabani();
    switch ($yol) {
        case '/api/giris':
            try {
                $kullanici = girisYap($vt, $istek['eposta'] ?? null, $istek['parola'] ?? null);
            } catch (GirisBeklemede $e) {
                header('Retry-After: ' . $e->saniye);
                jsonYanit(['ok' => false, 'mesaj' => $e->getMessage(), 'bekle' => $e->saniye], 429);
                return;
            }
            if ($kullanici === null) {
                jsonYanit(['ok' => false, 'mesaj' => GIRIS_HATALI], 401);
                return;
            }
            jsonYanit(['ok' => true, 'kullanici' => kullaniciOzeti($kullanici),
                'kilit_suresi' => ayarlariOku($vt)['kilit_suresi']]);
            return;
        case '/api/cikis':
            $oturum = oturumDurumu($vt, false);
            if (oturumAc(false)) {
                oturumKapat();
            }
            if ($oturum['durum'] !== 'yok') {
                gunluk('kasiyer çıkışı: %s', $oturum['kullanici']['eposta']);
            }
            jsonYanit(['ok' => true]);
            return;
        case '/api/kilitle':
            if (!oturumKilitle($vt)) {
                oturumYok(['durum' => 'yok']);
                return;
            }
            jsonYanit(['ok' => true]);
            return;
        case '/api/etkinlik':
            $oturum = oturumDurumu($vt, true);
            if ($oturum['durum'] !== 'acik') {
                oturumYok($oturum);
                return;
            }
            jsonYanit(['ok' => true]);
            return;
    }
}

function apiYonlendir(string $yol, ?array $config): void
{
    if ($config === null) {
        jsonYanit(['ok' => false, 'mesaj' => 'Firma kurulumu henüz yapılmamış.'], 503);
        return;
    }
    if (in_array($yol, ['/api/giris', '/api/cikis', '/api/kilitle', '/api/etkinlik'], true)) {
        oturumYonlendir($yol);
        return;
    }
    // Every other route is the till's and needs a signed-in, unlocked session. A write is the
    // cashier at work and restarts the idle time; the page's own background reads do not.
    $oturum = oturumDurumu(istekVeritabani(), $_SERVER['REQUEST_METHOD'] === 'POST');
    if ($oturum['durum'] !== 'acik') {
        oturumYok($oturum);
        return;
    }
    switch ($yol) {
        case '/api/urunler':
            if (yontemIzinli(['GET', 'HEAD'])) {
                jsonYanit(['ok' => true, 'urunler' => urunListesi(istekVeritabani())]);
            }
            return;
        case '/api/ozet':
            if (yontemIzinli(['GET', 'HEAD'])) {
                jsonYanit(['ok' => true] + gunOzeti(istekVeritabani()));
            }
            return;
        case '/api/satis':
            if (!yontemIzinli(['POST'])) {
                return;
            }
            $istek = yazmaGovdesi('Satış isteği okunamadı.');
            if ($istek === null) {
                return;
            }
            $vt = istekVeritabani();
            try {
                $fis = satisKaydet($vt, $istek);
            } catch (KasaHatasi $e) {
                jsonYanit(['ok' => false, 'mesaj' => $e->getMessage()], 422);
                return;
            }
            if (empty($fis['tekrar'])) {
                // The main file alone must hold every sale: the server is ended with a kill
                // (no checkpoint on close) and tools outside SQLite copy only that file.
                try {
                    $vt->query('PRAGMA wal_checkpoint(PASSIVE)')->fetchAll();
                } catch (PDOException) {
                    // A checkpoint that cannot run now runs with a later sale.
                }
                gunluk('satış %s: %s TL, %s, %d kalem', $fis['fis_no'], tlBicim($fis['toplam_kurus']),
                    $fis['odeme'], count($fis['kalemler']));
            }
            jsonYanit($fis + ['gun_ozeti' => gunOzeti($vt)], empty($fis['tekrar']) ? 201 : 200);
            return;
        case '/api/ayarlar':
            if (!yontemIzinli(['GET', 'HEAD', 'POST'])) {
                return;
            }
            $vt = istekVeritabani();
            if ($_SERVER['REQUEST_METHOD'] !== 'POST') {
                jsonYanit(['ok' => true, 'ayarlar' => ayarlariOku($vt)]);
                return;
            }
            $istek = yazmaGovdesi('Ayarlar okunamadı.');
            if ($istek === null) {
                return;
            }
            try {
                $ayarlar = ayarlariYaz($vt, $istek);
            } catch (KasaHatasi $e) {
                jsonYanit(['ok' => false, 'mesaj' => $e->getMessage()], 422);
                return;
            }
            gunluk('kasa ayarları değişti: %s', implode(', ', array_keys($istek)));
            jsonYanit(['ok' => true, 'ayarlar' => $ayarlar]);
            return;
        case '/api/fis':
            if (yontemIzinli(['GET', 'HEAD'])) {
                $fis = fisBul(istekVeritabani(), is_string($_GET['no'] ?? null) ? $_GET['no'] : '');
                if ($fis === null) {
                    jsonYanit(['ok' => false, 'mesaj' => 'Fiş bulunamadı.'], 404);
                } else {
                    jsonYanit($fis);
                }
            }
            return;
        default:
            jsonYanit(['ok' => false, 'mesaj' => 'Böyle bir işlem yok.'], 404);
    }
}

// The till answers only under its own loopback names. A site whose name is made to resolve to
// 127.0.0.1 (DNS rebinding) would otherwise be "same origin" with it and could read the day's
// figures and record sales.
function kendiAdresiMi(): bool
{
    $port = (string) ($_SERVER['SERVER_PORT'] ?? '');
    $ad = strtolower((string) ($_SERVER['HTTP_HOST'] ?? ''));
    return $ad === "127.0.0.1:$port" || $ad === "localhost:$port";
}

function yonlendir(): void
{
    guvenlikBasliklari();
    if (!kendiAdresiMi()) {
        hataSayfasi(403, 'İzin verilmedi', 'Bu kasa yalnızca bu bilgisayardaki programından açılabilir.');
        return;
    }
    $yol = rawurldecode((string) parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH));
    if (str_contains($yol, "\0")) {
        hataSayfasi(400, 'Geçersiz istek', 'Adres çözümlenemedi.');
        return;
    }
    if (str_starts_with($yol, '/public/')) {
        dosyaSun(substr($yol, strlen('/public/')));
        return;
    }
    if ($yol === '/favicon.ico') {
        header('Location: /public/ikon.svg', true, 302);
        return;
    }
    $config = configOku();
    if (str_starts_with($yol, '/api/')) {
        apiYonlendir($yol, $config);
        return;
    }
    if ($yol === '/fis' && $config !== null) {
        $vt = istekVeritabani();
        if (oturumDurumu($vt, false)['durum'] !== 'acik') {
            hataSayfasi(401, 'Oturum açık değil', 'Fişi görmek için kasada giriş yapın.');
            return;
        }
        $fis = ($_GET['deneme'] ?? '') === '1' ? denemeFisi()
            : fisBul($vt, is_string($_GET['no'] ?? null) ? $_GET['no'] : '');
        if ($fis === null) {
            hataSayfasi(404, 'Fiş bulunamadı', 'Bu numarayla kayıtlı bir satış yok.');
            return;
        }
        $ayarlar = ayarlariOku($vt);
        $kagit = in_array($_GET['kagit'] ?? '', ['58', '80'], true) ? $_GET['kagit'] : $ayarlar['kagit'];
        sayfaGoster('fis', [
            'urunAdi' => urunAdi(),
            'firmaAdi' => (string) ($config['firma'] ?? firmaBilgisi($vt)['ad'] ?? ''),
            'fis' => $fis,
            'baslik' => $ayarlar['fis_basligi'],
            'kagit' => $kagit,
            'yazdir' => ($_GET['yazdir'] ?? '') === '1',
        ]);
        return;
    }
    if ($yol !== '/' && $yol !== '/index.php') {
        hataSayfasi(404, 'Sayfa bulunamadı', 'Bu adreste bir sayfa yok. Kasa ekranına dönebilirsiniz.');
        return;
    }
    if ($config === null) {
        sayfaGoster('kurulmamis', ['urunAdi' => urunAdi()], 503);
        return;
    }
    $vt = istekVeritabani();
    $firma = firmaBilgisi($vt);
    $firmaAdi = (string) ($config['firma'] ?? $firma['ad'] ?? '');
    // Opening the till is the cashier's work; without a sign-in only the sign-in form is shown,
    // with the e-mail filled in when the session is only locked.
    $oturum = oturumDurumu($vt, true);
    if ($oturum['durum'] !== 'acik') {
        sayfaGoster('giris', [
            'urunAdi' => urunAdi(),
            'firmaAdi' => $firmaAdi,
            'eposta' => $oturum['durum'] === 'kilitli' ? (string) $oturum['kullanici']['eposta'] : '',
        ]);
        return;
    }
    sayfaGoster('kasa', [
        'urunAdi' => urunAdi(),
        'firmaAdi' => $firmaAdi,
        'urunler' => urunListesi($vt),
        'ozet' => gunOzeti($vt),
        'kullanici' => kullaniciOzeti($oturum['kullanici']),
        'kilitSuresi' => ayarlariOku($vt)['kilit_suresi'],
    ]);
}

try {
    yonlendir();
} catch (Throwable $e) {
    gunluk('istek hatası %s: %s (%s:%d)', $_SERVER['REQUEST_URI'] ?? '', $e->getMessage(),
        $e->getFile(), $e->getLine());
    if (!headers_sent()) {
        $api = str_starts_with((string) ($_SERVER['REQUEST_URI'] ?? ''), '/api/');
        $mesaj = $e instanceof PDOException
            ? 'Veritabanına ulaşılamadı. Kurulum ve servis ekranından veritabanını denetleyin.'
            : 'Beklenmeyen bir hata oluştu; ayrıntı uygulama günlüğünde.';
        if ($api) {
            jsonYanit(['ok' => false, 'mesaj' => $mesaj], 500);
        } else {
            hataSayfasi(500, 'Bir sorun oluştu', $mesaj);
        }
    }
}
