<?php
// Tests of the sample application with the real php-cli: the command channel (kur, yedek,
// vt-denetle) and the router served by PHP's built-in server on a loopback port.
// Usage: php uygulama_test.php komut|sunucu <application folder>
declare(strict_types=1);

if ($argc < 3 || !is_dir($argv[2])) {
    fwrite(STDERR, "kullanım: php uygulama_test.php komut|sunucu <uygulama klasörü>\n");
    exit(2);
}
$GRUP = $argv[1];
$APP = realpath($argv[2]);

final class Basarisiz extends Exception
{
}

function dogrula(bool $kosul, string $aciklama): void
{
    if (!$kosul) {
        throw new Basarisiz($aciklama);
    }
}

function esit(mixed $beklenen, mixed $gercek, string $aciklama): void
{
    if ($beklenen !== $gercek) {
        $j = static fn($x) => json_encode($x, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES);
        throw new Basarisiz("$aciklama: beklenen {$j($beklenen)}, gelen {$j($gercek)}");
    }
}

function icerir(string $metin, string $parca, string $aciklama): void
{
    dogrula(str_contains($metin, $parca), "$aciklama: \"$parca\" yok, metin: " . substr($metin, 0, 400));
}

$TESTLER = [];
function test(string $grup, string $ad, callable $f): void
{
    $GLOBALS['TESTLER'][] = [$grup, $ad, $f];
}

// A fresh data folder (config.php, depo) per test, removed afterwards.
final class Ortam
{
    public string $kok;
    public string $depo;
    public string $config;

    public function __construct()
    {
        $this->kok = sys_get_temp_dir() . '/tulvik-test-' . bin2hex(random_bytes(5));
        mkdir($this->kok, 0700);
        $this->depo = $this->kok . '/depo';
        $this->config = $this->kok . '/config.php';
    }

    public function vt(): string
    {
        return $this->depo . '/tulvik.sqlite';
    }

    public function degiskenler(): array
    {
        return array_merge(getenv(), [
            'TULVIK_CONFIG' => $this->config,
            'TULVIK_DEPO' => $this->depo,
            'TULVIK_URUN' => 'tulvik',
            'TULVIK_DONANIM' => 'LNX-TEST',
            'TULVIK_MASAUSTU_SURUM' => '3.2.0',
        ]);
    }

    // The options the launcher puts first on every PHP command line.
    public function phpSecenekleri(): array
    {
        return [PHP_BINARY, '-d', 'display_errors=0', '-d', 'log_errors=1', '-d',
            'error_log=' . $this->depo . '/logs/php-hata.log'];
    }

    public function __destruct()
    {
        sil($this->kok);
    }
}

function sil(string $yol): void
{
    if (is_dir($yol) && !is_link($yol)) {
        foreach (scandir($yol) as $ad) {
            if ($ad !== '.' && $ad !== '..') {
                sil("$yol/$ad");
            }
        }
        @rmdir($yol);
    } elseif (file_exists($yol) || is_link($yol)) {
        @unlink($yol);
    }
}

// Runs a process to its end with a time limit; returns [exit code, standard output].
function calistir(array $komut, array $ortam, string $klasor, string $girdi, int $sinir = 30): array
{
    $p = proc_open($komut, [0 => ['pipe', 'r'], 1 => ['pipe', 'w'], 2 => ['file', '/dev/null', 'w']],
        $borular, $klasor, $ortam);
    dogrula(is_resource($p), 'süreç başlatılamadı');
    fwrite($borular[0], $girdi);
    fclose($borular[0]);
    stream_set_blocking($borular[1], false);
    $cikti = '';
    $son = microtime(true) + $sinir;
    while (!feof($borular[1])) {
        if (microtime(true) > $son) {
            proc_terminate($p, 9);
            throw new Basarisiz('süreç ' . $sinir . ' saniyede bitmedi: ' . implode(' ', $komut));
        }
        $oku = [$borular[1]];
        $yok = null;
        if (stream_select($oku, $yok, $yok, 1) > 0) {
            $cikti .= (string) fread($borular[1], 65536);
        }
    }
    fclose($borular[1]);
    return [proc_close($p), $cikti];
}

// Runs a command of the command channel the way the launcher does: compact JSON on standard
// input, the command word last, the reply on the last line of the output.
function komut(Ortam $o, string $kelime, array|string $istek = []): array
{
    global $APP;
    $girdi = is_string($istek) ? $istek : json_encode((object) $istek, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES);
    [, $cikti] = calistir(array_merge($o->phpSecenekleri(), [$APP . '/cli/masaustu.php', $kelime]),
        $o->degiskenler(), $APP, $girdi);
    $satirlar = explode("\n", trim($cikti));
    $yanit = json_decode(end($satirlar), true);
    dogrula(is_array($yanit) && !array_is_list($yanit), "son satır bir JSON nesnesi değil: $cikti");
    dogrula(is_bool($yanit['ok'] ?? null), "yanıtta ok yok: $cikti");
    dogrula(is_string($yanit['mesaj'] ?? null) && $yanit['mesaj'] !== '', "yanıtta mesaj yok: $cikti");
    $yanit['_cikti'] = $cikti;
    return $yanit;
}

function gecerliKur(array $degisen = []): array
{
    return array_merge(['kip' => 'masaustu', 'urun' => 'tulvik', 'firma' => 'Deniz Gıda Ltd. Şti.',
        'ad' => 'Ayşe Yılmaz', 'eposta' => 'ayse@denizgida.com.tr', 'parola' => 'Gizli-Parola-42',
        'telefon' => '0212 555 12 34'], $degisen);
}

function kurulu(Ortam $o, array $degisen = []): void
{
    $y = komut($o, 'kur', gecerliKur($degisen));
    esit(true, $y['ok'], 'kur: ' . $y['mesaj']);
}

function pdo(string $yol): PDO
{
    return new PDO('sqlite:' . $yol, null, null, [PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION]);
}

function sayi(string $yol, string $sql): int
{
    return (int) pdo($yol)->query($sql)->fetchColumn();
}

function gunlukMetni(Ortam $o): string
{
    $metin = '';
    foreach (glob($o->depo . '/logs/*.log') ?: [] as $dosya) {
        $metin .= file_get_contents($dosya);
    }
    return $metin;
}

// ---- command channel ----------------------------------------------------------------------

test('komut', 'kur refuses incomplete or invalid company data and writes nothing', function () {
    $durumlar = [
        'firma eksik' => [['firma' => ''], 'firma', 'Firma adı gerekli'],
        'firma yalnız boşluk' => [['firma' => "  \t "], 'firma', 'Firma adı gerekli'],
        'firma metin değil' => [['firma' => 123], 'firma', 'Firma adı gerekli'],
        'ad eksik' => [['ad' => ''], 'ad', 'Yönetici adı gerekli'],
        'eposta eksik' => [['eposta' => ''], 'eposta', 'E-posta adresi gerekli'],
        'eposta @ yok' => [['eposta' => 'ayse.denizgida.com.tr'], 'eposta', 'geçerli değil'],
        'eposta alan yok' => [['eposta' => 'ayse@'], 'eposta', 'geçerli değil'],
        'eposta boşluklu' => [['eposta' => 'ay se@deniz.com'], 'eposta', 'geçerli değil'],
        'parola 7 harf' => [['parola' => '1234567'], 'parola', 'en az 8'],
        'parola 7 Türkçe harf (14 bayt)' => [['parola' => 'çğıöşüİ'], 'parola', 'en az 8'],
        'telefon harfli' => [['telefon' => 'bilmiyorum'], 'telefon', 'Telefon'],
        'telefon çok kısa' => [['telefon' => '12'], 'telefon', 'Telefon'],
    ];
    foreach ($durumlar as $ad => [$degisen, $alan, $parca]) {
        $o = new Ortam();
        $y = komut($o, 'kur', gecerliKur($degisen));
        esit(false, $y['ok'], "$ad: ok");
        esit($alan, $y['alan'] ?? null, "$ad: alan");
        icerir($y['mesaj'], $parca, "$ad: mesaj");
        dogrula(!file_exists($o->config), "$ad: config.php yazılmamalı");
        dogrula(!file_exists($o->vt()), "$ad: veritabanı oluşmamalı");
    }
});

