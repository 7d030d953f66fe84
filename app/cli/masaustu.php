<?php
// Command channel of the desktop launcher: one compact JSON request on standard input, the
// command word as the last argument, the reply object as the last line of standard output.
// Whatever else happens (a warning, a fatal error), the last line is a JSON reply; every reply
// holds "ok" and "mesaj" (a Turkish text to show as it is).
//
// Commands (request fields; reply fields besides "ok" and "mesaj"):
//   kur              {"firma", "ad", "eposta", "parola", "telefon", "urun", "kip"}
//                    sets the company and its manager up once; "alan" names a refused field
//   yedek            {"hedef": full path of the copy} -> "hedef", "boyut"
//   vt-denetle       {} -> "urun_sayisi", "satis_sayisi" ("bulgular" when damaged)
//   parola-degistir  {"parola", "eposta" (only needed when there are several managers)}
//                    sets a new password for the manager; the manager's sessions end and the
//                    waits after wrong sign-in attempts are lifted -> "eposta"; "alan" on refusal
//   firma-degistir   {"firma"} corrects the company's name (receipts, pages, config.php)
//                    -> "firma"; "alan" on refusal
// An unknown command word gets "ok" false and "bilinmeyen_komut" true.
declare(strict_types=1);

require_once dirname(__DIR__) . '/lib/oturum.php';

const GIRDI_SINIRI = 1 << 20;

$yanitVerildi = false;

function yanitYaz(array $yanit): void
{
    global $yanitVerildi;
    if ($yanitVerildi) {
        return;
    }
    $yanitVerildi = true;
    $yanit += ['ok' => false, 'mesaj' => ''];
    $json = json_encode($yanit, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES
        | JSON_INVALID_UTF8_SUBSTITUTE);
    fwrite(STDOUT, "\n" . $json . "\n");
}

register_shutdown_function(static function (): void {
    $hata = error_get_last();
    if ($hata !== null && in_array($hata['type'], [E_ERROR, E_PARSE, E_CORE_ERROR, E_COMPILE_ERROR], true)) {
        gunluk('komut ölümcül hatayla bitti: %s (%s:%d)', $hata['message'], $hata['file'], $hata['line']);
    }
    yanitYaz(['ok' => false, 'mesaj' => 'İşlem beklenmedik biçimde sona erdi; ayrıntı uygulama günlüğünde.']);
});

// Texts of the request: anything but a string counts as empty.
function metinAlan(array $istek, string $ad, bool $kirp = true): string
{
    $deger = $istek[$ad] ?? '';
    if (!is_string($deger)) {
        return '';
    }
    return $kirp ? trim($deger) : $deger;
}

// The first of the texts that is not valid UTF-8, as a refusal of its field; null when all are.
function utf8Hatasi(array $alanlar): ?array
{
    foreach ($alanlar as $alan => $deger) {
        if (!preg_match('//u', $deger)) {
            return ['alan' => $alan, 'mesaj' => 'Bilgiler geçerli UTF-8 metin olmalı.'];
        }
    }
    return null;
}

function firmaAdiHatasi(string $firma): ?array
{
    if ($firma === '' || harfSayisi($firma) > 120) {
        return ['alan' => 'firma', 'mesaj' => $firma === '' ? 'Firma adı gerekli.'
            : 'Firma adı en çok 120 karakter olabilir.'];
    }
    return null;
}

function parolaHatasi(string $parola): ?array
{
    $uzunluk = harfSayisi($parola);
    if ($uzunluk < 8) {
        return ['alan' => 'parola', 'mesaj' => 'Parola en az 8 karakter olmalı.'];
    }
    if ($uzunluk > 128) {
        return ['alan' => 'parola', 'mesaj' => 'Parola en çok 128 karakter olabilir.'];
    }
    return null;
}

