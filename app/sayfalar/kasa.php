<?php
/** @var string $urunAdi @var string $firmaAdi @var array $urunler @var array $ozet
 *  @var array $kullanici @var string $kilitSuresi */
$sayfaBasligi = $firmaAdi . ' — ' . $urunAdi . ' Kasa';
$kategoriler = array_values(array_unique(array_column($urunler, 'kategori')));
require __DIR__ . '/bas.php';
?>
<body>
<header class="ust">
  <div class="marka"><span class="logo" aria-hidden="true"><?= h(substr($urunAdi, 0, 1)) ?></span><b><?= h($urunAdi) ?></b><span class="marka-alt">Satış</span></div>
  <div class="firma" id="firma-adi" title="<?= h($firmaAdi) ?>"><?= h($firmaAdi) ?></div>
  <div class="ust-sag">
    <div class="gun-ozeti" id="gun-ozeti" aria-live="polite">
      <span class="etiket">Bugün</span>
      <span id="ozet-sayi"><?= (int) $ozet['satis_sayisi'] ?></span> satış ·
      <b id="ozet-toplam"><?= h(tlBicim((int) $ozet['toplam_kurus'])) ?> ₺</b>
    </div>
    <button type="button" class="ust-dugme" id="son-fis" title="Son fişi yazdır">Son fişi yazdır</button>
    <button type="button" class="ust-dugme" id="ayar-ac" title="Satış › Ayarlar">Ayarlar</button>
    <button type="button" class="ust-dugme cikis" id="cikis" title="Çıkış yap (<?= h($kullanici['ad']) ?>)"><span class="kasiyer" id="kasiyer-adi"><?= h($kullanici['ad']) ?></span>Çıkış</button>
    <div class="saat" id="saat"><?= h(date('H:i')) ?></div>
  </div>
</header>

<main class="kasa">
  <section class="urunler" aria-label="Ürünler">
    <div class="arac">
      <label class="arama">
        <svg viewBox="0 0 24 24" aria-hidden="true"><path d="M10.5 3a7.5 7.5 0 0 1 5.96 12.06l4.24 4.24-1.4 1.4-4.24-4.24A7.5 7.5 0 1 1 10.5 3Zm0 2a5.5 5.5 0 1 0 0 11 5.5 5.5 0 0 0 0-11Z"/></svg>
        <input id="arama" type="search" placeholder="Ürün ara veya barkod okutun (F2)" autocomplete="off" aria-label="Ürün ara veya barkod okutun">
        <span class="carpan" id="carpan" hidden></span>
      </label>
    </div>
    <nav class="kategoriler" id="kategoriler" aria-label="Kategoriler">
      <button type="button" class="kategori secili" data-kategori="">Tümü</button>
      <?php foreach ($kategoriler as $k): ?>
      <button type="button" class="kategori" data-kategori="<?= h($k) ?>"><?= h($k) ?></button>
      <?php endforeach; ?>
    </nav>
    <div class="izgara" id="izgara"></div>
  </section>

  <aside class="yan">
    <section class="panel terazi" id="terazi" aria-label="Terazi">
      <div class="panel-bas">
        <h2>Terazi</h2>
        <span class="rozet" id="terazi-rozet">Bağlı değil</span>
      </div>
      <div class="terazi-govde">
        <div class="agirlik" id="terazi-agirlik"><span id="terazi-deger">0,000</span><small>kg</small></div>
        <button type="button" class="dugme ikincil" id="terazi-baglan">Teraziye bağlan</button>
      </div>
      <p class="terazi-durum" id="terazi-durum" role="status">Terazi durumu denetleniyor…</p>
      <p class="terazi-port" id="terazi-port" hidden></p>
    </section>

    <section class="panel sepet" aria-label="Sepet">
      <div class="panel-bas">
        <h2>Sepet <span class="sayac" id="sepet-sayac">0</span></h2>
        <button type="button" class="bag" id="sepet-temizle" disabled>Temizle</button>
      </div>
      <ol class="sepet-liste" id="sepet-liste"></ol>
      <div class="sepet-bos" id="sepet-bos">
        <svg viewBox="0 0 24 24" aria-hidden="true"><path d="M7 18a2 2 0 1 1 0 4 2 2 0 0 1 0-4Zm10 0a2 2 0 1 1 0 4 2 2 0 0 1 0-4ZM1 2h3.27l.94 2H21a1 1 0 0 1 .96 1.27l-2.5 9A1 1 0 0 1 18.5 15H8.1l-.9 1.6V17H19v2H7a2 2 0 0 1-1.75-2.97L6.6 13.6 3 4H1V2Z"/></svg>
        <span>Sepet boş. Satışa başlamak için bir ürüne dokunun.</span>
      </div>
    </section>

    <section class="panel odeme" aria-label="Ödeme">
      <dl class="toplamlar">
        <div><dt>Ara toplam (KDV hariç)</dt><dd id="ara-toplam">0,00 ₺</dd></div>
        <div><dt>KDV</dt><dd id="kdv-toplam">0,00 ₺</dd></div>
        <div class="genel"><dt>Toplam</dt><dd id="genel-toplam">0,00 ₺</dd></div>
      </dl>
      <div class="odeme-turu" role="radiogroup" aria-label="Ödeme türü">
        <button type="button" class="secim secili" data-odeme="nakit" role="radio" aria-checked="true">Nakit <kbd>F4</kbd></button>
        <button type="button" class="secim" data-odeme="kart" role="radio" aria-checked="false">Kart <kbd>F5</kbd></button>
      </div>
      <div class="alinan" id="alinan-satir">
        <label for="alinan">Alınan</label>
        <input id="alinan" inputmode="decimal" placeholder="0,00" autocomplete="off">
        <span class="para-ustu">Para üstü <b id="para-ustu">0,00 ₺</b></span>
        <div class="banknotlar" id="banknotlar" aria-label="Alınan tutara ekle">
          <button type="button" data-banknot="tam">Tam</button>
          <button type="button" data-banknot="10">10</button>
          <button type="button" data-banknot="20">20</button>
          <button type="button" data-banknot="50">50</button>
          <button type="button" data-banknot="100">100</button>
          <button type="button" data-banknot="200">200</button>
        </div>
      </div>
      <button type="button" class="dugme birincil tamamla" id="tamamla" disabled>Satışı tamamla <kbd>F9</kbd></button>
    </section>
  </aside>
