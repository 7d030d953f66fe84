<?php
// The database: one SQLite file in the storage folder, shared by the web server and the
// command runs. WAL lets readers and one writer work at once; busy_timeout makes a writer
// wait for another instead of failing at once.
declare(strict_types=1);

require_once __DIR__ . '/ortam.php';

const VT_SURUM = 3;
const VT_BEKLEME_MS = 8000;

final class VtYok extends RuntimeException
{
}

// Opens the database. With $olustur false a missing file is an error (VtYok) rather than a
// new empty database.
function vtAc(bool $olustur = true, ?string $yol = null): PDO
{
    $yol ??= vtDosyasi();
    if (!$olustur && !is_file($yol)) {
        throw new VtYok('veritabanı yok: ' . $yol);
    }
    if ($olustur && !klasorHazirla(dirname($yol))) {
        throw new RuntimeException('Veri klasörü oluşturulamadı: ' . dirname($yol));
    }
    $vt = new PDO('sqlite:' . $yol, null, null, [
        PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION,
        PDO::ATTR_DEFAULT_FETCH_MODE => PDO::FETCH_ASSOC,
        PDO::ATTR_TIMEOUT => intdiv(VT_BEKLEME_MS, 1000),
    ]);
    $vt->exec('PRAGMA busy_timeout = ' . VT_BEKLEME_MS);
    $vt->exec('PRAGMA foreign_keys = ON');
    $kip = $vt->query('PRAGMA journal_mode')->fetchColumn();
    if (strtolower((string) $kip) !== 'wal') {
        $vt->exec('PRAGMA journal_mode = WAL');
    }
    $vt->exec('PRAGMA synchronous = NORMAL');
    return $vt;
}

// Brings the schema up to the current version; each step runs in one transaction, so a
// database is never left half upgraded. An older database (an import) is upgraded in place.
function semaHazirla(PDO $vt): void
{
    $adimlar = [
        1 => static function (PDO $vt): void {
            $vt->exec(<<<'SQL'
                CREATE TABLE IF NOT EXISTS firma (
                  id INTEGER PRIMARY KEY CHECK (id = 1),
                  ad TEXT NOT NULL,
                  telefon TEXT NOT NULL DEFAULT '',
                  urun TEXT NOT NULL DEFAULT '',
                  kurulum TEXT NOT NULL
                );
                CREATE TABLE IF NOT EXISTS kullanici (
                  id INTEGER PRIMARY KEY,
                  ad TEXT NOT NULL,
                  eposta TEXT NOT NULL UNIQUE COLLATE NOCASE,
                  parola_ozet TEXT NOT NULL,
                  rol TEXT NOT NULL DEFAULT 'yonetici',
                  olusturma TEXT NOT NULL
                );
                CREATE TABLE IF NOT EXISTS urun (
                  id INTEGER PRIMARY KEY,
                  ad TEXT NOT NULL,
                  kategori TEXT NOT NULL,
                  birim TEXT NOT NULL CHECK (birim IN ('adet', 'kg')),
                  fiyat_kurus INTEGER NOT NULL CHECK (fiyat_kurus >= 0),
                  kdv INTEGER NOT NULL DEFAULT 10,
                  barkod TEXT,
                  sira INTEGER NOT NULL DEFAULT 0,
                  aktif INTEGER NOT NULL DEFAULT 1
                );
                CREATE TABLE IF NOT EXISTS satis (
                  id INTEGER PRIMARY KEY,
                  fis_no TEXT NOT NULL UNIQUE,
                  istek TEXT UNIQUE,
                  tarih TEXT NOT NULL,
                  odeme TEXT NOT NULL CHECK (odeme IN ('nakit', 'kart')),
                  toplam_kurus INTEGER NOT NULL,
                  kdv_kurus INTEGER NOT NULL,
                  alinan_kurus INTEGER,
                  kalem_sayisi INTEGER NOT NULL
                );
                CREATE TABLE IF NOT EXISTS satis_kalem (
                  id INTEGER PRIMARY KEY,
                  satis_id INTEGER NOT NULL REFERENCES satis(id) ON DELETE CASCADE,
                  urun_id INTEGER REFERENCES urun(id),
                  ad TEXT NOT NULL,
                  birim TEXT NOT NULL,
                  miktar_binde INTEGER NOT NULL CHECK (miktar_binde > 0),
                  birim_fiyat_kurus INTEGER NOT NULL,
                  tutar_kurus INTEGER NOT NULL,
                  kdv INTEGER NOT NULL
                );
                CREATE INDEX IF NOT EXISTS satis_tarih ON satis(tarih);
                CREATE INDEX IF NOT EXISTS satis_kalem_satis ON satis_kalem(satis_id);
                SQL);
            ornekUrunleriEkle($vt);
        },
        2 => static function (PDO $vt): void {
            $vt->exec('CREATE TABLE IF NOT EXISTS ayar (anahtar TEXT PRIMARY KEY, deger TEXT NOT NULL)');
        },
        // Wrong sign-in attempts per account and per client (oturum.php): their count, the
        // time of the latest and until when the next attempt waits, in Unix seconds.
        3 => static function (PDO $vt): void {
            $vt->exec('CREATE TABLE IF NOT EXISTS giris_deneme (anahtar TEXT PRIMARY KEY,'
                . ' hata INTEGER NOT NULL, son REAL NOT NULL, bitis REAL NOT NULL)');
        },
    ];

    $surum = (int) $vt->query('PRAGMA user_version')->fetchColumn();
    if ($surum >= VT_SURUM) {
        return;
    }
    foreach ($adimlar as $hedef => $adim) {
        if ($hedef <= $surum) {
            continue;
        }
        $vt->exec('BEGIN IMMEDIATE');
        try {
            // Another process may have upgraded while this one waited for the lock.
            if ((int) $vt->query('PRAGMA user_version')->fetchColumn() < $hedef) {
                $adim($vt);
                $vt->exec('PRAGMA user_version = ' . (int) $hedef);
            }
            $vt->exec('COMMIT');
        } catch (Throwable $e) {
            try {
                $vt->exec('ROLLBACK');
            } catch (Throwable) {
            }
            throw $e;
        }
    }
}

