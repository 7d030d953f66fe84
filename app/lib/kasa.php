<?php
// The till's business rules: the product list, completing a sale, the day's summary. Prices
// and totals are whole kuruş and quantities thousandths (grams for kg), so no sum is ever
// rounded twice; the server prices every line from the database, never from the page.
declare(strict_types=1);

require_once __DIR__ . '/vt.php';

const KASA_EN_COK_KALEM = 200;
const KASA_EN_COK_ADET = 9999;
const KASA_EN_COK_KG_BINDE = 999999;

// A refusal the cashier can act on; its message is shown as it is.
final class KasaHatasi extends RuntimeException
{
}

function urunListesi(PDO $vt): array
{
    $satirlar = $vt->query('SELECT id, ad, kategori, birim, fiyat_kurus, kdv, barkod FROM urun'
        . ' WHERE aktif = 1 ORDER BY sira, ad')->fetchAll();
    return array_map(static fn(array $u) => [
        'id' => (int) $u['id'],
        'ad' => $u['ad'],
        'kategori' => $u['kategori'],
        'birim' => $u['birim'],
        'fiyat_kurus' => (int) $u['fiyat_kurus'],
        'kdv' => (int) $u['kdv'],
        'barkod' => (string) ($u['barkod'] ?? ''),
    ], $satirlar);
}

function firmaBilgisi(PDO $vt): ?array
{
    $firma = $vt->query('SELECT ad, telefon FROM firma WHERE id = 1')->fetch();
    return $firma === false ? null : $firma;
}

// Line total of a price per unit and a quantity in thousandths, rounded half up to kuruş.
function kalemTutari(int $fiyatKurus, int $miktarBinde): int
{
    return intdiv($fiyatKurus * $miktarBinde + 500, 1000);
}

// The VAT contained in a VAT-inclusive amount.
function icKdv(int $tutarKurus, int $oran): int
{
    if ($oran <= 0) {
        return 0;
    }
    return $tutarKurus - intdiv($tutarKurus * 100 * 2 + (100 + $oran), (100 + $oran) * 2);
}

// Turns the page's quantity into thousandths, or explains why it cannot be sold.
function miktarBinde(mixed $miktar, string $birim, string $ad): int
{
    if (!is_int($miktar) && !is_float($miktar)) {
        throw new KasaHatasi("“{$ad}” için miktar geçersiz.");
    }
    $binde = (int) round($miktar * 1000);
    if ($birim === 'adet') {
        if ($binde % 1000 !== 0 || $binde < 1000 || $binde > KASA_EN_COK_ADET * 1000) {
            throw new KasaHatasi("“{$ad}” için adet 1 ile " . KASA_EN_COK_ADET
                . ' arasında tam sayı olmalı.');
        }
    } elseif ($binde < 1 || $binde > KASA_EN_COK_KG_BINDE) {
        throw new KasaHatasi("“{$ad}” için ağırlık 0,001 ile 999,999 kg arasında olmalı.");
    }
    return $binde;
}