function kurDogrula(array $istek): ?array
{
    $firma = metinAlan($istek, 'firma');
    $ad = metinAlan($istek, 'ad');
    $eposta = metinAlan($istek, 'eposta');
    $parola = metinAlan($istek, 'parola', false);
    $telefon = metinAlan($istek, 'telefon');
    $hata = utf8Hatasi(['firma' => $firma, 'ad' => $ad, 'eposta' => $eposta, 'telefon' => $telefon,
        'parola' => $parola]) ?? firmaAdiHatasi($firma);
    if ($hata !== null) {
        return $hata;
    }
    if ($ad === '' || harfSayisi($ad) > 80) {
        return ['alan' => 'ad', 'mesaj' => $ad === '' ? 'Yönetici adı gerekli.'
            : 'Yönetici adı en çok 80 karakter olabilir.'];
    }
    if ($eposta === '') {
        return ['alan' => 'eposta', 'mesaj' => 'E-posta adresi gerekli.'];
    }
    if (strlen($eposta) > 254 || filter_var($eposta, FILTER_VALIDATE_EMAIL, FILTER_FLAG_EMAIL_UNICODE) === false) {
        return ['alan' => 'eposta', 'mesaj' => 'E-posta adresi geçerli değil (ör. ad@firma.com.tr).'];
    }
    $hata = parolaHatasi($parola);
    if ($hata !== null) {
        return $hata;
    }
    if ($telefon !== '') {
        $rakam = preg_replace('/\D/', '', $telefon);
        if (!preg_match('/^\+?[0-9 ()\-.]+$/', $telefon) || strlen($rakam) < 7 || strlen($rakam) > 15) {
            return ['alan' => 'telefon', 'mesaj' => 'Telefon numarası geçerli değil (ör. 0212 555 12 34).'];
        }
    }
    return null;
}

function komutKur(array $istek): array
{
    $hata = kurDogrula($istek);
    if ($hata !== null) {
        return ['ok' => false] + $hata;
    }
    $firma = metinAlan($istek, 'firma');
    $ad = metinAlan($istek, 'ad');
    $eposta = metinAlan($istek, 'eposta');
    $telefon = metinAlan($istek, 'telefon');
    $parola = metinAlan($istek, 'parola', false);
    $urun = metinAlan($istek, 'urun');
    $urun = preg_match('/^[a-z0-9_-]{1,32}$/', $urun) ? $urun : urunKodu();

    $depo = depoKlasoru();
    $config = configDosyasi();
    if (!klasorHazirla($depo) || !klasorHazirla(dirname($config))) {
        return ['ok' => false, 'mesaj' => 'Veri klasörü oluşturulamadı: ' . $depo];
    }
    // One set-up at a time: a second run waits here and then finds the company set up.
    return kurulumKilidiyle(static function () use ($config, $firma, $telefon, $urun, $ad, $eposta, $parola, $istek) {
        if (is_file($config)) {
            return ['ok' => false, 'mesaj' => 'Firma kurulumu zaten yapılmış; yeniden kurulum yapılmadı.'];
        }
        $vt = vtAc();
        semaHazirla($vt);
        $simdi = date('Y-m-d H:i:s');
        $ozet = parolaOzeti($parola);
        // An existing database (a set-up redone after config.php was lost) keeps its sales:
        // the company row and the administrator are replaced, nothing else.
        islemIcinde($vt, static function (PDO $vt) use ($firma, $telefon, $urun, $simdi, $ad, $eposta, $ozet) {
            $vt->prepare('INSERT INTO firma (id, ad, telefon, urun, kurulum) VALUES (1, ?, ?, ?, ?)'
                . ' ON CONFLICT (id) DO UPDATE SET ad = excluded.ad, telefon = excluded.telefon,'
                . ' urun = excluded.urun, kurulum = excluded.kurulum')
                ->execute([$firma, $telefon, $urun, $simdi]);
            $vt->prepare('INSERT INTO kullanici (ad, eposta, parola_ozet, rol, olusturma)'
                . " VALUES (?, ?, ?, 'yonetici', ?) ON CONFLICT (eposta) DO UPDATE SET"
                . ' ad = excluded.ad, parola_ozet = excluded.parola_ozet, rol = excluded.rol')
                ->execute([$ad, $eposta, $ozet, $simdi]);
        });
        $vt = null;

        $ayar = [
            'firma' => $firma,
            'telefon' => $telefon,
            'urun' => $urun,
            'kip' => metinAlan($istek, 'kip') === 'masaustu' ? 'masaustu' : 'sunucu',
            'vt' => TULVIK_VT_ADI,
            'kurulum' => $simdi,
            'masaustu_surum' => masaustuSurumu(),
            'donanim' => ortamDegeri('TULVIK_DONANIM'),
        ];
        if (!dosyaYazAtomik($config, configMetni($ayar))) {
            gunluk('kurulum: config yazılamadı: %s', $config);
            return ['ok' => false, 'mesaj' => 'Ayar dosyası yazılamadı: ' . $config];
        }
        gunluk('firma kuruldu: %s, yönetici %s', $firma, $eposta);
        return ['ok' => true, 'mesaj' => 'Firma kuruldu: ' . $firma, 'firma' => $firma];
    });
}

