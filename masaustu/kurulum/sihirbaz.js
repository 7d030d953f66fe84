"use strict";
const JETON = "{{JETON}}";
const KIP = "{{KIP}}";
if (KIP === "servis") document.body.classList.add("servis");
const ADIMLAR = ["bilesen", "firma", "hazir"];
let bilgi = {};
let yoklayici = null;
// What the set-up form was filled with, for the ready screen's summary.
let kurulan = null;
// The service panel's tab that the message area's text belongs to.
let mesajSekmesi = null;
let sureSayaci = null;

const $ = (id) => document.getElementById(id);

function kacis(d) {
  return String(d == null ? "" : d)
      .replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

async function cagir(ad, argumanlar) {
  const yanit = await fetch("/" + ad, {
    method: "POST",
    headers: {"Content-Type": "application/json", "X-Jeton": JETON},
    body: JSON.stringify(argumanlar || {}),
  });
  return JSON.parse(await yanit.text());
}

function seciliSekme() {
  const s = document.querySelector("[data-sekme].secili");
  return KIP === "servis" && s ? s.dataset.sekme : null;
}

// Shows one text in the message area: "hata" (the default), "basari" or "bekle". A waiting
// text turns a spinner and counts the seconds, so a long operation is seen to be running.
// In the service panel the text belongs to the tab it was shown on.
function mesaj(metin, ton) {
  const m = $("mesaj");
  clearInterval(sureSayaci);
  sureSayaci = null;
  if (!metin) {
    m.hidden = true;
    m.innerHTML = "";
    mesajSekmesi = null;
    return;
  }
  ton = ton || "hata";
  m.className = "mesaj " + ton;
  m.innerHTML = (ton === "bekle" ? '<span class="donen" aria-hidden="true"></span>' : "") +
      kacis(metin).replace(/\r?\n/g, "<br>") +
      (ton === "bekle" ? '<span class="sure" id="mesaj-sure"></span>' : "");
  if (ton === "bekle") {
    const bas = Date.now();
    sureSayaci = setInterval(() => {
      const e = $("mesaj-sure");
      if (!e) return;
      e.textContent = "· " + Math.floor((Date.now() - bas) / 1000) + " sn";
    }, 1000);
  }
  mesajSekmesi = seciliSekme();
  m.hidden = false;
  // The answer to an action far down a tab is brought into view, not left below the fold.
  m.scrollIntoView({block: "nearest"});
}

// Asks a question in the page, with the action's own word on the confirming button; resolves
// to true for it, false for "Vazgeç", Escape or a click beside the box.
function sor(baslik, metin, evet) {
  return new Promise((coz) => {
    const ort = $("soru-ort");
    const onceki = document.activeElement;
    $("soru-baslik").textContent = baslik;
    $("soru-metin").textContent = metin;
    $("soru-evet").textContent = evet;
    const bitir = (cevap) => {
      ort.hidden = true;
      ort.removeEventListener("click", disari);
      document.removeEventListener("keydown", tus, true);
      $("soru-evet").onclick = $("soru-hayir").onclick = null;
      if (onceki && onceki.focus) onceki.focus();
      coz(cevap);
    };
    const disari = (o) => { if (o.target === ort) bitir(false); };
    const tus = (o) => {
      if (o.key === "Escape") { o.preventDefault(); o.stopPropagation(); bitir(false); }
    };
    $("soru-evet").onclick = () => bitir(true);
    $("soru-hayir").onclick = () => bitir(false);
    ort.addEventListener("click", disari);
    document.addEventListener("keydown", tus, true);
    ort.hidden = false;
    $("soru-hayir").focus();
  });
}

// Runs an action with its button disabled, and reports a failed call.
async function eylem(dugme, is) {
  if (dugme) dugme.disabled = true;
  try {
    await is();
  } catch (e) {
    mesaj("İşlem yapılamadı: " + (e && e.message ? e.message : e));
  } finally {
    if (dugme) dugme.disabled = false;
  }
}

function ekranGoster(ad) {
  for (const e of document.querySelectorAll(".ekran")) e.hidden = e.id !== "ekran-" + ad;
  const sira = ADIMLAR.indexOf(ad);
  for (const li of $("adimlar").children) {
    const i = ADIMLAR.indexOf(li.dataset.adim);
    li.classList.toggle("etkin", i === sira);
    li.classList.toggle("bitti", sira >= 0 && i < sira);
  }
  ilkAlanaOdaklan($("ekran-" + ad));
}

// Focuses the first visible input field; where there is none, the primary button, so that
// Enter goes on from any screen.
function ilkAlanaOdaklan(kap) {
  for (const secici of ["input", "button.birincil"]) {
    for (const g of kap.querySelectorAll(secici)) {
      if (g.offsetParent !== null) {
        g.focus();
        return;
      }
    }
  }
}

function cihazDoldur() {
  $("cihaz").innerHTML =
      "<div>Bilgisayar: <b>" + kacis(bilgi.cihaz) + "</b></div>" +
      "<div>Donanım kimliği: <b>" + kacis(bilgi.donanim) + "</b></div>" +
      "<div>Sunucu: <b>" + kacis(bilgi.sunucu) + "</b></div>";
}

function ozetDoldur() {
  const satirlar = [];
  // The company just set up (or as the application recorded it) and its login.
  const firma = (kurulan && kurulan.firma) || (veriDurumu && veriDurumu.firma);
  if (firma) satirlar.push(["Firma", firma]);
  if (kurulan && kurulan.eposta) satirlar.push(["Giriş e-postası", kurulan.eposta]);
  satirlar.push(
    ["Ürün", (bilgi.urun || "") + " " + (bilgi.surum || "")],
    ["Bilgisayar", bilgi.cihaz],
    ["İşletim sistemi", bilgi.isletim],
    ["Kasa kipi (kilitli)", bilgi.kiosk === true ? "Açık" : "Kapalı"],
    ["Sunucu", bilgi.sunucu],
  );
  const k = $("kiosk-durum");
  if (k) {
    k.textContent = "Şu an " + (bilgi.kiosk === true ? "açık" : "kapalı") +
        ". Değişiklik, program bir sonraki açılışında geçerli olur.";
  }
  const html = satirlar.map(([e, d]) =>
      '<div class="etiket">' + kacis(e) + "</div><div>" + kacis(d) + "</div>").join("");
  for (const o of document.querySelectorAll("[data-ozet]")) o.innerHTML = html;
}

let veriDurumu = null;

function boyutYazisi(b) {
  b = Number(b);
  if (!(b >= 0)) return "—";
  if (b < 1024) return b + " B";
  if (b < 1048576) return (b / 1024).toFixed(1).replace(".", ",") + " KB";
  if (b < 1073741824) return (b / 1048576).toFixed(1).replace(".", ",") + " MB";
  return (b / 1073741824).toFixed(2).replace(".", ",") + " GB";
}

function zamanYazisi(saniye) {
  if (!(Number(saniye) > 0)) return "—";
  const z = new Date(Number(saniye) * 1000);
  const iki = (n) => String(n).padStart(2, "0");
  return iki(z.getDate()) + "." + iki(z.getMonth() + 1) + "." + z.getFullYear() + " " +
      iki(z.getHours()) + ":" + iki(z.getMinutes());
}

// The status tab's data: company, database size, last backup and the backups kept.
async function durumYukle() {
  const d = await cagir("durum");
  if (!d.ok) {
    $("durum-bilgi").innerHTML = kacis(d.mesaj || "Veri durumu okunamadı.");
    return;
  }
  veriDurumu = d;
  // A program that runs (a kiosk till among them) can be ended from here.
  $("program-kapat").hidden = !d.program_acik;
  // The firm's name field starts from the name as recorded, unless the user is editing it.
  if (d.firma && document.activeElement !== $("yeni-firma")) $("yeni-firma").value = d.firma;
  const satir = (e, v) => '<div class="etiket">' + kacis(e) + "</div><div>" + kacis(v) + "</div>";
  let html = '<div class="ozet">' +
      satir("Veritabanı boyutu", Number(d.vt_boyut) >= 0 ? boyutYazisi(d.vt_boyut) : "Veritabanı yok") +
      satir("Son yedek", Number(d.son_yedek) > 0 ? zamanYazisi(d.son_yedek) : "Henüz yedek alınmadı") +
      "</div>";
  const liste = Array.isArray(d.yedekler) ? d.yedekler : [];
  if (liste.length) {
    html += '<table class="yedekler"><thead><tr><th>Yedek</th><th>Zaman</th><th>Boyut</th><th></th></tr></thead><tbody>' +
        liste.map((y) => "<tr><td>" + kacis(y.ad) + "</td><td>" + kacis(zamanYazisi(y.zaman)) +
            "</td><td>" + kacis(boyutYazisi(y.boyut)) + '</td><td><button type="button" data-geri="' +
            kacis(y.ad) + '">Geri yükle</button></td></tr>').join("") +
        "</tbody></table>";
  } else {
    html += '<p class="not">Saklanan yedek yok.</p>';
  }
  $("durum-bilgi").innerHTML = html;
  for (const b of $("durum-bilgi").querySelectorAll("[data-geri]")) {
    b.addEventListener("click", () => geriYukle(b, b.dataset.geri));
  }
  ozetDoldur();
}

async function geriYukle(dugme, ad) {
  await eylem(dugme, async () => {
    const d = await cagir("durum");
    // A running product refuses the restore anyway: its own message is shown, nothing asked.
    if (!(d.ok && d.program_acik) && !await sor("Yedeği geri yükle",
        "“" + ad + "” yedeği geri yüklenecek. Bu bilgisayardaki mevcut veri önce yedeklenir. Devam edilsin mi?",
        "Geri yükle")) {
      return;
    }
    mesaj("Yedek geri yükleniyor…", "bekle");
    const y = await cagir("geri-yukle", {ad: ad});
    mesaj(y.mesaj, y.ok ? "basari" : "hata");
  });
  await eylem(null, durumYukle);
}

// The window's component beside PHP's: found with its version, or missing and how to get it.
function pencereBileseniGoster(pb) {
  const yer = $("pencere-bileseni");
  if (!pb || !pb.ad) return;
  yer.hidden = false;
  yer.textContent = pb.surum
    ? `Pencere bileşeni: ${pb.ad} ${pb.surum} kurulu.`
    : `Pencere bileşeni (${pb.ad}) bu bilgisayarda kurulu değil: program tarayıcıda, terazi ve yazıcı bağlantısı olmadan açılır. Microsoft'un sitesinden “WebView2 Runtime” kurucusunu indirip kurun.`;
}

async function yukle() {
  bilgi = await cagir("bilgi");
  cihazDoldur();
  if (KIP === "servis") {
    ozetDoldur();
    ekranGoster("servis");
    await durumYukle();
  } else if (!bilgi.bilesen_hazir) {
    ekranGoster("bilesen");
    await cagir("bilesen-hazirla");
    yoklamaBaslat();
  } else if (bilgi.kurulu) {
    ozetDoldur();
    ekranGoster("hazir");
    // The company's name as recorded, when the set-up was done before this screen.
    if (!kurulan) {
      try {
        const d = await cagir("durum");
        if (d.ok) { veriDurumu = d; ozetDoldur(); }
      } catch (e) {
        // The summary stays without the company's name.
      }
    }
  } else {
    ekranGoster("firma");
  }
}

function yoklamaBaslat() {
  clearTimeout(yoklayici);
  yoklayici = setTimeout(yokla, 800);
}

async function yokla() {
  let b;
  try {
    b = await cagir("bilgi");
  } catch (e) {
    mesaj("İşlem yapılamadı: " + (e && e.message ? e.message : e));
    yoklamaBaslat();
    return;
  }
  bilgi = b;
  const h = b.hazirlik || {};
  pencereBileseniGoster(b.pencere_bileseni);
  const yuzde = Math.max(0, Math.min(100, Number(h.yuzde) || 0));
  $("cubuk").style.width = yuzde + "%";
  $("adimyazi").innerHTML = kacis(h.adim || "Başlatılıyor…");
  if (b.bilesen_hazir) {
    mesaj("");
    await eylem(null, yukle);
    return;
  }
  if (h.hata) {
    $("bilesen-baslik").textContent = "Bileşenler hazırlanamadı";
    $("bilesen-aciklama").textContent = bilgi.urun + " için gerekli çalışma bileşenleri (PHP) bu bilgisayara kurulamadı.";
    $("bilesen-ilerleme").classList.add("hata");
    $("adimyazi").innerHTML = kacis("Hazırlık başarısız oldu. Sorunu giderip “Tekrar dene”ye basın.");
    mesaj(h.hata);
    $("tekrar").hidden = false;
    $("tekrar").focus();
    return;
  }
  yoklamaBaslat();
}

$("tekrar").addEventListener("click", (o) => eylem(o.currentTarget, async () => {
  $("tekrar").hidden = true;
  $("bilesen-baslik").textContent = "Bileşenler hazırlanıyor";
  $("bilesen-aciklama").textContent = bilgi.urun + " için gerekli çalışma bileşenleri (PHP) bu bilgisayara kuruluyor. Yalnızca ilk açılışta yapılır.";
  $("bilesen-ilerleme").classList.remove("hata");
  $("cubuk").style.width = "0%";
  $("adimyazi").innerHTML = kacis("Başlatılıyor…");
  mesaj("");
  await cagir("bilesen-hazirla");
  yoklamaBaslat();
}));

// The white space the screen trims around each field.
const kirp = (d) => d.replace(/^[ \t\r\n\v\f]+|[ \t\r\n\v\f]+$/g, "");

// Checks the form as the set-up does; returns the first wrong field with what is wrong.
function formHatasi() {
  const kurallar = [
    ["firma", (d) => d !== "", "“{{FIRMA_ETIKET}}” boş bırakılamaz."],
    ["ad", (d) => d !== "", "“Yönetici adı soyadı” boş bırakılamaz."],
    ["eposta", (d) => d.includes("@"), "“E-posta (giriş adı)” geçerli bir e-posta adresi olmalı (ör. ad@firma.com)."],
    ["parola", (d) => [...d].length >= 8, "“Parola” en az 8 karakter olmalı."],
  ];
  for (const [alan, uygun, metin] of kurallar) {
    if (!uygun(kirp($(alan).value))) return {alan, metin};
  }
  return null;
}

function alanIsaretle(alan) {
  for (const id of ["firma", "ad", "telefon", "eposta", "parola"]) {
    $(id).classList.toggle("hatali", id === alan);
    if (id === alan) $(id).setAttribute("aria-invalid", "true");
    else $(id).removeAttribute("aria-invalid");
  }
}

// "Göster" shows a password as text, so that a slip of a key is seen before it is set.
for (const b of document.querySelectorAll("[data-goster]")) {
  b.addEventListener("click", () => {
    const alan = $(b.dataset.goster);
    const goster = alan.type === "password";
    alan.type = goster ? "text" : "password";
    b.textContent = goster ? "Gizle" : "Göster";
    b.setAttribute("aria-pressed", String(goster));
    alan.focus();
  });
}

// The service panel's corrections of the set-up: the manager's password and the firm's name,
// each through the application's own command.
$("parola-degistir").addEventListener("click", (o) => eylem(o.currentTarget, async () => {
  const parola = $("yeni-parola").value;
  if ([...kirp(parola)].length < 8) {
    mesaj("“Yeni parola” en az 8 karakter olmalı.");
    $("yeni-parola").focus();
    return;
  }
  if (!await sor("Yönetici parolasını değiştir",
      "Yöneticinin parolası değiştirilecek; açık oturumları kapanır. Devam edilsin mi?", "Değiştir")) {
    return;
  }
  mesaj("Parola değiştiriliyor…", "bekle");
  const y = await cagir("parola-degistir", {parola: parola});
  mesaj(y.mesaj || (y.ok ? "Yönetici parolası değiştirildi." : "Parola değiştirilemedi."),
        y.ok ? "basari" : "hata");
  if (y.ok) $("yeni-parola").value = "";
}));

$("program-kapat").addEventListener("click", (o) => eylem(o.currentTarget, async () => {
  if (!await sor("Açık programı kapat",
      "Çalışan " + bilgi.urun + " kapatılacak; yarım kalan satışı önce tamamlayın. Devam edilsin mi?",
      "Kapat")) {
    return;
  }
  mesaj("Program kapatılıyor…", "bekle");
  const y = await cagir("program-kapat");
  mesaj(y.mesaj, y.ok ? "basari" : "hata");
  await eylem(null, durumYukle);
}));

$("firma-degistir").addEventListener("click", (o) => eylem(o.currentTarget, async () => {
  const firma = kirp($("yeni-firma").value);
  if (firma === "") {
    mesaj("“Fişlerde yazan ad” boş bırakılamaz.");
    $("yeni-firma").focus();
    return;
  }
  mesaj("Firma adı düzeltiliyor…", "bekle");
  const y = await cagir("firma-degistir", {firma: firma});
  mesaj(y.mesaj || (y.ok ? "Firma adı düzeltildi." : "Firma adı düzeltilemedi."),
        y.ok ? "basari" : "hata");
  if (y.ok) await eylem(null, durumYukle);
}));

for (const id of ["firma", "ad", "telefon", "eposta", "parola"]) {
  $(id).addEventListener("input", () => {
    if ($(id).classList.contains("hatali")) {
      $(id).classList.remove("hatali");
      $(id).removeAttribute("aria-invalid");
    }
  });
}

$("kur").addEventListener("click", (o) => eylem(o.currentTarget, async () => {
  const yanlis = formHatasi();
  if (yanlis) {
    alanIsaretle(yanlis.alan);
    mesaj(yanlis.metin);
    $(yanlis.alan).focus();
    return;
  }
  alanIsaretle(null);
  mesaj("Veritabanı hazırlanıyor, lütfen bekleyin…", "bekle");
  const y = await cagir("firma-kur", {
    firma: $("firma").value, ad: $("ad").value, telefon: $("telefon").value,
    eposta: $("eposta").value, parola: $("parola").value,
  });
  if (!y.ok) {
    mesaj(y.mesaj);
    return;
  }
  kurulan = {firma: kirp($("firma").value), eposta: kirp($("eposta").value)};
  mesaj("");
  await yukle();
}));

function baslat(dugme) {
  return eylem(dugme, async () => {
    const y = await cagir("baslat");
    if (!y.ok) {
      mesaj(y.mesaj);
      return;
    }
    document.body.innerHTML = '<div class="acilis">' + kacis((bilgi.urun || "") + " açılıyor…") + "</div>";
  });
}

function guncellemeGoster(g) {
  const kutu = $("guncelleme-kutu");
  if (!g || !g.var) {
    kutu.innerHTML = '<span class="rozet yesil">Program güncel</span> · ' +
        kacis((bilgi.urun || "") + " " + (bilgi.surum || ""));
    $("uygula").hidden = true;
    return;
  }
  let html = "<b>" + kacis(g.baslik || "Yeni sürüm " + (g.surum || "")) + "</b> · " + kacis(g.surum);
  if (g.zorunlu === true) html += '<span class="rozet kirmizi">Zorunlu</span>';
  if (g.notlar) html += "<pre>" + kacis(g.notlar) + "</pre>";
  if (g.mesaj) html += "<p>" + kacis(g.mesaj) + "</p>";
  kutu.innerHTML = html;
  $("uygula").hidden = false;
}

function denetle(dugme) {
  return eylem(dugme, async () => {
    mesaj("Güncelleme denetleniyor…", "bekle");
    const y = await cagir("guncelle-denetle");
    if (!y.ok) {
      mesaj(y.mesaj);
      return;
    }
    mesaj("");
    const g = y.guncelleme || {};
    if (KIP === "servis") {
      guncellemeGoster(g);
    } else if (g.var) {
      mesaj("Yeni sürüm " + (g.surum || "") + " var. " + (g.mesaj || "Servis panelinden kurulabilir."), "bekle");
    } else {
      mesaj("Program güncel.", "basari");
    }
  });
}

for (const d of document.querySelectorAll("[data-eylem]")) {
  d.addEventListener("click", (o) => {
    const b = o.currentTarget;
    if (b.dataset.eylem === "baslat") baslat(b);
    else denetle(b);
  });
}

function megabayt(bayt) {
  return (Number(bayt) / 1048576).toFixed(1).replace(".", ",");
}

// The download's progress from "bilgi": percentage and megabytes when the size is known,
// the megabytes alone otherwise.
function indirmeYazisi(d) {
  if (!d || !d.calisiyor || !(Number(d.alinan) > 0)) return "Güncelleme indiriliyor…";
  if (Number(d.toplam) > 0) {
    return "Güncelleme indiriliyor… %" + Math.max(0, Math.min(100, Number(d.yuzde) || 0)) +
        " (" + megabayt(d.alinan) + " / " + megabayt(d.toplam) + " MB)";
  }
  return "Güncelleme indiriliyor… " + megabayt(d.alinan) + " MB";
}

function indirmeGoster(d) {
  const yazi = indirmeYazisi(d);
  const yuzde = d && d.calisiyor && Number(d.toplam) > 0 ? Math.max(0, Math.min(100, Number(d.yuzde) || 0)) : 0;
  $("indirme").hidden = false;
  $("indirme-cubuk").style.width = yuzde + "%";
  $("indirme-yazi").innerHTML = kacis(yazi);
}

$("uygula").addEventListener("click", async (o) => {
  const dugme = o.currentTarget;
  if (!await sor("Güncellemeyi kur",
      "Güncelleme indirilip kurulacak; program kapanıp yeniden açılacak. Devam edilsin mi?",
      "İndir ve kur")) {
    return;
  }
  eylem(dugme, async () => {
    mesaj("Güncelleme indiriliyor…", "bekle");
    let bitti = false;
    // Follows the download through "bilgi" while the operation runs.
    const izle = async () => {
      while (!bitti) {
        await new Promise((coz) => setTimeout(coz, 800));
        if (bitti) return;
        try {
          const b = await cagir("bilgi");
          if (!bitti) indirmeGoster(b.indirme);
        } catch (e) {
          // The next round asks again; the operation's own reply reports failures.
        }
      }
    };
    izle();
    let y;
    try {
      y = await cagir("guncelle-uygula");
    } finally {
      bitti = true;
      $("indirme").hidden = true;
    }
    mesaj(y.mesaj, y.ok ? "basari" : "hata");
  });
});

// Stops the download; the running "guncelle-uygula" then answers with the stop.
$("indirme-vazgec").addEventListener("click", (o) => eylem(o.currentTarget, () => cagir("guncelle-vazgec")));

function gunlukleriYukle(dugme) {
  return eylem(dugme, async () => {
    const y = await cagir("gunlukler");
    if (!y.ok) {
      mesaj(y.mesaj);
      return;
    }
    for (const [ad, bos] of [["program", "(boş)"], ["php", "(hata yok)"], ["uygulama", "(boş)"]]) {
      const kutu = $("gunluk-" + ad);
      kutu.innerHTML = kacis(y[ad] || bos);
      $("gunluk-" + ad + "-dosya").textContent = y[ad + "_dosya"] || "(dosya yok)";
      // The newest lines are at the end: the box shows them.
      kutu.scrollTop = kutu.scrollHeight;
    }
  });
}

async function panoyaYaz(metin) {
  try {
    if (navigator.clipboard && navigator.clipboard.writeText) {
      await navigator.clipboard.writeText(metin);
      return true;
    }
  } catch (e) {
    // Falls back to the selection below.
  }
  const t = document.createElement("textarea");
  t.value = metin;
  t.setAttribute("readonly", "");
  t.style.position = "fixed";
  t.style.opacity = "0";
  document.body.appendChild(t);
  t.select();
  let oldu = false;
  try { oldu = document.execCommand("copy"); } catch (e) { oldu = false; }
  t.remove();
  return oldu;
}

for (const d of document.querySelectorAll("[data-kopyala]")) {
  d.addEventListener("click", async () => {
    const kutu = $(d.dataset.kopyala);
    const dosya = $(d.dataset.kopyala + "-dosya").textContent;
    const metin = (dosya ? dosya + "\n" : "") + kutu.textContent;
    if (await panoyaYaz(metin)) {
      d.textContent = "Kopyalandı ✓";
      setTimeout(() => { d.textContent = "Kopyala"; }, 2000);
    } else {
      mesaj("Panoya kopyalanamadı; metni seçip Ctrl+C ile kopyalayın.");
    }
  });
}

$("yenile").addEventListener("click", (o) => gunlukleriYukle(o.currentTarget));

for (const s of document.querySelectorAll("[data-sekme]")) {
  s.addEventListener("click", () => {
    for (const t of document.querySelectorAll("[data-sekme]")) {
      t.classList.toggle("secili", t === s);
      t.setAttribute("aria-selected", String(t === s));
    }
    for (const b of document.querySelectorAll(".bolme")) b.hidden = b.id !== "bolme-" + s.dataset.sekme;
    // A message belongs to the tab it was shown on: it waits there while another is open.
    const m = $("mesaj");
    if (m.innerHTML) m.hidden = mesajSekmesi !== null && mesajSekmesi !== s.dataset.sekme;
    ilkAlanaOdaklan($("bolme-" + s.dataset.sekme));
    if (s.dataset.sekme === "gunlukler") gunlukleriYukle($("yenile"));
  });
}

$("yedek").addEventListener("click", (o) => eylem(o.currentTarget, async () => {
  mesaj("Yedek alınıyor…", "bekle");
  const y = await cagir("yedek");
  mesaj(y.mesaj, y.ok ? "basari" : "hata");
  await eylem(null, durumYukle);
}));

$("vtdenetle").addEventListener("click", (o) => eylem(o.currentTarget, async () => {
  mesaj("Veritabanı denetleniyor…", "bekle");
  const y = await cagir("vt-denetle");
  mesaj(y.mesaj || (y.ok ? "Veritabanı sağlam." : "Sorun bulundu."), y.ok ? "basari" : "hata");
}));

function kioskAyarla(dugme, acik) {
  return eylem(dugme, async () => {
    const y = await cagir("kiosk", {acik: acik});
    mesaj(y.mesaj, y.ok ? "basari" : "hata");
    bilgi = await cagir("bilgi");
    ozetDoldur();
  });
}
$("kioskac").addEventListener("click", (o) => kioskAyarla(o.currentTarget, true));
$("kioskkapat").addEventListener("click", (o) => kioskAyarla(o.currentTarget, false));

$("aktar").addEventListener("click", (o) => eylem(o.currentTarget, async () => {
  const yol = $("yol").value;
  // Asked only when there is something to import: an empty path and a running product are
  // refused by the import itself, with its own message.
  const bos = kirp(yol).replace(/^"+|"+$/g, "") === "";
  if (!bos) {
    const d = await cagir("durum");
    if (!(d.ok && d.program_acik) && !await sor("Veriyi aktar",
        "Bu bilgisayardaki mevcut veri yedeklenip seçilen eski veritabanıyla değiştirilecek. Devam edilsin mi?",
        "Aktar")) {
      return;
    }
  }
  mesaj("Veri aktarılıyor…", "bekle");
  const y = await cagir("veri-aktar", {yol: yol});
  mesaj(y.mesaj, y.ok ? "basari" : "hata");
  await eylem(null, durumYukle);
}));

// Lets the user pick the file in the system's own chooser; the field keeps what was typed
// when nothing is chosen.
$("gozat").addEventListener("click", (o) => eylem(o.currentTarget, async () => {
  mesaj("Dosya seçme penceresi açık; aktarılacak veritabanı dosyasını seçin…", "bekle");
  const y = await cagir("dosya-sec", {yol: $("yol").value});
  if (!y.ok) {
    mesaj(y.mesaj);
    return;
  }
  mesaj("");
  if (y.secildi && typeof y.yol === "string") $("yol").value = y.yol;
  $("yol").focus();
}));

// The hint shows a path of the system the screen runs on.
$("yol").placeholder = /Windows/i.test(navigator.userAgent) ?
    "C:\\Users\\...\\tulvik.sqlite" : "/home/.../tulvik.sqlite";

// Enter in a field presses the visible primary button of the visible screen.
document.addEventListener("keydown", (o) => {
  if (o.key !== "Enter" || !(o.target instanceof HTMLInputElement) || !$("soru-ort").hidden) return;
  const ekran = document.querySelector(".ekran:not([hidden])");
  if (!ekran) return;
  for (const d of ekran.querySelectorAll("button.birincil")) {
    if (d.offsetParent !== null && !d.disabled) {
      o.preventDefault();
      d.click();
      return;
    }
  }
});

eylem(null, yukle);