// Records one sale with its lines in a single transaction and returns the receipt. A request
// key ("istek") makes a retried request (a lost reply, a server restart) return the sale
// already recorded instead of selling twice.
function satisKaydet(PDO $vt, array $istek): array
{
    $kalemler = $istek['kalemler'] ?? null;
    if (!is_array($kalemler) || !array_is_list($kalemler) || count($kalemler) === 0) {
        throw new KasaHatasi('Sepet boş; satış için en az bir ürün ekleyin.');
    }
    if (count($kalemler) > KASA_EN_COK_KALEM) {
        throw new KasaHatasi('Bir satışta en çok ' . KASA_EN_COK_KALEM . ' kalem olabilir.');
    }
    $odeme = $istek['odeme'] ?? '';
    if ($odeme !== 'nakit' && $odeme !== 'kart') {
        throw new KasaHatasi('Ödeme türü nakit ya da kart olmalı.');
    }
    $anahtar = $istek['istek'] ?? null;
    if ($anahtar !== null && (!is_string($anahtar) || !preg_match('/^[A-Za-z0-9-]{8,64}$/', $anahtar))) {
        throw new KasaHatasi('İstek kimliği geçersiz.');
    }
    $alinan = $istek['alinan_kurus'] ?? null;
    if ($alinan !== null && (!is_int($alinan) || $alinan < 0 || $alinan > 100_000_000_00)) {
        throw new KasaHatasi('Alınan tutar geçersiz.');
    }

    return islemIcinde($vt, static function (PDO $vt) use ($kalemler, $odeme, $anahtar, $alinan) {
        if ($anahtar !== null) {
            $onceki = satisFisi($vt, 'istek', $anahtar);
            if ($onceki !== null) {
                return $onceki + ['tekrar' => true];
            }
        }
        $urunSorgu = $vt->prepare('SELECT id, ad, birim, fiyat_kurus, kdv FROM urun'
            . ' WHERE id = ? AND aktif = 1');
        $satirlar = [];
        $toplam = 0;
        $kdvToplam = 0;
        foreach ($kalemler as $kalem) {
            $id = is_array($kalem) ? ($kalem['urun'] ?? null) : null;
            if (!is_int($id)) {
                throw new KasaHatasi('Sepette tanınmayan bir ürün var.');
            }
            $urunSorgu->execute([$id]);
            $urun = $urunSorgu->fetch();
            $urunSorgu->closeCursor();
            if ($urun === false) {
                throw new KasaHatasi('Sepetteki bir ürün artık satışta değil; sepeti yenileyin.');
            }
            $binde = miktarBinde($kalem['miktar'] ?? null, $urun['birim'], $urun['ad']);
            $tutar = kalemTutari((int) $urun['fiyat_kurus'], $binde);
            $kdv = icKdv($tutar, (int) $urun['kdv']);
            $toplam += $tutar;
            $kdvToplam += $kdv;
            $satirlar[] = [$urun, $binde, $tutar];
        }
        if ($odeme === 'nakit' && $alinan !== null && $alinan < $toplam) {
            throw new KasaHatasi('Alınan tutar (' . tlBicim($alinan) . ' ₺) toplamdan ('
                . tlBicim($toplam) . ' ₺) az.');
        }

        $bugun = date('Ymd');
        $say = $vt->prepare('SELECT COUNT(*) FROM satis WHERE fis_no LIKE ?');
        $say->execute([$bugun . '-%']);
        $sira = (int) $say->fetchColumn() + 1;
        $var = $vt->prepare('SELECT 1 FROM satis WHERE fis_no = ?');
        do {
            $fisNo = sprintf('%s-%04d', $bugun, $sira++);
            $var->execute([$fisNo]);
            $alinmis = $var->fetchColumn() !== false;
            $var->closeCursor();
        } while ($alinmis);

        $vt->prepare('INSERT INTO satis (fis_no, istek, tarih, odeme, toplam_kurus, kdv_kurus,'
            . ' alinan_kurus, kalem_sayisi) VALUES (?, ?, ?, ?, ?, ?, ?, ?)')
            ->execute([$fisNo, $anahtar, date('Y-m-d H:i:s'), $odeme, $toplam, $kdvToplam,
                $odeme === 'nakit' ? ($alinan ?? $toplam) : null, count($satirlar)]);
        $satisId = (int) $vt->lastInsertId();
        $ekle = $vt->prepare('INSERT INTO satis_kalem (satis_id, urun_id, ad, birim, miktar_binde,'
            . ' birim_fiyat_kurus, tutar_kurus, kdv) VALUES (?, ?, ?, ?, ?, ?, ?, ?)');
        foreach ($satirlar as [$urun, $binde, $tutar]) {
            $ekle->execute([$satisId, $urun['id'], $urun['ad'], $urun['birim'], $binde,
                $urun['fiyat_kurus'], $tutar, $urun['kdv']]);
        }
        return satisFisi($vt, 'id', $satisId);
    });
}

