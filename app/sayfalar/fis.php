<?php
/** @var string $urunAdi @var string $firmaAdi @var array $fis @var string $baslik @var string $kagit @var bool $yazdir */
$miktarBicim = static fn(array $k): string => $k['birim'] === 'kg'
    ? number_format($k['miktar_binde'] / 1000, 3, ',', '.') . ' kg'
    : intdiv($k['miktar_binde'], 1000) . ' adet';
?>
<!doctype html>
<html lang="tr">
<head>
<meta charset="utf-8">
<title><?= h('Fiş ' . $fis['fis_no']) ?></title>
<link rel="stylesheet" href="/public/fis.css">
<style>@page { size: <?= (int) $kagit ?>mm auto; margin: 0; }</style>
</head>
<body class="kagit-<?= (int) $kagit ?>"<?= $yazdir ? ' data-yazdir="1"' : '' ?>>
<article class="fis" id="fis">
  <header>
    <h1><?= h($firmaAdi) ?></h1>
    <?php foreach (array_filter(explode("\n", $baslik), static fn($s) => trim($s) !== '') as $satir): ?>
    <p><?= h($satir) ?></p>
    <?php endforeach; ?>
  </header>
  <p class="bilgi"><span>Fiş no <?= h($fis['fis_no']) ?></span><span><?= h(date('d.m.Y H:i', strtotime($fis['tarih']))) ?></span></p>
  <table class="kalemler">
    <?php foreach ($fis['kalemler'] as $k): ?>
    <tr><td colspan="2" class="ad"><?= h($k['ad']) ?></td></tr>
    <tr class="alt"><td><?= h($miktarBicim($k)) ?> × <?= h(tlBicim($k['birim_fiyat_kurus'])) ?></td><td class="tutar"><?= h(tlBicim($k['tutar_kurus'])) ?></td></tr>
    <?php endforeach; ?>
  </table>
  <table class="toplam">
    <tr><td>KDV</td><td class="tutar"><?= h(tlBicim($fis['kdv_kurus'])) ?></td></tr>
    <tr class="genel"><td>TOPLAM</td><td class="tutar"><?= h(tlBicim($fis['toplam_kurus'])) ?> ₺</td></tr>
    <?php if ($fis['odeme'] === 'nakit'): ?>
    <tr><td>Nakit</td><td class="tutar"><?= h(tlBicim((int) $fis['alinan_kurus'])) ?></td></tr>
    <tr><td>Para üstü</td><td class="tutar"><?= h(tlBicim($fis['para_ustu_kurus'])) ?></td></tr>
    <?php else: ?>
    <tr><td>Kart</td><td class="tutar"><?= h(tlBicim($fis['toplam_kurus'])) ?></td></tr>
    <?php endif; ?>
  </table>
  <footer>Teşekkür ederiz · <?= h($urunAdi) ?></footer>
</article>
<script src="/public/fis.js" defer></script>
</body>
</html>
