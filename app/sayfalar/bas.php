<?php /** @var string $sayfaBasligi */ ?>
<!doctype html>
<html lang="tr">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<?php if (isset($yenile)): ?><meta http-equiv="refresh" content="<?= (int) $yenile ?>"><?php endif; ?>
<title><?= h($sayfaBasligi) ?></title>
<link rel="icon" href="/public/ikon.svg" type="image/svg+xml">
<link rel="stylesheet" href="/public/kasa.css">
</head>