test('komut', 'kur sets the company up once and keeps the password out of every file but the hash', function () {
    $o = new Ortam();
    $parola = 'Çok-Gizli-Parola-91';
    $y = komut($o, 'kur', gecerliKur(['parola' => $parola, 'telefon' => '', 'firma' => "O'Neil \\ Şirket"]));
    esit(true, $y['ok'], 'ilk kur: ' . $y['mesaj']);
    dogrula(is_file($o->config), 'config.php yazılmalı');
    $ayar = include $o->config;
    esit("O'Neil \\ Şirket", $ayar['firma'] ?? null, 'config firma adı (tırnak ve ters bölü korunur)');
    esit([], glob($o->kok . '/*.tmp'), 'geçici dosya kalmamalı');

    $vt = pdo($o->vt());
    esit('wal', strtolower((string) $vt->query('PRAGMA journal_mode')->fetchColumn()), 'WAL kipi');
    $kullanici = $vt->query('SELECT eposta, parola_ozet, rol FROM kullanici')->fetchAll(PDO::FETCH_ASSOC);
    esit(1, count($kullanici), 'bir yönetici');
    esit('yonetici', $kullanici[0]['rol'], 'rol');
    dogrula(password_verify($parola, $kullanici[0]['parola_ozet']), 'parola özeti doğrulanmalı');
    esit("O'Neil \\ Şirket", $vt->query('SELECT ad FROM firma')->fetchColumn(), 'firma satırı');
    dogrula(sayi($o->vt(), 'SELECT COUNT(*) FROM urun') >= 5, 'örnek ürünler eklenmeli');

    $ozet = $kullanici[0]['parola_ozet'];
    $dosyalar = ['yanıt' => $y['_cikti'], 'config' => file_get_contents($o->config), 'günlük' => gunlukMetni($o)];
    foreach ($dosyalar as $ad => $metin) {
        dogrula(!str_contains($metin, $parola), "parola $ad içinde olmamalı");
        dogrula(!str_contains($metin, $ozet), "parola özeti $ad içinde olmamalı");
    }
    icerir(gunlukMetni($o), 'firma kuruldu', 'kurulum günlüğe yazılmalı');

    $onceki = file_get_contents($o->config);
    $y = komut($o, 'kur', gecerliKur(['firma' => 'Başka Firma']));
    esit(false, $y['ok'], 'ikinci kur reddedilmeli');
    icerir($y['mesaj'], 'zaten', 'ikinci kur mesajı');
    esit($onceki, file_get_contents($o->config), 'config.php değişmemeli');
});

test('komut', 'kur after a lost config.php keeps the sales already in the database', function () {
    $o = new Ortam();
    kurulu($o);
    pdo($o->vt())->exec("INSERT INTO satis (fis_no, tarih, odeme, toplam_kurus, kdv_kurus, kalem_sayisi)"
        . " VALUES ('20260101-0001', '2026-01-01 10:00:00', 'nakit', 1000, 10, 1)");
    unlink($o->config);
    kurulu($o, ['firma' => 'Yeni Ad A.Ş.', 'eposta' => 'yeni@firma.com']);
    esit(1, sayi($o->vt(), 'SELECT COUNT(*) FROM satis'), 'satış korunmalı');
    esit(1, sayi($o->vt(), 'SELECT COUNT(*) FROM firma'), 'tek firma satırı');
    esit('Yeni Ad A.Ş.', pdo($o->vt())->query('SELECT ad FROM firma')->fetchColumn(), 'firma güncellenmeli');
});

test('komut', 'malformed requests and unknown commands get a JSON refusal on the last line', function () {
    $o = new Ortam();
    $durumlar = [
        'geçersiz JSON' => ['kur', '{"firma":', 'JSON'],
        'JSON dizi' => ['kur', '[1,2]', 'nesne'],
        'JSON sayı' => ['vt-denetle', '7', 'nesne'],
        'bilinmeyen komut' => ['sil-hepsini', '{}', 'Bilinmeyen komut'],
        'büyük harf komut' => ['KUR', json_encode(gecerliKur()), 'Bilinmeyen komut'],
    ];
    foreach ($durumlar as $ad => [$kelime, $girdi, $parca]) {
        $y = komut($o, $kelime, $girdi);
        esit(false, $y['ok'], "$ad: ok");
        icerir($y['mesaj'], $parca, "$ad: mesaj");
        // The launcher tells a command this application lacks from one that failed.
        esit($parca === 'Bilinmeyen komut', $y['bilinmeyen_komut'] ?? false, "$ad: bilinmeyen_komut");
    }
    dogrula(!file_exists($o->config), 'hiçbir durumda kurulum yapılmamalı');
});

test('komut', 'yedek writes a sound copy at hedef, replaces an older one and never leaves a partial file', function () {
    $o = new Ortam();
    $hedef = $o->kok . '/yedekler/tulvik-20261231-101500.sqlite';
    mkdir(dirname($hedef));
    $y = komut($o, 'yedek', ['hedef' => $hedef]);
    esit(false, $y['ok'], 'veritabanı yokken');
    dogrula(!file_exists($hedef), 'veritabanı yokken dosya yazılmamalı');

    kurulu($o);
    pdo($o->vt())->exec("INSERT INTO satis (fis_no, tarih, odeme, toplam_kurus, kdv_kurus, kalem_sayisi)"
        . " VALUES ('20261231-0001', '2026-12-31 10:00:00', 'kart', 4500, 45, 1)");
    file_put_contents($hedef, 'eski yedek');
    $y = komut($o, 'yedek', ['hedef' => $hedef]);
    esit(true, $y['ok'], 'yedek: ' . $y['mesaj']);
    esit('SQLite format 3', substr((string) file_get_contents($hedef, false, null, 0, 16), 0, 15), 'SQLite başlığı');
    esit('ok', pdo($hedef)->query('PRAGMA integrity_check')->fetchColumn(), 'yedeğin bütünlüğü');
    esit(1, sayi($hedef, 'SELECT COUNT(*) FROM satis'), 'yedekte satış');
    esit(sayi($o->vt(), 'SELECT COUNT(*) FROM urun'), sayi($hedef, 'SELECT COUNT(*) FROM urun'), 'yedekte ürünler');

    $durumlar = [
        'hedef yok' => [[], 'hedef'],
        'hedef metin değil' => [['hedef' => 5], 'hedef'],
        'klasör yok' => [['hedef' => $o->kok . '/yok/y.sqlite'], 'klasörü bulunamadı'],
        'göreli yol' => [['hedef' => 'yedek.sqlite'], 'tam bir yol'],
        'canlı veritabanının kendisi' => [['hedef' => $o->vt()], 'canlı veritabanı'],
        'hedef bir klasör' => [['hedef' => $o->kok . '/yedekler'], 'klasör'],
    ];
    foreach ($durumlar as $ad => [$istek, $parca]) {
        $y = komut($o, 'yedek', $istek);
        esit(false, $y['ok'], "$ad: ok");
        icerir($y['mesaj'], $parca, "$ad: mesaj");
    }
    esit('ok', pdo($o->vt())->query('PRAGMA integrity_check')->fetchColumn(), 'canlı veritabanı sağlam kalmalı');

    // A damaged live database cannot be copied: the old backup stays as it was.
    $onceki = file_get_contents($hedef);
    file_put_contents($o->vt(), str_repeat("\xA5", 8192));
    @unlink($o->vt() . '-wal');
    @unlink($o->vt() . '-shm');
    $y = komut($o, 'yedek', ['hedef' => $hedef]);
    esit(false, $y['ok'], 'bozuk veritabanı');
    esit($onceki, file_get_contents($hedef), 'önceki yedek değişmemeli');
    esit([basename($hedef)], array_values(array_diff(scandir(dirname($hedef)), ['.', '..'])),
        'yedek klasöründe yarım dosya kalmamalı');
});

// Damages the b-tree page of one table in place.
function sayfaBoz(string $yol, string $tablo): void
{
    $vt = pdo($yol);
    $vt->query('PRAGMA wal_checkpoint(TRUNCATE)')->fetchAll();
    $kok = (int) $vt->query("SELECT rootpage FROM sqlite_master WHERE name = '$tablo'")->fetchColumn();
    $boyut = (int) $vt->query('PRAGMA page_size')->fetchColumn();
    $vt = null;
    $f = fopen($yol, 'r+b');
    fseek($f, ($kok - 1) * $boyut);
    fwrite($f, "\x0D" . str_repeat("\xFF", 60));
    fclose($f);
}

