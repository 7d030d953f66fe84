<?php
/** @var string $urunAdi @var string $firmaAdi @var string $eposta */
$sayfaBasligi = 'Giriş — ' . ($firmaAdi !== '' ? $firmaAdi . ' — ' : '') . $urunAdi . ' Kasa';
$kilit = $eposta !== '';
require __DIR__ . '/bas.php';
?>
<body class="duz giris-sayfasi">
<main class="kart-ortala">
  <div class="bilgi-kart giris-kart">
    <?php require __DIR__ . '/giris_formu.php'; ?>
  </div>
</main>
<script type="module" src="/public/giris.js"></script>
</body>
</html>
