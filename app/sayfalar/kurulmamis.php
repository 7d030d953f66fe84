<?php $sayfaBasligi = 'Kurulum bekleniyor — ' . $urunAdi; $yenile = 10; require __DIR__ . '/bas.php'; ?>
<body class="duz">
<main class="kart-ortala">
  <div class="bilgi-kart">
    <div class="marka buyuk"><span class="logo" aria-hidden="true"><?= h(substr($urunAdi, 0, 1)) ?></span><b><?= h($urunAdi) ?></b></div>
    <h1>Firma kurulumu henüz yapılmamış</h1>
    <p>Kasa, firma bilgileri girildikten sonra açılır. Kurulum ve servis ekranından firma adını
      ve yönetici hesabını girerek kurulumu tamamlayın; ardından bu sayfayı yenileyin.</p>
    <a class="dugme birincil" href="/">Sayfayı yenile</a>
  </div>
</main>
</body>
</html>