</main>

<dialog id="tarti" class="pencere" aria-labelledby="tarti-baslik">
  <form method="dialog" id="tarti-form">
    <h2 id="tarti-baslik">Ağırlık</h2>
    <p class="pencere-alt" id="tarti-urun"></p>
    <label class="tarti-giris"><input id="tarti-miktar" inputmode="decimal" autocomplete="off" required><span>kg</span></label>
    <p class="tarti-tutar" id="tarti-tutar"></p>
    <p class="hata-metni" id="tarti-hata" role="alert"></p>
    <div class="pencere-dugmeler">
      <button type="button" class="dugme ikincil" value="iptal" id="tarti-iptal">Vazgeç</button>
      <button type="submit" class="dugme birincil" value="tamam">Sepete ekle</button>
    </div>
  </form>
</dialog>

<dialog id="fis" class="pencere" aria-labelledby="fis-baslik">
  <form method="dialog">
    <div class="fis-simge" aria-hidden="true">✓</div>
    <h2 id="fis-baslik">Satış tamamlandı</h2>
    <p class="pencere-alt">Fiş no <b id="fis-no"></b></p>
    <ol class="fis-kalemler" id="fis-kalemler"></ol>
    <dl class="fis-toplam">
      <div><dt>Toplam</dt><dd id="fis-toplam"></dd></div>
      <div id="fis-ustu-satir"><dt>Para üstü</dt><dd id="fis-ustu"></dd></div>
    </dl>
    <p class="fis-yazici" id="fis-yazici" role="status"></p>
    <div class="pencere-dugmeler">
      <button type="button" class="dugme ikincil" id="fis-yazdir">Fişi yazdır</button>
      <button class="dugme birincil" id="fis-tamam" autofocus>Yeni satış</button>
    </div>
  </form>
</dialog>