// A handful of products so that a fresh till has something to sell. Only into an empty table.
function ornekUrunleriEkle(PDO $vt): void
{
    if ((int) $vt->query('SELECT COUNT(*) FROM urun')->fetchColumn() > 0) {
        return;
    }
    $urunler = [
        ['Ekmek', 'Fırın', 'adet', 1000, 1, '8690000000011'],
        ['Simit', 'Fırın', 'adet', 1500, 1, '8690000000028'],
        ['Açma', 'Fırın', 'adet', 1750, 1, '8690000000035'],
        ['Süt 1 L', 'Süt ürünleri', 'adet', 3450, 1, '8690000000042'],
        ['Ayran 300 ml', 'Süt ürünleri', 'adet', 1400, 1, '8690000000059'],
        ['Beyaz peynir', 'Süt ürünleri', 'kg', 24900, 1, '2000000000015'],
        ['Yumurta 10\'lu', 'Süt ürünleri', 'adet', 6290, 1, '8690000000066'],
        ['Domates', 'Manav', 'kg', 2990, 1, '2000000000022'],
        ['Muz', 'Manav', 'kg', 5490, 1, '2000000000039'],
        ['Elma', 'Manav', 'kg', 3290, 1, '2000000000046'],
        ['Siyah zeytin', 'Şarküteri', 'kg', 18990, 1, '2000000000053'],
        ['Sucuk', 'Şarküteri', 'kg', 54900, 1, '2000000000060'],
        ['Su 1,5 L', 'İçecek', 'adet', 1250, 10, '8690000000073'],
        ['Çay 1 kg', 'İçecek', 'adet', 18900, 10, '8690000000080'],
        ['Türk kahvesi 100 g', 'İçecek', 'adet', 6450, 10, '8690000000097'],
        ['Makarna 500 g', 'Temel gıda', 'adet', 2175, 1, '8690000000103'],
        ['Pirinç 1 kg', 'Temel gıda', 'adet', 7990, 1, '8690000000110'],
        ['Ayçiçek yağı 1 L', 'Temel gıda', 'adet', 8950, 1, '8690000000127'],
    ];
    $ekle = $vt->prepare('INSERT INTO urun (ad, kategori, birim, fiyat_kurus, kdv, barkod, sira)'
        . ' VALUES (?, ?, ?, ?, ?, ?, ?)');
    foreach ($urunler as $sira => [$ad, $kategori, $birim, $fiyat, $kdv, $barkod]) {
        $ekle->execute([$ad, $kategori, $birim, $fiyat, $kdv, $barkod, $sira + 1]);
    }
}

// Runs $is inside an IMMEDIATE transaction (the write lock is taken at the start, so two
// writers queue up on busy_timeout instead of failing half-way) and commits; any error rolls
// everything back.
function islemIcinde(PDO $vt, callable $is): mixed
{
    $vt->exec('BEGIN IMMEDIATE');
    try {
        $sonuc = $is($vt);
        $vt->exec('COMMIT');
        return $sonuc;
    } catch (Throwable $e) {
        try {
            $vt->exec('ROLLBACK');
        } catch (Throwable) {
            // Already rolled back by SQLite itself (a failed COMMIT, a full disk).
        }
        throw $e;
    }
}
