<?php
/** @var string $urunAdi @var string $firmaAdi @var string $eposta @var bool $kilit */
// The sign-in form, on the sign-in page and on the till's lock screen alike.
?>
<form id="giris" class="giris-form" novalidate>
  <div class="marka buyuk"><span class="logo" aria-hidden="true"><?= h(substr($urunAdi, 0, 1)) ?></span><b><?= h($urunAdi) ?></b><span class="marka-alt">Satış</span></div>
  <p class="giris-firma"><?= h($firmaAdi) ?></p>
  <?php if ($kilit): ?>
  <div class="giris-kilit" aria-hidden="true"><svg viewBox="0 0 24 24"><path d="M12 2a5 5 0 0 1 5 5v3h1a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2v-8a2 2 0 0 1 2-2h1V7a5 5 0 0 1 5-5Zm0 2a3 3 0 0 0-3 3v3h6V7a3 3 0 0 0-3-3Zm0 9a2 2 0 0 0-1 3.73V19h2v-2.27A2 2 0 0 0 12 13Z"/></svg></div>
  <h1 id="giris-baslik">Kasa kilitlendi</h1>
  <p class="giris-alt" id="giris-alt">Bir süredir işlem yapılmadı. Sepet ve açık işlem olduğu gibi bekliyor; devam etmek için parolanızı girin.</p>
  <?php else: ?>
  <h1 id="giris-baslik">Kasiyer girişi</h1>
  <p class="giris-alt" id="giris-alt">Kasayı açmak için yönetici e-posta adresinizi ve parolanızı girin.</p>
  <?php endif; ?>
  <label class="giris-alan"><span>E-posta</span>
    <input id="giris-eposta" type="email" autocomplete="username" spellcheck="false" maxlength="254" value="<?= h($eposta) ?>" required>
  </label>
  <label class="giris-alan"><span>Parola</span>
    <input id="giris-parola" type="password" autocomplete="current-password" maxlength="1024" required>
  </label>
  <p class="hata-metni" id="giris-hata" role="alert"></p>
  <button type="submit" class="dugme birincil giris-gir" id="giris-gir"><?= $kilit ? 'Kilidi aç' : 'Giriş yap' ?></button>
</form>