// The receipt of a recorded sale, found by its id or its request key.
function satisFisi(PDO $vt, string $alan, int|string $deger): ?array
{
    $sorgu = $vt->prepare('SELECT id, fis_no, tarih, odeme, toplam_kurus, kdv_kurus, alinan_kurus'
        . ' FROM satis WHERE ' . ($alan === 'istek' ? 'istek' : 'id') . ' = ?');
    $sorgu->execute([$deger]);
    $satis = $sorgu->fetch();
    if ($satis === false) {
        return null;
    }
    $kalemSorgu = $vt->prepare('SELECT ad, birim, miktar_binde, birim_fiyat_kurus, tutar_kurus'
        . ' FROM satis_kalem WHERE satis_id = ? ORDER BY id');
    $kalemSorgu->execute([$satis['id']]);
    $alinan = $satis['alinan_kurus'] === null ? null : (int) $satis['alinan_kurus'];
    return [
        'ok' => true,
        'fis_no' => $satis['fis_no'],
        'tarih' => $satis['tarih'],
        'odeme' => $satis['odeme'],
        'toplam_kurus' => (int) $satis['toplam_kurus'],
        'kdv_kurus' => (int) $satis['kdv_kurus'],
        'alinan_kurus' => $alinan,
        'para_ustu_kurus' => $alinan === null ? 0 : $alinan - (int) $satis['toplam_kurus'],
        'kalemler' => array_map(static fn(array $k) => [
            'ad' => $k['ad'],
            'birim' => $k['birim'],
            'miktar_binde' => (int) $k['miktar_binde'],
            'birim_fiyat_kurus' => (int) $k['birim_fiyat_kurus'],
            'tutar_kurus' => (int) $k['tutar_kurus'],
        ], $kalemSorgu->fetchAll()),
    ];
}

// Count and sum of the sales of one day (YYYY-MM-DD, today by default).
function gunOzeti(PDO $vt, ?string $gun = null): array
{
    $gun ??= date('Y-m-d');
    $sorgu = $vt->prepare('SELECT COUNT(*) AS adet, COALESCE(SUM(toplam_kurus), 0) AS toplam'
        . ' FROM satis WHERE tarih >= ? AND tarih < ?');
    $ertesi = date('Y-m-d', strtotime($gun . ' +1 day'));
    $sorgu->execute([$gun . ' 00:00:00', $ertesi . ' 00:00:00']);
    $ozet = $sorgu->fetch();
    return ['gun' => $gun, 'satis_sayisi' => (int) $ozet['adet'], 'toplam_kurus' => (int) $ozet['toplam']];
}

// The till's settings: each key with its default. The page writes them from its settings
// screen; every value is checked here, so a damaged or planted row reads as the default.
const KASA_AYARLARI = [
    'terazi_port' => '',
    'yazici' => '',          // '' none, 'sistem' the system's printer, 'seri' a serial printer
    'yazici_port' => '',
    'kagit' => '80',         // receipt paper width in mm: '58' or '80'
    'fis_basligi' => '',
    'kilit_suresi' => '0',   // idle minutes before the till locks; '0' never
];

// Returns the value if it is acceptable for the key, else null.
function ayarDenetle(string $anahtar, mixed $deger): ?string
{
    // Valid UTF-8 only; lengths are in characters.
    if (!is_string($deger) || preg_match('//u', $deger) !== 1) {
        return null;
    }
    $uzunluk = preg_match_all('/./su', $deger);
    return match ($anahtar) {
        'terazi_port', 'yazici_port' =>
            $uzunluk <= 200 && !preg_match('/[\x00-\x1f\x7f]/', $deger) ? $deger : null,
        'yazici' => in_array($deger, ['', 'sistem', 'seri'], true) ? $deger : null,
        'kagit' => in_array($deger, ['58', '80'], true) ? $deger : null,
        'kilit_suresi' => in_array($deger, ['0', '5', '10', '15', '30'], true) ? $deger : null,
        'fis_basligi' => $uzunluk <= 400 && substr_count($deger, "\n") < 6
            && !preg_match('/[\x00-\x09\x0b-\x1f\x7f]/', $deger) ? $deger : null,
        default => null,
    };
}

