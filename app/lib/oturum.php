<?php
// The cashier's session: sign-in with the administrator's e-mail and password, the PHP
// session that carries it (a cookie the page's scripts cannot read and that no other site's
// page sends along), and the idle lock. The server enforces all of it; the page only shows it.
declare(strict_types=1);

require_once __DIR__ . '/kasa.php';

// A session with no request at all for this long is thrown away by PHP's clean-up.
const OTURUM_EN_UZUN_SN = 86400;
const GIRIS_EPOSTA_SINIRI = 254;
const GIRIS_PAROLA_SINIRI = 4096;
const GIRIS_HATALI = 'E-posta ya da parola yanlış.';

// Verified against when no user has the given e-mail, so that an unknown address takes as long
// to refuse as a wrong password (the time would otherwise tell which of the two was wrong).
const GIRIS_SAHTE_OZET =
    '$argon2id$v=19$m=65536,t=4,p=1$amhGVzRFcC54VHRUWXpyQQ$QhpXiYb8/nWj6veFt1jiRcs+UBM1OG9TeqFgNUsYpF4';

// The hashing algorithm of stored passwords: Argon2id where PHP has it (bcrypt reads only the
// first 72 bytes of a password).
function parolaAlgoritmasi(): string|int|null
{
    return defined('PASSWORD_ARGON2ID') ? PASSWORD_ARGON2ID : PASSWORD_DEFAULT;
}

function parolaOzeti(string $parola): string
{
    return password_hash($parola, parolaAlgoritmasi());
}

// One cookie name per product: every local product of the family is served on 127.0.0.1, and
// cookies do not tell ports apart.
function oturumAdi(): string
{
    return 'oturum_' . preg_replace('/[^a-z0-9]/', '', urunKodu());
}

function oturumKlasoru(): string
{
    return depoKlasoru() . DIRECTORY_SEPARATOR . 'oturum';
}

// Starts the PHP session of this request: always when $olustur, otherwise only when the browser
// sent a session cookie. Returns whether a session is active.
function oturumAc(bool $olustur): bool
{
    if (session_status() === PHP_SESSION_ACTIVE) {
        return true;
    }
    if (!$olustur && !is_string($_COOKIE[oturumAdi()] ?? null)) {
        return false;
    }
    if (!klasorHazirla(oturumKlasoru())) {
        gunluk('oturum klasörü oluşturulamadı: %s', oturumKlasoru());
        return false;
    }
    // PHP's own clean-up may never run (Debian's php.ini turns it off and leaves it to a cron
    // job that knows nothing of this folder): a session without any request for the longest
    // time is thrown away here before it is read, and the clean-up is turned on for the rest.
    $id = $_COOKIE[oturumAdi()] ?? null;
    if (is_string($id) && preg_match('/^[A-Za-z0-9,-]{1,128}$/', $id) === 1) {
        $dosya = oturumKlasoru() . DIRECTORY_SEPARATOR . 'sess_' . $id;
        $zaman = @filemtime($dosya);
        if ($zaman !== false && time() - $zaman >= OTURUM_EN_UZUN_SN) {
            @unlink($dosya);
        }
    }
    ini_set('session.gc_probability', '1');
    ini_set('session.gc_divisor', '100');
    // Unknown session ids are never taken over (strict mode); the id travels only in the cookie.
    ini_set('session.use_strict_mode', '1');
    ini_set('session.use_only_cookies', '1');
    ini_set('session.use_trans_sid', '0');
    ini_set('session.cache_limiter', '');
    ini_set('session.gc_maxlifetime', (string) OTURUM_EN_UZUN_SN);
    session_name(oturumAdi());
    session_save_path(oturumKlasoru());
    session_set_cookie_params(['lifetime' => 0, 'path' => '/', 'httponly' => true, 'samesite' => 'Strict']);
    if (!@session_start()) {
        gunluk('oturum açılamadı: %s', error_get_last()['message'] ?? '');
        return false;
    }
    return true;
}

// Ends the session of this request and tells the browser to forget its cookie.
function oturumKapat(): void
{
    if (session_status() !== PHP_SESSION_ACTIVE) {
        return;
    }
    $_SESSION = [];
    @session_destroy();
    if (!headers_sent()) {
        setcookie(oturumAdi(), '', ['expires' => 1, 'path' => '/', 'httponly' => true, 'samesite' => 'Strict']);
    }
}

function kullaniciBul(PDO $vt, string $alan, int|string $deger): ?array
{
    $sorgu = $vt->prepare('SELECT id, ad, eposta, parola_ozet FROM kullanici WHERE '
        . ($alan === 'eposta' ? 'eposta' : 'id') . ' = ?');
    $sorgu->execute([$deger]);
    $k = $sorgu->fetch();
    return $k === false ? null : $k;
}

// What ties a session to the user row it was signed in with: a database put in place by an
// import, or a set-up redone with a new password, ends the sessions of before.
function oturumIzi(array $kullanici): string
{
    return hash('sha256', strtolower((string) $kullanici['eposta']) . "\0" . (string) $kullanici['parola_ozet']);
}

