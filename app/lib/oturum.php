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

// Wrong sign-in attempts: from the fifth in a row for an account or from a client on, each one
// makes the next attempt wait, twice as long each time, up to 15 minutes; the right password
// is refused too while the wait runs. A count with no wrong attempt for an hour starts again.
const GIRIS_SERBEST_DENEME = 4;
const GIRIS_ILK_BEKLEME_SN = 30;
const GIRIS_EN_UZUN_BEKLEME_SN = 900;
const GIRIS_UNUTMA_SN = 3600;

// A sign-in refused because of the wait after wrong attempts; `saniye` is what is left of it.
final class GirisBeklemede extends RuntimeException
{
    public function __construct(public readonly int $saniye)
    {
        parent::__construct('Çok fazla hatalı deneme; ' . $saniye . ' saniye sonra yeniden deneyin');
    }
}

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

// The keys under which the wrong attempts of a sign-in are counted: the account (the e-mail as
// typed, hashed: it may be a password typed into the wrong field) and the client's address.
function girisAnahtarlari(string $eposta): array
{
    return ['hesap:' . hash('sha256', strtolower($eposta)),
        'istemci:' . hash('sha256', (string) ($_SERVER['REMOTE_ADDR'] ?? 'yerel'))];
}

// The wait that the $hata-th wrong attempt in a row puts before the next one, in seconds.
function girisBeklemeSuresi(int $hata): int
{
    if ($hata <= GIRIS_SERBEST_DENEME) {
        return 0;
    }
    $kat = min($hata - GIRIS_SERBEST_DENEME - 1, 20);
    return min(GIRIS_EN_UZUN_BEKLEME_SN, GIRIS_ILK_BEKLEME_SN * (2 ** $kat));
}

// Counts a sign-in attempt as wrong before its password is checked, so that attempts sent at
// once cannot all pass before the first one is counted (a right password takes the count back).
// Throws GirisBeklemede while an earlier wait runs; otherwise returns the counts it made, per key.
function girisDenemesiSay(PDO $vt, array $anahtarlar): array
{
    return islemIcinde($vt, static function (PDO $vt) use ($anahtarlar) {
        $simdi = microtime(true);
        // Counts that are forgotten anyway are removed, so addresses typed once do not pile up.
        $vt->prepare('DELETE FROM giris_deneme WHERE son < ? AND bitis < ?')
            ->execute([$simdi - GIRIS_UNUTMA_SN, $simdi]);
        $oku = $vt->prepare('SELECT hata, son, bitis FROM giris_deneme WHERE anahtar = ?');
        $satirlar = [];
        $kalan = 0.0;
        foreach ($anahtarlar as $anahtar) {
            $oku->execute([$anahtar]);
            $satir = $oku->fetch() ?: ['hata' => 0, 'son' => 0.0, 'bitis' => 0.0];
            $satirlar[$anahtar] = $satir;
            $kalan = max($kalan, (float) $satir['bitis'] - $simdi);
        }
        if ($kalan > 0) {
            throw new GirisBeklemede((int) ceil($kalan));
        }
        $yaz = $vt->prepare('INSERT INTO giris_deneme (anahtar, hata, son, bitis) VALUES (?, ?, ?, ?)'
            . ' ON CONFLICT (anahtar) DO UPDATE SET hata = excluded.hata, son = excluded.son, bitis = excluded.bitis');
        $sayilar = [];
        foreach ($satirlar as $anahtar => $satir) {
            $hata = $simdi - (float) $satir['son'] > GIRIS_UNUTMA_SN ? 1 : (int) $satir['hata'] + 1;
            $yaz->execute([$anahtar, $hata, $simdi, $simdi + girisBeklemeSuresi($hata)]);
            $sayilar[$anahtar] = $hata;
        }
        return $sayilar;
    });
}

// Forgets the wrong attempts counted under $anahtarlar.
function girisDenemeleriniSil(PDO $vt, array $anahtarlar): void
{
    $sil = $vt->prepare('DELETE FROM giris_deneme WHERE anahtar = ?');
    foreach ($anahtarlar as $anahtar) {
        $sil->execute([$anahtar]);
    }
}

// Lifts the wait after wrong attempts of the account $eposta and of every client (a new
// password set by the shop's owner on this computer).
function girisBeklemeleriniKaldir(PDO $vt, string $eposta): void
{
    girisDenemeleriniSil($vt, [girisAnahtarlari($eposta)[0]]);
    $vt->exec("DELETE FROM giris_deneme WHERE anahtar LIKE 'istemci:%'");
}

// Checks an e-mail and password against the stored users. On success the password's hash is
// renewed when PHP's algorithm or its costs have changed since it was made, a session with a
// new id is started, and the user is returned; otherwise null. Throws GirisBeklemede while the
// account or the client waits after wrong attempts, and when this wrong attempt starts a wait.
function girisYap(PDO $vt, mixed $eposta, mixed $parola): ?array
{
    $eposta = is_string($eposta) ? trim($eposta) : '';
    $parola = is_string($parola) ? $parola : '';
    if ($eposta === '' || $parola === '' || strlen($eposta) > GIRIS_EPOSTA_SINIRI
        || strlen($parola) > GIRIS_PAROLA_SINIRI) {
        return null;
    }
    $anahtarlar = girisAnahtarlari($eposta);
    $sayilar = girisDenemesiSay($vt, $anahtarlar);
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
        $kim = $kullanici === null ? 'tanınmayan e-posta' : (string) $kullanici['eposta'];
        gunluk('hatalı giriş denemesi: %s', $kim);
        [$hesap, $istemci] = array_values($sayilar);
        $bekle = girisBeklemeSuresi(max($hesap, $istemci));
        if ($bekle > 0) {
            gunluk('giriş %d saniye bekletiliyor: %s (hesapta %d, bu istemciden %d hatalı deneme)',
                $bekle, $kim, $hesap, $istemci);
            throw new GirisBeklemede($bekle);
        }
        return null;
    }
    girisDenemeleriniSil($vt, $anahtarlar);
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