test('komut', 'vt-denetle tells a sound database from a missing, damaged or foreign one', function () {
    $o = new Ortam();
    $y = komut($o, 'vt-denetle');
    esit(false, $y['ok'], 'veritabanı yokken');
    icerir($y['mesaj'], 'henüz yok', 'veritabanı yokken mesaj');
    dogrula(!file_exists($o->vt()), 'denetim veritabanı oluşturmamalı');

    kurulu($o);
    $y = komut($o, 'vt-denetle');
    esit(true, $y['ok'], 'sağlam: ' . $y['mesaj']);
    icerir($y['mesaj'], 'sağlam', 'sağlam mesajı');

    $bozmalar = [
        'başlık çöp' => static fn(string $yol) => file_put_contents($yol, random_bytes(4096)),
        'ürün tablosunun sayfası bozuk' => static fn(string $yol) => sayfaBoz($yol, 'urun'),
        'başka bir uygulamanın veritabanı' => static function (string $yol): void {
            unlink($yol);
            pdo($yol)->exec('CREATE TABLE notlar (metin TEXT)');
        },
    ];
    foreach ($bozmalar as $ad => $boz) {
        $o = new Ortam();
        kurulu($o);
        $boz($o->vt());
        $y = komut($o, 'vt-denetle');
        esit(false, $y['ok'], "$ad: ok");
        dogrula(preg_match('/bozu|taşımıyor/u', $y['mesaj']) === 1, "$ad: açık mesaj bekleniyordu: " . $y['mesaj']);
    }
});

test('komut', 'parola-degistir sets a new manager password that signs in, and refuses what it cannot use', function () {
    $o = new Ortam();
    $y = komut($o, 'parola-degistir', ['parola' => 'Yeni-Parola-2027']);
    esit(false, $y['ok'], 'kurulum yokken');
    icerir($y['mesaj'], 'kurulumu henüz yapılmamış', 'kurulum yokken mesaj');
    dogrula(!file_exists($o->vt()), 'kurulum yokken veritabanı oluşmamalı');

    kurulu($o);
    $onceki = (string) pdo($o->vt())->query('SELECT parola_ozet FROM kullanici')->fetchColumn();
    $retler = [
        'parola yok' => [[], 'parola', 'en az 8'],
        'parola kısa' => [['parola' => 'kısa-1'], 'parola', 'en az 8'],
        'parola çok uzun' => [['parola' => str_repeat('p', 129)], 'parola', 'en çok 128'],
        'parola metin değil' => [['parola' => 12345678], 'parola', 'en az 8'],
        'bilinmeyen yönetici' => [['parola' => 'Yeni-Parola-2027', 'eposta' => 'yok@denizgida.com.tr'], 'eposta', 'yönetici yok'],
    ];
    foreach ($retler as $ad => [$istek, $alan, $parca]) {
        $y = komut($o, 'parola-degistir', $istek);
        esit([false, $alan], [$y['ok'], $y['alan'] ?? null], $ad);
        icerir($y['mesaj'], $parca, "$ad: mesaj");
    }
    esit($onceki, (string) pdo($o->vt())->query('SELECT parola_ozet FROM kullanici')->fetchColumn(),
        'reddedilenler parolayı değiştirmemeli');

    $yeni = 'Yeni-Parola-2027';
    $y = komut($o, 'parola-degistir', ['parola' => $yeni]);
    esit([true, 'ayse@denizgida.com.tr'], [$y['ok'], $y['eposta'] ?? null], 'parola değişti: ' . $y['mesaj']);
    $ozet = (string) pdo($o->vt())->query('SELECT parola_ozet FROM kullanici')->fetchColumn();
    dogrula(password_verify($yeni, $ozet) && !password_verify(gecerliKur()['parola'], $ozet), 'yeni parola geçerli, eskisi değil');
    icerir(gunlukMetni($o), 'yönetici parolası değiştirildi: ayse@denizgida.com.tr', 'günlük');
    foreach (['yanıt' => $y['_cikti'], 'günlük' => gunlukMetni($o)] as $ad => $metin) {
        dogrula(!str_contains($metin, $yeni) && !str_contains($metin, $ozet), "parola $ad içinde olmamalı");
    }

    // With two managers the command must be told whose password it sets.
    pdo($o->vt())->exec("INSERT INTO kullanici (ad, eposta, parola_ozet, rol, olusturma)"
        . " VALUES ('Can', 'can@denizgida.com.tr', 'x', 'yonetici', '2027-01-01 10:00:00')");
    $y = komut($o, 'parola-degistir', ['parola' => 'Ucuncu-Parola-1']);
    esit([false, 'eposta'], [$y['ok'], $y['alan'] ?? null], 'iki yönetici, e-posta yok');
    $y = komut($o, 'parola-degistir', ['parola' => 'Ucuncu-Parola-1', 'eposta' => 'CAN@denizgida.com.tr']);
    esit([true, 'can@denizgida.com.tr'], [$y['ok'], $y['eposta'] ?? null], 'e-postası verilen yönetici');
    $ozet = (string) pdo($o->vt())->query("SELECT parola_ozet FROM kullanici WHERE eposta = 'ayse@denizgida.com.tr'")->fetchColumn();
    dogrula(password_verify($yeni, $ozet), 'öbür yöneticinin parolası değişmemeli');
});

test('komut', 'firma-degistir corrects the company name in the database and config.php, keeping the rest', function () {
    $o = new Ortam();
    $y = komut($o, 'firma-degistir', ['firma' => 'Deniz Gıda A.Ş.']);
    esit(false, $y['ok'], 'kurulum yokken');
    dogrula(!file_exists($o->config), 'kurulum yokken config.php yazılmamalı');

    kurulu($o);
    $onceki = include $o->config;
    $retler = [
        'boş' => [['firma' => '  '], 'Firma adı gerekli'],
        'yok' => [[], 'Firma adı gerekli'],
        'çok uzun' => [['firma' => str_repeat('ş', 121)], 'en çok 120'],
    ];
    foreach ($retler as $ad => [$istek, $parca]) {
        $y = komut($o, 'firma-degistir', $istek);
        esit([false, 'firma'], [$y['ok'], $y['alan'] ?? null], $ad);
        icerir($y['mesaj'], $parca, "$ad: mesaj");
    }
    esit($onceki, include $o->config, 'reddedilenler config.php dosyasını değiştirmemeli');

    $yeni = "Deniz Gıda <Ticaret> & O'Neil";
    $y = komut($o, 'firma-degistir', ['firma' => "  $yeni "]);
    esit([true, $yeni], [$y['ok'], $y['firma'] ?? null], 'firma adı değişti: ' . $y['mesaj']);
    $ayar = include $o->config;
    esit(array_merge($onceki, ['firma' => $yeni]), $ayar, 'config.php: yalnız firma adı değişmeli');
    esit($yeni, pdo($o->vt())->query('SELECT ad FROM firma')->fetchColumn(), 'firma satırı');
    esit([], glob($o->kok . '/*.tmp'), 'geçici dosya kalmamalı');
    icerir(gunlukMetni($o), "firma adı değiştirildi: Deniz Gıda Ltd. Şti. -> $yeni", 'günlük');

    // The receipt and the till show the corrected name.
    $s = new Sunucu($o);
    $s->girisYapilmis();
    [, , $sayfa] = $s->istek('GET', '/fis?deneme=1');
    icerir($sayfa, 'Deniz Gıda &lt;Ticaret&gt; &amp; O&#039;Neil', 'deneme fişinde yeni ad');
});

// ---- router on PHP's built-in server --------------------------------------------------------

final class Sunucu
{
    private $surec;
    public string $adres;
    // The cookies the server set, sent back with every request as a browser would.
    public array $cerezler = [];
    // The Set-Cookie lines of the last reply.
    public array $sonCerezSatirlari = [];

    // $ek: more PHP options after the launcher's own (php.ini settings given with -d).
    public function __construct(Ortam $o, array $ek = [])
    {
        global $APP;
        $kayit = $o->kok . '/sunucu.txt';
        $this->surec = proc_open(array_merge($o->phpSecenekleri(), $ek, ['-S', '127.0.0.1:0', 'tulvik-router.php']),
            [0 => ['file', '/dev/null', 'r'], 1 => ['file', $kayit, 'w'], 2 => ['file', $kayit, 'a']],
            $borular, $APP, $o->degiskenler());
        dogrula(is_resource($this->surec), 'sunucu başlatılamadı');
        for ($i = 0; $i < 100; $i++) {
            if (preg_match('#http://127\.0\.0\.1:(\d+)#', (string) @file_get_contents($kayit), $m)) {
                $this->adres = 'http://127.0.0.1:' . $m[1];
                return;
            }
            usleep(100_000);
        }
        throw new Basarisiz('sunucu 10 saniyede açılmadı: ' . @file_get_contents($kayit));
    }