// The text of config.php holding the company settings $ayar.
function configMetni(array $ayar): string
{
    return "<?php\n// Firma ayarları; kurulumda yazıldı.\nreturn " . var_export($ayar, true) . ";\n";
}

// Runs $is while holding the set-up lock of the storage folder, so that a set-up and the
// corrections of its data never interleave; returns its reply.
function kurulumKilidiyle(callable $is): array
{
    $kilit = @fopen(depoKlasoru() . DIRECTORY_SEPARATOR . 'kurulum.kilit', 'c');
    if ($kilit === false || !flock($kilit, LOCK_EX)) {
        if ($kilit !== false) {
            fclose($kilit);
        }
        return ['ok' => false, 'mesaj' => 'Kurulum kilidi alınamadı.'];
    }
    try {
        return $is();
    } finally {
        flock($kilit, LOCK_UN);
        fclose($kilit);
    }
}

// The database of a set-up company, or the refusal to answer when there is none.
function kuruluVeritabani(): PDO|array
{
    if (configOku() === null || !is_file(vtDosyasi())) {
        return ['ok' => false, 'mesaj' => 'Firma kurulumu henüz yapılmamış; önce kurulumu tamamlayın.'];
    }
    $vt = vtAc(false);
    semaHazirla($vt);
    return $vt;
}

function komutParolaDegistir(array $istek): array
{
    $parola = metinAlan($istek, 'parola', false);
    $eposta = metinAlan($istek, 'eposta');
    $hata = utf8Hatasi(['parola' => $parola, 'eposta' => $eposta]) ?? parolaHatasi($parola);
    if ($hata !== null) {
        return ['ok' => false] + $hata;
    }
    $vt = kuruluVeritabani();
    if (is_array($vt)) {
        return $vt;
    }
    $sorgu = $vt->prepare("SELECT id, eposta FROM kullanici WHERE rol = 'yonetici'"
        . ($eposta !== '' ? ' AND eposta = ?' : '') . ' ORDER BY id');
    $sorgu->execute($eposta !== '' ? [$eposta] : []);
    $yoneticiler = $sorgu->fetchAll();
    if ($yoneticiler === []) {
        return ['ok' => false, 'alan' => $eposta !== '' ? 'eposta' : 'parola',
            'mesaj' => $eposta !== '' ? 'Bu e-posta adresiyle bir yönetici yok: ' . $eposta : 'Yönetici bulunamadı.'];
    }
    if (count($yoneticiler) > 1) {
        return ['ok' => false, 'alan' => 'eposta',
            'mesaj' => 'Birden çok yönetici var; parolası değişecek yöneticinin e-posta adresini verin.'];
    }
    $yonetici = $yoneticiler[0];
    $ozet = parolaOzeti($parola);
    islemIcinde($vt, static function (PDO $vt) use ($ozet, $yonetici) {
        $vt->prepare('UPDATE kullanici SET parola_ozet = ? WHERE id = ?')->execute([$ozet, $yonetici['id']]);
        girisBeklemeleriniKaldir($vt, (string) $yonetici['eposta']);
    });
    gunluk('yönetici parolası değiştirildi: %s', $yonetici['eposta']);
    return ['ok' => true, 'mesaj' => 'Yönetici parolası değiştirildi: ' . $yonetici['eposta'],
        'eposta' => (string) $yonetici['eposta']];
}

function komutFirmaDegistir(array $istek): array
{
    $firma = metinAlan($istek, 'firma');
    $hata = utf8Hatasi(['firma' => $firma]) ?? firmaAdiHatasi($firma);
    if ($hata !== null) {
        return ['ok' => false] + $hata;
    }
    return kurulumKilidiyle(static function () use ($firma) {
        $vt = kuruluVeritabani();
        if (is_array($vt)) {
            return $vt;
        }
        $yol = configDosyasi();
        $ayar = configOku();
        $onceki = @file_get_contents($yol);
        if ($ayar === null || $onceki === false) {
            return ['ok' => false, 'mesaj' => 'Ayar dosyası okunamadı: ' . $yol];
        }
        $eski = (string) ($ayar['firma'] ?? '');
        $ayar['firma'] = $firma;
        $icerik = configMetni($ayar);
        // The database row and config.php change together: the file is written inside the
        // row's transaction, and put back when the transaction cannot be committed.
        try {
            islemIcinde($vt, static function (PDO $vt) use ($firma, $yol, $icerik) {
                $vt->prepare('UPDATE firma SET ad = ? WHERE id = 1')->execute([$firma]);
                if (!dosyaYazAtomik($yol, $icerik)) {
                    throw new RuntimeException('ayar dosyası yazılamadı');
                }
            });
        } catch (Throwable $e) {
            if (@file_get_contents($yol) !== $onceki) {
                dosyaYazAtomik($yol, $onceki);
            }
            gunluk('firma adı değiştirilemedi: %s', $e->getMessage());
            return ['ok' => false, 'mesaj' => 'Firma adı değiştirilemedi: ' . vtHataMetni($e)];
        }
        gunluk('firma adı değiştirildi: %s -> %s', $eski, $firma);
        return ['ok' => true, 'mesaj' => 'Firma adı değiştirildi: ' . $firma, 'firma' => $firma];
    });
}