<dialog id="onay" class="pencere" aria-labelledby="onay-baslik">
  <form method="dialog">
    <h2 id="onay-baslik">Sepet temizlensin mi?</h2>
    <p class="pencere-alt" id="onay-metin"></p>
    <div class="pencere-dugmeler">
      <button class="dugme ikincil" value="iptal" id="onay-iptal" autofocus>Vazgeç</button>
      <button class="dugme birincil" value="tamam" id="onay-tamam">Temizle</button>
    </div>
  </form>
</dialog>

<dialog id="ayarlar" class="pencere genis" aria-labelledby="ayarlar-baslik">
  <form method="dialog" id="ayarlar-form">
    <h2 id="ayarlar-baslik">Satış › Ayarlar</h2>
    <p class="ayar-not" id="ayar-not" role="status"></p>
    <fieldset>
      <legend>Terazi</legend>
      <div class="ayar-satir">
        <span>Terazi portu</span>
        <b id="ayar-terazi-port">Seçilmedi</b>
        <button type="button" class="dugme ikincil kucuk" id="ayar-terazi-sec">Port seç</button>
        <button type="button" class="dugme ikincil kucuk" id="ayar-terazi-kaldir">Kaldır</button>
      </div>
    </fieldset>
    <fieldset>
      <legend>Fiş yazıcısı</legend>
      <label class="ayar-satir"><span>Yazıcı</span>
        <select id="ayar-yazici">
          <option value="">Fiş yazdırılmasın</option>
          <option value="sistem">Sistemin yazıcısı (yazdırma penceresi)</option>
          <option value="seri">Seri fiş yazıcısı</option>
        </select>
      </label>
      <div class="ayar-satir" id="ayar-yazici-port-satir">
        <span>Yazıcı portu</span>
        <b id="ayar-yazici-port">Seçilmedi</b>
        <button type="button" class="dugme ikincil kucuk" id="ayar-yazici-sec">Port seç</button>
      </div>
      <label class="ayar-satir"><span>Kağıt</span>
        <select id="ayar-kagit">
          <option value="80">80 mm</option>
          <option value="58">58 mm</option>
        </select>
      </label>
      <label class="ayar-satir ust-hizali"><span>Fiş başlığı</span>
        <textarea id="ayar-baslik" rows="3" maxlength="400" placeholder="Adres, telefon, vergi dairesi…"></textarea>
      </label>
    </fieldset>
    <fieldset>
      <legend>Güvenlik</legend>
      <label class="ayar-satir"><span>Otomatik kilit</span>
        <select id="ayar-kilit">
          <option value="0">Kapalı</option>
          <option value="5">5 dakika işlem yapılmazsa</option>
          <option value="10">10 dakika işlem yapılmazsa</option>
          <option value="15">15 dakika işlem yapılmazsa</option>
          <option value="30">30 dakika işlem yapılmazsa</option>
        </select>
      </label>
    </fieldset>
    <p class="hata-metni" id="ayar-hata" role="alert"></p>
    <div class="pencere-dugmeler">
      <button type="button" class="dugme ikincil" id="ayar-deneme">Deneme fişi yazdır</button>
      <span class="bosluk"></span>
      <button type="button" class="dugme ikincil" id="ayar-iptal">Vazgeç</button>
      <button type="submit" class="dugme birincil" id="ayar-kaydet">Kaydet</button>
    </div>
  </form>
</dialog>

<div class="bildirim" id="bildirim" role="status" aria-live="assertive"></div>

<dialog id="kilit" class="pencere kilit-ekrani" aria-labelledby="giris-baslik">
  <?php $eposta = $kullanici['eposta']; $kilit = true; require __DIR__ . '/giris_formu.php'; ?>
</dialog>

<script id="kasa-verisi" type="application/json"><?= json_encode(['urunler' => $urunler,
    'kullanici' => $kullanici, 'kilit_suresi' => $kilitSuresi, 'saat_dilimi' => date_default_timezone_get()],
    JSON_UNESCAPED_UNICODE | JSON_HEX_TAG | JSON_HEX_AMP | JSON_HEX_APOS | JSON_HEX_QUOT) ?></script>
<script type="module" src="/public/kasa.js"></script>
</body>
</html>