    // Returns [status, headers (lower-case names), body].
    public function istek(string $yontem, string $yol, ?string $govde = null, array $basliklar = []): array
    {
        if ($govde !== null && !array_filter($basliklar, static fn($b) => stripos($b, 'content-type:') === 0)) {
            $basliklar[] = 'Content-Type: application/json';
        }
        if ($this->cerezler !== [] && !array_filter($basliklar, static fn($b) => stripos($b, 'cookie:') === 0)) {
            $basliklar[] = 'Cookie: ' . implode('; ', array_map(static fn($a, $d) => "$a=$d",
                array_keys($this->cerezler), $this->cerezler));
        }
        $baglam = stream_context_create(['http' => [
            'method' => $yontem, 'header' => $basliklar, 'content' => $govde ?? '',
            'ignore_errors' => true, 'timeout' => 15, 'follow_location' => 0,
        ]]);
        $yanit = @file_get_contents($this->adres . $yol, false, $baglam);
        dogrula($yanit !== false, "$yontem $yol yanıt vermedi");
        $durum = (int) explode(' ', $http_response_header[0])[1];
        $b = [];
        $this->sonCerezSatirlari = [];
        foreach (array_slice($http_response_header, 1) as $satir) {
            [$ad, $deger] = array_map('trim', explode(':', $satir, 2)) + [1 => ''];
            $b[strtolower($ad)] = $deger;
            if (strtolower($ad) === 'set-cookie') {
                $this->sonCerezSatirlari[] = $deger;
                [$cerez] = explode(';', $deger, 2);
                [$cad, $cdeger] = explode('=', $cerez, 2) + [1 => ''];
                if ($cdeger === '' || $cdeger === 'deleted' || preg_match('/expires=Thu, 01[- ]Jan[- ]1970/i', $deger)) {
                    unset($this->cerezler[$cad]);
                } else {
                    $this->cerezler[$cad] = $cdeger;
                }
            }
        }
        return [$durum, $b, $yanit];
    }

    public function json(string $yontem, string $yol, ?array $govde = null, array $basliklar = []): array
    {
        [$durum, , $metin] = $this->istek($yontem, $yol, $govde === null ? null : json_encode($govde), $basliklar);
        $veri = json_decode($metin, true);
        dogrula(is_array($veri), "$yol JSON döndürmedi: $metin");
        return [$durum, $veri];
    }

    // Signs the administrator of gecerliKur in (or the given one); returns [status, reply].
    public function giris(?string $eposta = null, ?string $parola = null): array
    {
        $kur = gecerliKur();
        return $this->json('POST', '/api/giris', ['eposta' => $eposta ?? $kur['eposta'],
            'parola' => $parola ?? $kur['parola']]);
    }

    public function girisYapilmis(): void
    {
        [$durum, $v] = $this->giris();
        esit([200, true], [$durum, $v['ok'] ?? null], 'giriş: ' . json_encode($v, JSON_UNESCAPED_UNICODE));
    }

    public function __destruct()
    {
        if (is_resource($this->surec)) {
            proc_terminate($this->surec, 9);
            proc_close($this->surec);
        }
    }
}

function urunKimligi(array $urunler, string $ad): int
{
    foreach ($urunler as $u) {
        if ($u['ad'] === $ad) {
            return $u['id'];
        }
    }
    throw new Basarisiz("ürün yok: $ad");
}

test('sunucu', 'pages say plainly that the company is not set up, then show its name escaped', function () {
    $o = new Ortam();
    $s = new Sunucu($o);
    [$durum, $b, $sayfa] = $s->istek('GET', '/');
    esit(503, $durum, 'kurulmamış sayfa durumu');
    icerir($b['content-type'] ?? '', 'text/html', 'içerik türü');
    icerir($sayfa, 'Firma kurulumu henüz yapılmamış', 'kurulmamış sayfa');
    [$durum, $v] = $s->json('GET', '/api/urunler');
    esit([503, false], [$durum, $v['ok']], 'kurulmamışken ürün listesi');

    kurulu($o, ['firma' => 'Özlem <Gıda> & "Ticaret"']);
    $s->girisYapilmis();
    [$durum, , $sayfa] = $s->istek('GET', '/');
    esit(200, $durum, 'kasa sayfası');
    icerir($sayfa, 'Özlem &lt;Gıda&gt; &amp; &quot;Ticaret&quot;', 'firma adı kaçışlı');
    dogrula(!str_contains($sayfa, '<Gıda>'), 'firma adı ham HTML olarak yazılmamalı');
    icerir($sayfa, 'TULVIK', 'ürün adı');
    icerir($sayfa, '/public/kasa.js', 'sayfa betiği');
});

test('sunucu', 'only public assets are served; the application files stay hidden', function () {
    $o = new Ortam();
    kurulu($o);
    $s = new Sunucu($o);
    $durumlar = [
        '/public/kasa.css' => [200, 'text/css'],
        '/public/kasa.js' => [200, 'text/javascript'],
        '/public/ikon.svg' => [200, 'image/svg+xml'],
        '/public/yok.css' => [404, null],
        '/cli/masaustu.php' => [404, null],
        '/tulvik-router.php' => [404, null],
        '/lib/vt.php' => [404, null],
        '/public/../lib/vt.php' => [404, null],
        '/public/%2e%2e/lib/ortam.php' => [404, null],
        '/public/..%2f..%2fconfig.php' => [404, null],
        '/sayfa-yok' => [404, null],
    ];
    foreach ($durumlar as $yol => [$beklenen, $tur]) {
        [$durum, $b, $govde] = $s->istek('GET', $yol);
        esit($beklenen, $durum, "$yol durumu");
        if ($tur !== null) {
            icerir($b['content-type'] ?? '', $tur, "$yol türü");
        }
        dogrula(!str_contains($govde, '<?php') && !str_contains($govde, 'declare(strict_types'), "$yol kaynak kod vermemeli");
    }
});

test('sunucu', 'a sale round-trips into the database once, priced by the server, retries included', function () {
    $o = new Ortam();
    kurulu($o);
    $s = new Sunucu($o);
    $s->girisYapilmis();
    [, $liste] = $s->json('GET', '/api/urunler');
    $ekmek = urunKimligi($liste['urunler'], 'Ekmek');
    $peynir = urunKimligi($liste['urunler'], 'Beyaz peynir');
    // Another connection stays open meanwhile (a command run, a check), so the server's
    // connection is never the last one to close.
    $baska = pdo($o->vt());
    $baska->query('SELECT COUNT(*) FROM urun')->fetchAll();
    $satis = ['istek' => 'test-satis-0001', 'odeme' => 'nakit', 'alinan_kurus' => 20000,
        'kalemler' => [['urun' => $ekmek, 'miktar' => 2, 'fiyat_kurus' => 1], ['urun' => $peynir, 'miktar' => 0.35]]];

    [$durum, $fis] = $s->json('POST', '/api/satis', $satis);
    esit(201, $durum, 'satış durumu: ' . json_encode($fis, JSON_UNESCAPED_UNICODE));
    // 2 x 10,00 + 0,350 kg x 249,00 (87,15) = 107,15; the page's price is ignored.
    esit(10715, $fis['toplam_kurus'], 'toplam');
    esit(9285, $fis['para_ustu_kurus'], 'para üstü');
    dogrula(preg_match('/^\d{8}-\d{4}$/', $fis['fis_no']) === 1, 'fiş no biçimi');
    esit([2000, 350], array_column($fis['kalemler'], 'miktar_binde'), 'kalem miktarları');
    esit(['satis_sayisi' => 1, 'toplam_kurus' => 10715],
        array_intersect_key($fis['gun_ozeti'], ['satis_sayisi' => 0, 'toplam_kurus' => 0]), 'günün özeti');

    [$durum, $tekrar] = $s->json('POST', '/api/satis', $satis);
    esit([200, true, $fis['fis_no']], [$durum, $tekrar['tekrar'] ?? null, $tekrar['fis_no']], 'yinelenen istek');
    esit(1, sayi($o->vt(), 'SELECT COUNT(*) FROM satis'), 'tek satış kaydı');
    esit(2, sayi($o->vt(), 'SELECT COUNT(*) FROM satis_kalem'), 'iki kalem');
    esit(10715, sayi($o->vt(), 'SELECT SUM(tutar_kurus) FROM satis_kalem'), 'kalemlerin toplamı');
    // A plain copy of the database file without its -wal companion (what a file copy of a
    // killed server's database sees) already holds the sale.
    $kopya = $o->kok . '/duz-kopya.sqlite';
    copy($o->vt(), $kopya);
    esit(1, sayi($kopya, 'SELECT COUNT(*) FROM satis'), 'düz dosya kopyasındaki satış');

    [, $ikinci] = $s->json('POST', '/api/satis', ['odeme' => 'kart', 'kalemler' => [['urun' => $ekmek, 'miktar' => 1]]]);
    dogrula($ikinci['fis_no'] !== $fis['fis_no'], 'yeni satış yeni fiş no almalı');
    [, $ozet] = $s->json('GET', '/api/ozet');
    esit([2, 11715], [$ozet['satis_sayisi'], $ozet['toplam_kurus']], '/api/ozet');

    // The command channel works on the same database while the server holds it open, and
    // the backup holds what is still only in the write-ahead log.
    $hedef = $o->kok . '/yedek.sqlite';
    $y = komut($o, 'yedek', ['hedef' => $hedef]);
    esit(true, $y['ok'], 'sunucu açıkken yedek: ' . $y['mesaj']);
    esit(2, sayi($hedef, 'SELECT COUNT(*) FROM satis'), 'yedekteki satışlar');
    esit(true, komut($o, 'vt-denetle')['ok'], 'sunucu açıkken denetim');
});