function yolAyni(string $a, string $b): bool
{
    $ra = realpath($a);
    $rb = realpath($b);
    if ($ra === false || $rb === false) {
        return false;
    }
    return DIRECTORY_SEPARATOR === '\\' ? strcasecmp($ra, $rb) === 0 : $ra === $rb;
}

function komutYedek(array $istek): array
{
    $hedef = metinAlan($istek, 'hedef');
    if ($hedef === '') {
        return ['ok' => false, 'mesaj' => 'Yedek dosyasının yolu (hedef) verilmedi.'];
    }
    // A relative path would land in the application folder, the working folder of PHP.
    if (!preg_match('#^(/|[A-Za-z]:[\\\\/]|\\\\\\\\)#', $hedef)) {
        return ['ok' => false, 'mesaj' => 'Yedek dosyasının yolu tam bir yol olmalı: ' . $hedef];
    }
    $canli = vtDosyasi();
    if (!is_file($canli)) {
        return ['ok' => false, 'mesaj' => 'Yedeklenecek veritabanı yok; önce firma kurulumunu yapın.'];
    }
    $klasor = dirname($hedef);
    if (!is_dir($klasor)) {
        return ['ok' => false, 'mesaj' => 'Yedek klasörü bulunamadı: ' . $klasor];
    }
    foreach (['', '-wal', '-shm', '-journal'] as $ek) {
        if (yolAyni($hedef, $canli . $ek)) {
            return ['ok' => false, 'mesaj' => 'Yedek, canlı veritabanının üzerine yazılamaz.'];
        }
    }
    if (is_dir($hedef)) {
        return ['ok' => false, 'mesaj' => 'Yedek hedefi bir klasör: ' . $hedef];
    }
    // The copy is made under a temporary name and checked before it takes the target's
    // name, so a failure never leaves a partial file at the target.
    $gecici = $klasor . DIRECTORY_SEPARATOR . '.' . basename($hedef) . '.' . bin2hex(random_bytes(6)) . '.yarim';
    try {
        $vt = vtAc(false);
        $vt->prepare('VACUUM INTO ?')->execute([$gecici]);
        $vt = null;
        $kopya = new PDO('sqlite:' . $gecici, null, null, [PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION]);
        $sonuc = $kopya->query('PRAGMA quick_check')->fetchColumn();
        $kopya = null;
        if ($sonuc !== 'ok') {
            throw new RuntimeException('yedeğin denetimi: ' . $sonuc);
        }
        if (!@rename($gecici, $hedef)) {
            throw new RuntimeException('yedek dosyası yerine konamadı');
        }
    } catch (Throwable $e) {
        $kopya = null;
        @unlink($gecici);
        gunluk('yedek alınamadı (%s): %s', $hedef, $e->getMessage());
        return ['ok' => false, 'mesaj' => 'Yedek alınamadı: ' . vtHataMetni($e)];
    }
    $boyut = (int) @filesize($hedef);
    gunluk('yedek alındı: %s (%d bayt)', $hedef, $boyut);
    return ['ok' => true, 'mesaj' => 'Yedek alındı.', 'hedef' => $hedef, 'boyut' => $boyut];
}

// A short Turkish reason for a database failure.
function vtHataMetni(Throwable $e): string
{
    $m = $e->getMessage();
    if (stripos($m, 'not a database') !== false || stripos($m, 'malformed') !== false) {
        return 'veritabanı dosyası bozuk.';
    }
    if (stripos($m, 'locked') !== false || stripos($m, 'busy') !== false) {
        return 'veritabanı başka bir işlem tarafından kilitli; biraz sonra yeniden deneyin.';
    }
    if (stripos($m, 'disk') !== false && stripos($m, 'full') !== false) {
        return 'diskte yer kalmadı.';
    }
    if (stripos($m, 'unable to open') !== false) {
        return 'dosya açılamadı.';
    }
    return $m;
}