// The idle time after which the till locks, in seconds; 0 when the lock is off.
function kilitSuresiSn(PDO $vt): int
{
    return (int) ayarlariOku($vt)['kilit_suresi'] * 60;
}

// The state of this request's session: "acik" (signed in, the user in "kullanici"), "kilitli"
// (signed in but locked, by the page or by the idle time; the user's e-mail is kept) or "yok".
// With $etkinlik the request counts as the cashier's work and restarts the idle time.
function oturumDurumu(PDO $vt, bool $etkinlik): array
{
    if (!oturumAc(false)) {
        return ['durum' => 'yok'];
    }
    $id = $_SESSION['kullanici'] ?? null;
    $kullanici = is_int($id) ? kullaniciBul($vt, 'id', $id) : null;
    $iz = $_SESSION['iz'] ?? null;
    if ($kullanici === null || !is_string($iz) || !hash_equals(oturumIzi($kullanici), $iz)) {
        // No sign-in behind the cookie (an expired or foreign id, a removed or changed user).
        oturumKapat();
        return ['durum' => 'yok'];
    }
    $simdi = microtime(true);
    $sure = kilitSuresiSn($vt);
    $son = $_SESSION['son'] ?? 0.0;
    $son = is_float($son) || is_int($son) ? (float) $son : 0.0;
    if (empty($_SESSION['kilitli']) && $sure > 0 && $simdi - $son >= $sure) {
        $_SESSION['kilitli'] = true;
        gunluk('kasa kilitlendi (%d dakika işlem yok): %s', intdiv($sure, 60), $kullanici['eposta']);
    }
    if (!empty($_SESSION['kilitli'])) {
        session_write_close();
        return ['durum' => 'kilitli', 'kullanici' => $kullanici];
    }
    if ($etkinlik) {
        $_SESSION['son'] = $simdi;
    }
    session_write_close();
    return ['durum' => 'acik', 'kullanici' => $kullanici];
}

// Locks the signed-in session of this request at once (the page's idle lock). False when there
// is no sign-in to lock.
function oturumKilitle(PDO $vt): bool
{
    $durum = oturumDurumu($vt, false);
    if ($durum['durum'] === 'yok') {
        return false;
    }
    if ($durum['durum'] === 'acik' && oturumAc(false)) {
        $_SESSION['kilitli'] = true;
        session_write_close();
        gunluk('kasa kilitlendi: %s', $durum['kullanici']['eposta']);
    }
    return true;
}

// Checks an e-mail and password against the stored users. On success the password's hash is
// renewed when PHP's algorithm or its costs have changed since it was made, a session with a
// new id is started, and the user is returned; otherwise null.
function girisYap(PDO $vt, mixed $eposta, mixed $parola): ?array
{
    $eposta = is_string($eposta) ? trim($eposta) : '';
    $parola = is_string($parola) ? $parola : '';
    if ($eposta === '' || $parola === '' || strlen($eposta) > GIRIS_EPOSTA_SINIRI
        || strlen($parola) > GIRIS_PAROLA_SINIRI) {
        return null;
    }
    $kullanici = kullaniciBul($vt, 'eposta', $eposta);
    $ozet = $kullanici['parola_ozet'] ?? GIRIS_SAHTE_OZET;
    // The set-up screen stores the password trimmed; a password with blanks around it that was
    // stored as typed still matches as typed.
    $dogru = password_verify($parola, $ozet);
    if (!$dogru && trim($parola) !== $parola && trim($parola) !== '') {
        $parola = trim($parola);
        $dogru = password_verify($parola, $ozet);
    }
    if ($kullanici === null || !$dogru) {
        // What was typed as an unknown e-mail is not logged: it may be the password, typed
        // into the wrong field.
        if ($kullanici === null) {
            gunluk('hatalı giriş denemesi: tanınmayan e-posta');
        } else {
            gunluk('hatalı giriş denemesi: %s', $kullanici['eposta']);
        }
        return null;
    }
    if (password_needs_rehash($ozet, parolaAlgoritmasi())) {
        $kullanici['parola_ozet'] = parolaOzeti($parola);
        $vt->prepare('UPDATE kullanici SET parola_ozet = ? WHERE id = ?')
            ->execute([$kullanici['parola_ozet'], $kullanici['id']]);
        gunluk('parola özeti yenilendi: %s', $kullanici['eposta']);
    }
    if (!oturumAc(true)) {
        throw new RuntimeException('oturum açılamadı');
    }
    // A new id at every sign-in: an id known before it (planted or seen) is worth nothing after.
    session_regenerate_id(true);
    $simdi = microtime(true);
    $_SESSION = ['kullanici' => (int) $kullanici['id'], 'iz' => oturumIzi($kullanici), 'giris' => $simdi,
        'son' => $simdi, 'kilitli' => false];
    session_write_close();
    gunluk('kasiyer girişi: %s', $kullanici['eposta']);
    return $kullanici;
}

// The user as the page may see it.
function kullaniciOzeti(array $kullanici): array
{
    return ['ad' => (string) $kullanici['ad'], 'eposta' => (string) $kullanici['eposta']];
}