test('sunucu', 'refused sales record nothing and say why in Turkish', function () {
    $o = new Ortam();
    kurulu($o);
    $s = new Sunucu($o);
    $s->girisYapilmis();
    [, $liste] = $s->json('GET', '/api/urunler');
    $ekmek = urunKimligi($liste['urunler'], 'Ekmek');
    $domates = urunKimligi($liste['urunler'], 'Domates');
    $durumlar = [
        'boş sepet' => [['odeme' => 'nakit', 'kalemler' => []], 422, 'Sepet boş'],
        'bilinmeyen ürün' => [['odeme' => 'nakit', 'kalemler' => [['urun' => 99999, 'miktar' => 1]]], 422, 'satışta değil'],
        'kesirli adet' => [['odeme' => 'nakit', 'kalemler' => [['urun' => $ekmek, 'miktar' => 1.5]]], 422, 'tam sayı'],
        'sıfır kg' => [['odeme' => 'nakit', 'kalemler' => [['urun' => $domates, 'miktar' => 0]]], 422, 'ağırlık'],
        'miktar metin' => [['odeme' => 'nakit', 'kalemler' => [['urun' => $ekmek, 'miktar' => '2']]], 422, 'miktar'],
        'ödeme türü' => [['odeme' => 'cek', 'kalemler' => [['urun' => $ekmek, 'miktar' => 1]]], 422, 'Ödeme'],
        'alınan az' => [['odeme' => 'nakit', 'alinan_kurus' => 500, 'kalemler' => [['urun' => $ekmek, 'miktar' => 1]]], 422, 'az'],
        'iyi kalem ardından kötü kalem' => [['odeme' => 'kart', 'kalemler' => [['urun' => $ekmek, 'miktar' => 3],
            ['urun' => 99999, 'miktar' => 1]]], 422, 'satışta değil'],
    ];
    foreach ($durumlar as $ad => [$istek, $beklenen, $parca]) {
        [$durum, $v] = $s->json('POST', '/api/satis', $istek);
        esit([$beklenen, false], [$durum, $v['ok']], "$ad: durum");
        icerir($v['mesaj'], $parca, "$ad: mesaj");
    }
    $yazmalar = [
        'JSON olmayan gövde' => ['POST', '{"odeme":', [], 400],
        'JSON dizi gövde' => ['POST', '[{"urun":1}]', [], 400],
        'boş nesne' => ['POST', '{}', [], 422],
        'form gövdesi' => ['POST', 'odeme=nakit', ['Content-Type: application/x-www-form-urlencoded'], 403],
        'başka bir sitenin sayfası' => ['POST', '{"odeme":"nakit"}', ['Origin: http://baska-site.example'], 403],
        // A site whose name was made to resolve to 127.0.0.1 looks "same origin" to itself.
        'yeniden bağlanan ad' => ['POST', '{"odeme":"nakit","kalemler":[{"urun":' . $ekmek . ',"miktar":1}]}',
            ['Host: kotu.example:' . parse_url($s->adres, PHP_URL_PORT),
             'Origin: http://kotu.example:' . parse_url($s->adres, PHP_URL_PORT)], 403],
        'GET ile satış' => ['GET', null, [], 405],
    ];
    foreach ($yazmalar as $ad => [$yontem, $govde, $basliklar, $beklenen]) {
        [$durum] = $s->istek($yontem, '/api/satis', $govde, $basliklar);
        esit($beklenen, $durum, "$ad: durum");
    }
    $port = parse_url($s->adres, PHP_URL_PORT);
    foreach (['/' => 403, '/api/ozet' => 403, '/api/urunler' => 403] as $yol => $beklenen) {
        [$durum] = $s->istek('GET', $yol, null, ["Host: kotu.example:$port"]);
        esit($beklenen, $durum, "$yol başka bir adla");
    }
    [$durum] = $s->istek('GET', '/', null, ["Host: localhost:$port"]);
    esit(200, $durum, 'localhost adıyla kasa');
    esit(0, sayi($o->vt(), 'SELECT COUNT(*) FROM satis'), 'hiç satış kaydedilmemeli');
    esit(0, sayi($o->vt(), 'SELECT COUNT(*) FROM satis_kalem'), 'hiç kalem kaydedilmemeli');
});

test('sunucu', 'till settings are kept as sent or not at all, and the receipt page prints them escaped', function () {
    $o = new Ortam();
    $s = new Sunucu($o);
    kurulu($o);
    $s->girisYapilmis();
    [$durum, $v] = $s->json('GET', '/api/ayarlar');
    esit([200, ''], [$durum, $v['ayarlar']['terazi_port']], 'varsayılan terazi portu');
    $baslik = "Atatürk Cad. <script>x</script>\nTel 0216 555 00 00";
    [$durum, $v] = $s->json('POST', '/api/ayarlar', ['terazi_port' => '/dev/ttyUSB0', 'yazici' => 'sistem',
        'kagit' => '58', 'fis_basligi' => $baslik]);
    esit([200, '/dev/ttyUSB0', '58', $baslik], [$durum, $v['ayarlar']['terazi_port'], $v['ayarlar']['kagit'],
        $v['ayarlar']['fis_basligi']], 'ayarlar kaydedildi');
    $retler = [
        'bilinmeyen kağıt' => [['kagit' => '57', 'terazi_port' => 'COM1'], 422],
        'tanınmayan anahtar' => [['yonetici' => '1'], 422],
        'sayı olarak değer' => [['kagit' => 80], 422],
        'satır sonlu port adı' => [['terazi_port' => "COM1\nCOM2"], 422],
        'yedi satırlık başlık' => [['fis_basligi' => str_repeat("a\n", 6) . 'a'], 422],
        'dizi gövde' => [[1, 2], 400],
    ];
    foreach ($retler as $ad => [$govde, $beklenen]) {
        [$durum, $v] = $s->json('POST', '/api/ayarlar', $govde);
        esit([$beklenen, false], [$durum, $v['ok']], $ad);
    }
    [$durum] = $s->istek('POST', '/api/ayarlar', '{"kagit":"80"}', ['Origin: http://kotu.example']);
    esit(403, $durum, 'başka bir kökenden ayar');
    [, $v] = $s->json('GET', '/api/ayarlar');
    esit(['/dev/ttyUSB0', '58'], [$v['ayarlar']['terazi_port'], $v['ayarlar']['kagit']], 'reddedilenler hiçbir şeyi değiştirmemeli');
    // A planted row reads as the default.
    pdo($o->vt())->exec("UPDATE ayar SET deger = '<b>' WHERE anahtar = 'kagit'");
    [, $v] = $s->json('GET', '/api/ayarlar');
    esit('80', $v['ayarlar']['kagit'], 'bozuk satır varsayılan okunmalı');

    [$durum, , $sayfa] = $s->istek('GET', '/fis');
    esit(404, $durum, 'satış yokken son fiş');
    [$durum, , $sayfa] = $s->istek('GET', '/fis?deneme=1&kagit=58');
    esit(200, $durum, 'deneme fişi');
    icerir($sayfa, 'Atatürk Cad. &lt;script&gt;x&lt;/script&gt;', 'başlık kaçışlı');
    dogrula(!str_contains($sayfa, '<script>x'), 'başlık ham HTML olarak yazılmamalı');
    icerir($sayfa, 'size: 58mm auto', '58 mm kağıt');
    foreach (['/fis?no=../../etc', '/fis?no[]=1', '/api/fis?no=20260101-9999'] as $yol) {
        [$durum] = $s->istek('GET', $yol);
        esit(404, $durum, $yol);
    }
});