function ayarlariOku(PDO $vt): array
{
    $ayarlar = KASA_AYARLARI;
    foreach ($vt->query('SELECT anahtar, deger FROM ayar')->fetchAll() as $satir) {
        $anahtar = (string) $satir['anahtar'];
        if (array_key_exists($anahtar, $ayarlar)) {
            $ayarlar[$anahtar] = ayarDenetle($anahtar, $satir['deger']) ?? $ayarlar[$anahtar];
        }
    }
    return $ayarlar;
}

// Stores the given settings all at once, or none when one of them is not acceptable.
function ayarlariYaz(PDO $vt, array $yeni): array
{
    $temiz = [];
    foreach ($yeni as $anahtar => $deger) {
        if (!array_key_exists((string) $anahtar, KASA_AYARLARI)) {
            throw new KasaHatasi('Tanınmayan bir ayar gönderildi.');
        }
        $deger = ayarDenetle((string) $anahtar, $deger);
        if ($deger === null) {
            throw new KasaHatasi(match ((string) $anahtar) {
                'fis_basligi' => 'Fiş başlığı en çok 6 satır ve 400 karakter olabilir.',
                'kagit' => 'Kağıt genişliği 58 ya da 80 mm olmalı.',
                'yazici' => 'Fiş yazıcısı türü geçersiz.',
                'kilit_suresi' => 'Kilit süresi Kapalı, 5, 10, 15 ya da 30 dakika olmalı.',
                default => 'Port adı geçersiz.',
            });
        }
        $temiz[(string) $anahtar] = $deger;
    }
    islemIcinde($vt, static function (PDO $vt) use ($temiz) {
        $yaz = $vt->prepare('INSERT INTO ayar (anahtar, deger) VALUES (?, ?)'
            . ' ON CONFLICT(anahtar) DO UPDATE SET deger = excluded.deger');
        foreach ($temiz as $anahtar => $deger) {
            $yaz->execute([$anahtar, $deger]);
        }
        return null;
    });
    return ayarlariOku($vt);
}

// The receipt of a sale by its number, or of the latest sale when the number is empty.
function fisBul(PDO $vt, string $fisNo): ?array
{
    if ($fisNo === '') {
        $id = $vt->query('SELECT id FROM satis ORDER BY id DESC LIMIT 1')->fetchColumn();
        return $id === false ? null : satisFisi($vt, 'id', (int) $id);
    }
    if (!preg_match('/^\d{8}-\d{4,}$/', $fisNo)) {
        return null;
    }
    $sorgu = $vt->prepare('SELECT id FROM satis WHERE fis_no = ?');
    $sorgu->execute([$fisNo]);
    $id = $sorgu->fetchColumn();
    return $id === false ? null : satisFisi($vt, 'id', (int) $id);
}

// A receipt that belongs to no sale, to try the printer and the paper width with.
function denemeFisi(): array
{
    return [
        'ok' => true, 'fis_no' => date('Ymd') . '-0000', 'tarih' => date('Y-m-d H:i:s'),
        'odeme' => 'nakit', 'toplam_kurus' => 9999999, 'kdv_kurus' => 909091,
        'alinan_kurus' => 10000000, 'para_ustu_kurus' => 1,
        'kalemler' => [
            ['ad' => 'DENEME FİŞİ — satış değildir', 'birim' => 'adet', 'miktar_binde' => 1000,
                'birim_fiyat_kurus' => 9999999, 'tutar_kurus' => 9999999],
        ],
    ];
}