function komutVtDenetle(): array
{
    $yol = vtDosyasi();
    if (!is_file($yol)) {
        return ['ok' => false, 'mesaj' => 'Veritabanı henüz yok; önce firma kurulumunu yapın.'];
    }
    try {
        $vt = vtAc(false);
        $bulgular = $vt->query('PRAGMA integrity_check(20)')->fetchAll(PDO::FETCH_COLUMN);
    } catch (Throwable $e) {
        gunluk('veritabanı denetimi açamadı: %s', $e->getMessage());
        return ['ok' => false, 'mesaj' => 'Veritabanı bozuk ya da okunamıyor: ' . vtHataMetni($e)
            . ' Son yedekten geri dönmeniz önerilir.'];
    }
    if ($bulgular !== ['ok']) {
        gunluk('veritabanı denetimi bozulma buldu: %s', implode(' | ', $bulgular));
        return ['ok' => false, 'mesaj' => 'Veritabanında bozulma bulundu (' . count($bulgular)
            . ' sorun). Son yedekten geri dönmeniz önerilir.', 'bulgular' => $bulgular];
    }
    $tablolar = $vt->query("SELECT name FROM sqlite_master WHERE type = 'table'")->fetchAll(PDO::FETCH_COLUMN);
    $eksik = array_values(array_diff(['firma', 'urun', 'satis', 'satis_kalem'], $tablolar));
    if ($eksik !== []) {
        return ['ok' => false, 'mesaj' => 'Veritabanı sağlam ama bu uygulamanın verisini taşımıyor'
            . ' (eksik tablolar: ' . implode(', ', $eksik) . ').'];
    }
    $yabanci = $vt->query('PRAGMA foreign_key_check')->fetchAll();
    $urunSayisi = (int) $vt->query('SELECT COUNT(*) FROM urun')->fetchColumn();
    $satisSayisi = (int) $vt->query('SELECT COUNT(*) FROM satis')->fetchColumn();
    if ($yabanci !== []) {
        return ['ok' => false, 'mesaj' => 'Veritabanında bağlantısı kopuk ' . count($yabanci)
            . ' kayıt var. Son yedekten geri dönmeniz önerilir.'];
    }
    gunluk('veritabanı denetlendi: sağlam');
    return ['ok' => true, 'mesaj' => "Veritabanı sağlam ({$urunSayisi} ürün, {$satisSayisi} satış).",
        'urun_sayisi' => $urunSayisi, 'satis_sayisi' => $satisSayisi];
}

function calistir(array $argv): array
{
    if (count($argv) < 2) {
        return ['ok' => false, 'mesaj' => 'Komut verilmedi.'];
    }
    $komut = (string) $argv[count($argv) - 1];
    $girdi = stream_get_contents(STDIN, GIRDI_SINIRI + 1);
    if ($girdi === false) {
        $girdi = '';
    }
    if (strlen($girdi) > GIRDI_SINIRI) {
        return ['ok' => false, 'mesaj' => 'İstek çok büyük.'];
    }
    $girdi = trim($girdi);
    if ($girdi === '') {
        $girdi = '{}';
    }
    try {
        $istek = json_decode($girdi, false, 32, JSON_THROW_ON_ERROR);
    } catch (JsonException) {
        return ['ok' => false, 'mesaj' => 'İstek okunamadı: geçerli bir JSON değil.'];
    }
    if (!$istek instanceof stdClass) {
        return ['ok' => false, 'mesaj' => 'İstek bir JSON nesnesi olmalı.'];
    }
    $istek = json_decode($girdi, true, 32);

    return match ($komut) {
        'kur' => komutKur($istek),
        'yedek' => komutYedek($istek),
        'vt-denetle' => komutVtDenetle(),
        'parola-degistir' => komutParolaDegistir($istek),
        'firma-degistir' => komutFirmaDegistir($istek),
        default => ['ok' => false, 'bilinmeyen_komut' => true, 'mesaj' => 'Bilinmeyen komut: ' . gunlukDegeri($komut)],
    };
}

try {
    $yanit = calistir($argv ?? []);
} catch (Throwable $e) {
    gunluk('komut hatası: %s (%s:%d)', $e->getMessage(), $e->getFile(), $e->getLine());
    $yanit = ['ok' => false, 'mesaj' => 'İşlem yapılamadı: ' . vtHataMetni($e)];
}
yanitYaz($yanit);