test('sunucu', 'a database of the first schema gains the settings table in place, keeping its sales', function () {
    $o = new Ortam();
    kurulu($o);
    $vt = pdo($o->vt());
    $vt->exec("INSERT INTO satis (fis_no, tarih, odeme, toplam_kurus, kdv_kurus, kalem_sayisi) VALUES ('20260101-0001', '2026-01-01 10:00:00', 'kart', 100, 9, 1)");
    $vt->exec('DROP TABLE ayar; PRAGMA user_version = 1');
    $vt = null;
    $s = new Sunucu($o);
    $s->girisYapilmis();
    [$durum, $v] = $s->json('POST', '/api/ayarlar', ['yazici' => 'seri', 'yazici_port' => 'COM3']);
    esit([200, 'COM3'], [$durum, $v['ayarlar']['yazici_port']], 'yükseltilmiş veritabanında ayar');
    esit(1, sayi($o->vt(), 'SELECT COUNT(*) FROM satis'), 'satışlar korunmalı');
    [$durum, $fis] = $s->json('GET', '/api/fis');
    esit([200, '20260101-0001'], [$durum, $fis['fis_no']], 'son fiş');
});

// ---- the cashier's session ------------------------------------------------------------------

const OTURUM_CEREZI = 'oturum_tulvik';

// The server's file of the session whose cookie $s holds.
function oturumDosyasi(Ortam $o, Sunucu $s): string
{
    $id = $s->cerezler[OTURUM_CEREZI] ?? '';
    dogrula(preg_match('/^[A-Za-z0-9,-]{20,}$/', $id) === 1, 'oturum çerezi yok');
    $yol = $o->depo . '/oturum/sess_' . $id;
    dogrula(is_file($yol), "oturum dosyası yok: $yol");
    return $yol;
}

// Sets the time of the session's last work to $once seconds ago, as if nobody had touched the
// till since; returns the value the file held.
function sonIslemiGeriAl(Ortam $o, Sunucu $s, float $once): float
{
    $yol = oturumDosyasi($o, $s);
    $metin = file_get_contents($yol);
    dogrula(preg_match('/son\|d:([0-9.E+-]+);/', $metin, $m) === 1, "oturumda son işlem zamanı yok: $metin");
    file_put_contents($yol, str_replace($m[0], 'son|d:' . (microtime(true) - $once) . ';', $metin));
    return (float) $m[1];
}

function sonIslem(Ortam $o, Sunucu $s): float
{
    preg_match('/son\|d:([0-9.E+-]+);/', file_get_contents(oturumDosyasi($o, $s)), $m);
    return (float) ($m[1] ?? 0);
}

// The till's routes and a harmless request to each.
function kasaYollari(): array
{
    return [
        ['GET', '/api/urunler', null],
        ['GET', '/api/ozet', null],
        ['GET', '/api/ayarlar', null],
        ['POST', '/api/ayarlar', '{"kagit":"80"}'],
        ['POST', '/api/satis', '{"odeme":"kart","kalemler":[{"urun":1,"miktar":1}]}'],
        ['GET', '/api/fis', null],
        ['POST', '/api/etkinlik', '{}'],
        ['POST', '/api/kilitle', '{}'],
        ['GET', '/api/yok', null],
    ];
}

test('sunucu', 'the till answers only a signed-in cashier; a wrong e-mail or password gets one message', function () {
    $o = new Ortam();
    kurulu($o);
    $s = new Sunucu($o);
    $kur = gecerliKur();
    foreach (kasaYollari() as [$yontem, $yol, $govde]) {
        [$durum, , $metin] = $s->istek($yontem, $yol, $govde);
        $v = json_decode($metin, true);
        esit([401, false, 'yok'], [$durum, $v['ok'] ?? null, $v['oturum'] ?? null], "$yontem $yol oturumsuz");
        icerir($v['mesaj'], 'giriş yapın', "$yontem $yol mesajı");
    }
    esit(0, sayi($o->vt(), 'SELECT COUNT(*) FROM satis'), 'oturumsuz satış kaydedilmemeli');
    [$durum, , $sayfa] = $s->istek('GET', '/fis?deneme=1');
    esit(401, $durum, 'oturumsuz fiş sayfası');
    // The page itself is the sign-in form: the company's name, none of the till's data.
    [$durum, , $sayfa] = $s->istek('GET', '/');
    esit(200, $durum, 'giriş sayfası');
    foreach (['id="giris"', 'id="giris-eposta"', 'id="giris-parola"', 'id="giris-gir"', 'id="giris-hata"',
        'Deniz Gıda Ltd. Şti.', '/public/giris.js'] as $parca) {
        icerir($sayfa, $parca, 'giriş sayfası');
    }
    foreach (['Beyaz peynir', 'kasa-verisi', 'ozet-toplam'] as $parca) {
        dogrula(!str_contains($sayfa, $parca), "giriş sayfasında $parca olmamalı");
    }
    // A planted session id is not taken over.
    [$durum] = $s->istek('GET', '/api/ozet', null, ['Cookie: ' . OTURUM_CEREZI . '=planted0123456789abcdefABCDEF']);
    esit(401, $durum, 'uydurma oturum kimliği');
    dogrula(!in_array('planted0123456789abcdefABCDEF', $s->cerezler, true), 'uydurma kimlik benimsenmemeli');

    $yanlislar = [
        'yanlış parola' => [$kur['eposta'], 'Gizli-Parola-43'],
        'bilinmeyen e-posta' => ['baska@denizgida.com.tr', $kur['parola']],
        'boş parola' => [$kur['eposta'], ''],
        'boş e-posta' => ['', $kur['parola']],
        'parola sayı' => [$kur['eposta'], 12345678],
        'çok uzun parola' => [$kur['eposta'], str_repeat('a', 5000)],
    ];
    foreach ($yanlislar as $ad => [$eposta, $parola]) {
        [$durum, $v] = $s->json('POST', '/api/giris', ['eposta' => $eposta, 'parola' => $parola]);
        esit([401, false, 'E-posta ya da parola yanlış.'], [$durum, $v['ok'], $v['mesaj']], $ad);
        esit([], $s->cerezler, "$ad: oturum açılmamalı");
    }
    [$durum] = $s->istek('POST', '/api/giris', 'eposta=a&parola=b', ['Content-Type: application/x-www-form-urlencoded']);
    esit(403, $durum, 'form gövdesiyle giriş');
    [$durum] = $s->istek('POST', '/api/giris', json_encode(['eposta' => $kur['eposta'], 'parola' => $kur['parola']]),
        ['Origin: http://baska-site.example']);
    esit(403, $durum, 'başka bir sitenin sayfasından giriş');

    // The e-mail's letter case does not matter; the cookie is out of the page's scripts' reach
    // and is sent by no other site's page.
    [$durum, $v] = $s->giris(strtoupper($kur['eposta']));
    esit([200, true, 'Ayşe Yılmaz'], [$durum, $v['ok'], $v['kullanici']['ad'] ?? null], 'doğru giriş');
    esit(1, count($s->sonCerezSatirlari), 'bir oturum çerezi');
    $satir = $s->sonCerezSatirlari[0];
    foreach (['/^' . OTURUM_CEREZI . '=/', '/;\s*HttpOnly/i', '/;\s*SameSite=Strict/i', '/;\s*path=\//i'] as $desen) {
        dogrula(preg_match($desen, $satir) === 1, "çerez satırında $desen yok: $satir");
    }
    $ilk = $s->cerezler[OTURUM_CEREZI];
    foreach (kasaYollari() as [$yontem, $yol, $govde]) {
        if ($yol === '/api/kilitle') {
            continue;
        }
        [$durum] = $s->istek($yontem, $yol, $govde);
        dogrula($durum !== 401, "$yontem $yol oturumla 401 vermemeli");
    }
    [$durum, , $sayfa] = $s->istek('GET', '/');
    icerir($sayfa, 'kasa-verisi', 'girişten sonra kasa');
    icerir($sayfa, 'Çıkış', 'çıkış düğmesi');

    // Every sign-in starts a session with a new id; the old one is worth nothing after it.
    $s->girisYapilmis();
    $ikinci = $s->cerezler[OTURUM_CEREZI];
    dogrula($ikinci !== $ilk, 'girişte oturum kimliği yenilenmeli');
    [$durum] = $s->istek('GET', '/api/ozet', null, ['Cookie: ' . OTURUM_CEREZI . '=' . $ilk]);
    esit(401, $durum, 'eski kimlikle');
    // That refusal told the browser to forget its cookie; this browser still holds the new one.
    $s->cerezler = [OTURUM_CEREZI => $ikinci];

    [$durum, , $metin] = $s->istek('POST', '/api/cikis', '{}');
    esit([200, true], [$durum, json_decode($metin, true)['ok'] ?? null], 'çıkış');
    esit([], $s->cerezler, 'çıkışta çerez silinmeli');
    [$durum] = $s->istek('GET', '/api/ozet', null, ['Cookie: ' . OTURUM_CEREZI . '=' . $ikinci]);
    esit(401, $durum, 'çıkıştan sonra');
    $gunluk = gunlukMetni($o);
    icerir($gunluk, 'kasiyer girişi: ayse@denizgida.com.tr', 'giriş günlüğe yazılmalı');
    icerir($gunluk, 'hatalı giriş denemesi: ayse@denizgida.com.tr', 'yanlış parola günlüğe yazılmalı');
    // A password typed into the e-mail field never reaches the log.
    $s->giris('Gizli-Parola-44', 'x');
    foreach ([$kur['parola'], 'Gizli-Parola-43', 'Gizli-Parola-44', 'baska@denizgida.com.tr'] as $metin) {
        dogrula(!str_contains(gunlukMetni($o), $metin), "$metin günlükte olmamalı");
    }
});

