<?php $sayfaBasligi = $baslik . ' — ' . urunAdi(); require __DIR__ . '/bas.php'; ?>
<body class="duz">
<main class="kart-ortala">
  <div class="bilgi-kart">
    <div class="bilgi-simge hata" aria-hidden="true">!</div>
    <h1><?= h($baslik) ?></h1>
    <p><?= h($aciklama) ?></p>
    <a class="dugme birincil" href="/">Kasa ekranına dön</a>
  </div>
</main>
</body>
</html>