test('sunucu', 'a session idle longer than the chosen time is refused and stays locked until the password is given', function () {
    $o = new Ortam();
    kurulu($o);
    $s = new Sunucu($o);
    $s->girisYapilmis();
    [$durum, $v] = $s->json('POST', '/api/ayarlar', ['kilit_suresi' => '7']);
    esit([422, 'Kilit süresi Kapalı, 5, 10, 15 ya da 30 dakika olmalı.'], [$durum, $v['mesaj']], 'geçersiz süre');
    [$durum, $v] = $s->json('POST', '/api/ayarlar', ['kilit_suresi' => '5']);
    esit([200, '5'], [$durum, $v['ayarlar']['kilit_suresi']], 'beş dakika');

    // The page's background reads do not count as work; its reports and writes do.
    $once = sonIslemiGeriAl($o, $s, 200);
    dogrula(abs($once - microtime(true)) < 5, 'kayıttan hemen önce son işlem zamanı');
    [$durum] = $s->istek('GET', '/api/ozet');
    esit(200, $durum, 'süre dolmadan okuma');
    dogrula(microtime(true) - sonIslem($o, $s) > 190, 'okuma süreyi yeniden başlatmamalı');
    [$durum] = $s->istek('POST', '/api/etkinlik', '{}');
    esit(200, $durum, 'etkinlik bildirimi');
    dogrula(microtime(true) - sonIslem($o, $s) < 5, 'etkinlik süreyi yeniden başlatmalı');

    sonIslemiGeriAl($o, $s, 301);
    foreach (kasaYollari() as [$yontem, $yol, $govde]) {
        if ($yol === '/api/kilitle') {
            continue;
        }
        [$durum, , $metin] = $s->istek($yontem, $yol, $govde);
        $v = json_decode($metin, true);
        esit([401, 'kilitli'], [$durum, $v['oturum'] ?? null], "$yontem $yol süre dolunca");
        icerir($v['mesaj'], 'Kasa kilitli', "$yontem $yol mesajı");
    }
    // Fresh work on the clock does not open it again: only the password does.
    sonIslemiGeriAl($o, $s, 0);
    [$durum] = $s->istek('GET', '/api/ozet');
    esit(401, $durum, 'kilit kendiliğinden açılmamalı');
    [$durum, , $sayfa] = $s->istek('GET', '/');
    esit(200, $durum, 'kilitliyken sayfa');
    icerir($sayfa, 'Kasa kilitlendi', 'kilit ekranı');
    icerir($sayfa, 'value="ayse@denizgida.com.tr"', 'e-posta dolu');
    dogrula(!str_contains($sayfa, 'kasa-verisi'), 'kilitliyken kasa verisi olmamalı');
    [$durum] = $s->giris(null, 'Yanlis-Parola-1');
    esit(401, $durum, 'kilitliyken yanlış parola');
    [$durum] = $s->istek('GET', '/api/ozet');
    esit(401, $durum, 'yanlış paroladan sonra hâlâ kilitli');
    $s->girisYapilmis();
    [$durum] = $s->istek('GET', '/api/ozet');
    esit(200, $durum, 'parolayla açıldı');

    // The page locks the session at once when its own idle time runs out.
    [$durum] = $s->istek('POST', '/api/kilitle', '{}');
    esit(200, $durum, 'sayfanın kilidi');
    [$durum, $v] = $s->json('POST', '/api/satis', ['odeme' => 'kart', 'kalemler' => [['urun' => 1, 'miktar' => 1]]]);
    esit([401, 'kilitli'], [$durum, $v['oturum'] ?? null], 'kilitli oturumla satış');
    esit(0, sayi($o->vt(), 'SELECT COUNT(*) FROM satis'), 'kilitliyken satış kaydedilmemeli');

    // With the lock off an old session goes on working.
    $s->girisYapilmis();
    $s->json('POST', '/api/ayarlar', ['kilit_suresi' => '0']);
    sonIslemiGeriAl($o, $s, 7200);
    [$durum] = $s->istek('GET', '/api/ozet');
    esit(200, $durum, 'kilit kapalıyken eski oturum');
});

test('sunucu', 'a password hash made with older settings is renewed at sign-in; a current one is left alone', function () {
    $parola = gecerliKur()['parola'];
    $eskiler = [
        'bcrypt' => password_hash($parola, PASSWORD_BCRYPT, ['cost' => 4]),
        'zayıf argon2id' => password_hash($parola, PASSWORD_ARGON2ID, ['memory_cost' => 1024, 'time_cost' => 1]),
    ];
    foreach ($eskiler as $ad => $eski) {
        $o = new Ortam();
        kurulu($o);
        pdo($o->vt())->prepare('UPDATE kullanici SET parola_ozet = ?')->execute([$eski]);
        $s = new Sunucu($o);
        $s->girisYapilmis();
        $yeni = (string) pdo($o->vt())->query('SELECT parola_ozet FROM kullanici')->fetchColumn();
        dogrula(str_starts_with($yeni, '$argon2id$'), "$ad: Argon2id ile yenilenmeli: $yeni");
        dogrula(!password_needs_rehash($yeni, PASSWORD_ARGON2ID), "$ad: güncel ayarlarla");
        dogrula(password_verify($parola, $yeni), "$ad: yeni özet parolayı doğrulamalı");
        icerir(gunlukMetni($o), 'parola özeti yenilendi', "$ad: günlük");
        $s->girisYapilmis();
        esit($yeni, (string) pdo($o->vt())->query('SELECT parola_ozet FROM kullanici')->fetchColumn(),
            "$ad: güncel özet yeniden yazılmamalı");
    }
});

test('sunucu', 'a session ends when the user behind it changes: a new password, another database put in place', function () {
    $degisimler = [
        'yeni parola' => "UPDATE kullanici SET parola_ozet = '" . password_hash('Yeni-Parola-77', PASSWORD_ARGON2ID) . "'",
        'başka veritabanının yöneticisi' => "UPDATE kullanici SET eposta = 'mehmet@baska.com.tr'",
        'yönetici silindi' => 'DELETE FROM kullanici',
    ];
    foreach ($degisimler as $ad => $sql) {
        $o = new Ortam();
        kurulu($o);
        $s = new Sunucu($o);
        $s->girisYapilmis();
        [$durum] = $s->istek('GET', '/api/ozet');
        esit(200, $durum, "$ad: önce");
        pdo($o->vt())->exec($sql);
        [$durum, , $metin] = $s->istek('GET', '/api/ozet');
        esit([401, 'yok'], [$durum, json_decode($metin, true)['oturum'] ?? null], "$ad: sonra");
    }
});

test('sunucu', 'a session with no request for a day is thrown away, whatever PHP\'s own clean-up does', function () {
    $o = new Ortam();
    kurulu($o);
    $s = new Sunucu($o);
    foreach ([[3600, 200, 'acik'], [86400 + 60, 401, 'yok']] as [$once, $beklenen, $ad]) {
        $s->girisYapilmis();
        $yol = oturumDosyasi($o, $s);
        touch($yol, time() - $once);
        clearstatcache();
        [$durum, , $metin] = $s->istek('GET', '/api/ozet');
        esit($beklenen, $durum, "$once saniye sonra");
        if ($ad === 'yok') {
            esit('yok', json_decode($metin, true)['oturum'] ?? null, 'oturum bitmeli');
            dogrula(!is_file($yol), 'eski oturum dosyası silinmeli');
        }
    }
});

test('sunucu', 'receipt times are Turkish time unless php.ini names another real zone', function () {
    $o = new Ortam();
    kurulu($o);
    $durumlar = [
        // An empty setting is PHP's own default, whatever the machine's php.ini says.
        'PHP\'s default' => [['-d', 'date.timezone='], 'Europe/Istanbul'],
        'UTC set' => [['-d', 'date.timezone=UTC'], 'Europe/Istanbul'],
        'Etc/UTC set' => [['-d', 'date.timezone=Etc/UTC'], 'Europe/Istanbul'],
        'an unknown zone' => [['-d', 'date.timezone=Yok/Boyle'], 'Europe/Istanbul'],
        'Europe/Berlin chosen' => [['-d', 'date.timezone=Europe/Berlin'], 'Europe/Berlin'],
    ];
    foreach ($durumlar as $ad => [$ek, $bolge]) {
        $s = new Sunucu($o, $ek);
        $s->girisYapilmis();
        [$durum, $fis] = $s->json('POST', '/api/satis', ['odeme' => 'kart', 'kalemler' => [['urun' => 1, 'miktar' => 1]]]);
        esit(201, $durum, "$ad: satış " . json_encode($fis, JSON_UNESCAPED_UNICODE));
        $simdi = new DateTimeImmutable('now', new DateTimeZone($bolge));
        $fark = abs($simdi->getTimestamp() - (new DateTimeImmutable($fis['tarih'], new DateTimeZone($bolge)))->getTimestamp());
        dogrula($fark < 600, "$ad: fiş saati {$fis['tarih']}, $bolge saati " . $simdi->format('Y-m-d H:i:s'));
        esit($simdi->format('Ymd'), substr($fis['fis_no'], 0, 8), "$ad: fiş numarasının günü");
        $s = null;
    }
});

// Makes the running waits after wrong sign-ins end now; with $unut the counts are an hour old too.
function beklemeyiBitir(Ortam $o, bool $unut = false): void
{
    pdo($o->vt())->exec('UPDATE giris_deneme SET bitis = 0' . ($unut ? ', son = son - 3601' : ''));
}

test('sunucu', 'wrong passwords make the next sign-in wait, doubling from the fifth to 15 minutes, across a restart', function () {
    $o = new Ortam();
    kurulu($o);
    $s = new Sunucu($o);
    $kur = gecerliKur();
    for ($i = 1; $i <= 4; $i++) {
        [$durum, $v] = $s->giris(null, "Yanlis-Parola-$i");
        esit([401, 'E-posta ya da parola yanlış.'], [$durum, $v['mesaj']], "$i. yanlış parola");
    }
    // From the fifth on each wrong password is answered with the wait it starts; the next
    // attempt, the right password too, waits for it.
    $beklemeler = [5 => 30, 6 => 60, 7 => 120, 8 => 240, 9 => 480, 10 => 900, 11 => 900];
    foreach ($beklemeler as $i => $saniye) {
        [$durum, $v] = $s->giris(null, "Yanlis-Parola-$i");
        esit([429, "Çok fazla hatalı deneme; $saniye saniye sonra yeniden deneyin", $saniye],
            [$durum, $v['mesaj'], $v['bekle'] ?? null], "$i. yanlış parola");
        [$durum, $v] = $s->giris();
        esit([429, false], [$durum, $v['ok']], "$i. yanlıştan sonra doğru parola");
        dogrula(preg_match('/^Çok fazla hatalı deneme; (\d+) saniye sonra yeniden deneyin$/u', $v['mesaj'], $m) === 1
            && (int) $m[1] <= $saniye && (int) $m[1] > $saniye - 60, "$i. bekleme mesajı: " . $v['mesaj']);
        esit([], $s->cerezler, "$i: bekleme sürerken oturum açılmamalı");
        beklemeyiBitir($o);
    }
    [$durum, $b] = $s->istek('POST', '/api/giris', json_encode(['eposta' => $kur['eposta'], 'parola' => 'Yanlis-Parola-12']));
    esit([429, '900'], [$durum, $b['retry-after'] ?? null], '12. yanlış parola ve Retry-After');

    // The wait is in the database: a restarted server keeps it.
    $s = null;
    $s = new Sunucu($o);
    [$durum] = $s->giris();
    esit(429, $durum, 'yeniden başlatılan sunucuda doğru parola');
    $gunluk = gunlukMetni($o);
    icerir($gunluk, 'giriş 30 saniye bekletiliyor: ayse@denizgida.com.tr (hesapta 5, bu istemciden 5 hatalı deneme)', 'günlük');
    icerir($gunluk, 'giriş 900 saniye bekletiliyor', 'günlük, en uzun bekleme');
    foreach (['Yanlis-Parola-5', $kur['parola']] as $parola) {
        dogrula(!str_contains($gunluk, $parola), "$parola günlükte olmamalı");
        dogrula(!str_contains(pdo($o->vt())->query('SELECT group_concat(anahtar) FROM giris_deneme')->fetchColumn(), $kur['eposta']),
            'e-posta bekleme tablosunda açık yazılmamalı');
    }

    // Once the wait is over the right password signs in and the count starts again.
    beklemeyiBitir($o);
    $s->girisYapilmis();
    esit(0, sayi($o->vt(), 'SELECT COUNT(*) FROM giris_deneme'), 'doğru paroladan sonra sayaç sıfırlanmalı');
    for ($i = 1; $i <= 4; $i++) {
        [$durum] = $s->giris(null, "Yanlis-Parola-$i");
        esit(401, $durum, "sıfırlandıktan sonra $i. yanlış");
    }
    // An hour without a wrong attempt forgets the count too, and the forgotten rows go.
    beklemeyiBitir($o, true);
    pdo($o->vt())->exec("INSERT INTO giris_deneme (anahtar, hata, son, bitis) VALUES ('hesap:eski', 3, 1, 1)");
    [$durum] = $s->giris(null, 'Yanlis-Parola-5');
    esit(401, $durum, 'bir saat sonra beşinci yanlış bekletmemeli');
    esit(2, sayi($o->vt(), 'SELECT COUNT(*) FROM giris_deneme'), 'yalnız bu denemenin hesap ve istemci satırları');
});

test('sunucu', 'unknown e-mails from one client wait as a known one does, and a new password from the command lifts the wait', function () {
    $o = new Ortam();
    kurulu($o);
    $s = new Sunucu($o);
    // Five different unknown addresses: no account is counted five times, the client is.
    for ($i = 1; $i <= 5; $i++) {
        [$durum, $v] = $s->giris("deneme$i@baska.example", 'Herhangi-Parola');
        esit($i < 5 ? 401 : 429, $durum, "$i. bilinmeyen e-posta: " . $v['mesaj']);
    }
    [$durum, $v] = $s->giris();
    esit([429, 'Çok fazla hatalı deneme; 30 saniye sonra yeniden deneyin'], [$durum, $v['mesaj']],
        'bu istemciden doğru parola da bekler');
    icerir(gunlukMetni($o), 'giriş 30 saniye bekletiliyor: tanınmayan e-posta (hesapta 1, bu istemciden 5 hatalı deneme)', 'günlük');
    dogrula(!str_contains(gunlukMetni($o), 'deneme5@baska.example'), 'bilinmeyen e-posta günlüğe yazılmamalı');

    // The shop's owner sets a new password on the service panel: the wait is lifted at once.
    $y = komut($o, 'parola-degistir', ['parola' => 'Yeni-Parola-2027']);
    esit(true, $y['ok'], 'parola-degistir: ' . $y['mesaj']);
    [$durum] = $s->giris(null, 'Yeni-Parola-2027');
    esit(200, $durum, 'yeni parolayla giriş');
    [$durum] = $s->giris();
    esit(401, $durum, 'eski parola artık geçmemeli');
});

// ---- runner ---------------------------------------------------------------------------------

$hatalar = 0;
$sayac = 0;
foreach ($TESTLER as [$grup, $ad, $f]) {
    if ($grup !== $GRUP) {
        continue;
    }
    $sayac++;
    $bas = microtime(true);
    try {
        $f();
        printf("ok %d - %s (%.1f s)\n", $sayac, $ad, microtime(true) - $bas);
    } catch (Throwable $e) {
        $hatalar++;
        printf("not ok %d - %s\n  %s\n", $sayac, $ad, str_replace("\n", "\n  ", $e->getMessage()));
        if (!$e instanceof Basarisiz) {
            printf("  %s:%d\n", $e->getFile(), $e->getLine());
        }
    }
    gc_collect_cycles();
}
printf("1..%d\n", $sayac);
exit($hatalar > 0 || $sayac === 0 ? 1 : 0);
