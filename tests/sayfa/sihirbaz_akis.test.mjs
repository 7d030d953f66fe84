// The setup and service page in Debian's chromium against the screen's real server, with the
// sample application behind it (php-cli) and a stand-in PHP download site on 127.0.0.1.
import assert from "node:assert/strict";
import {mkdirSync, writeFileSync} from "node:fs";
import {createServer} from "node:net";
import path from "node:path";
import {after, before, test} from "node:test";

import {ekranAc, ekranGoruntusu, islem, tarayiciAc} from "./sihirbaz/ortak.mjs";
import {sahtePhpSitesiAc} from "./sihirbaz/sahte_php_sitesi.mjs";

let tarayici;
before(async () => { tarayici = await tarayiciAc(); });
after(async () => { await tarayici?.close(); });

// Records every text the message area shows, with its tone, as the page changes it.
function mesajKaydedici() {
  window.__mesajlar = [];
  document.addEventListener("DOMContentLoaded", () => {
    const m = document.getElementById("mesaj");
    if (!m) return;
    new MutationObserver(() => {
      if (!m.hidden) window.__mesajlar.push({ton: m.className, metin: m.innerText});
    }).observe(m, {attributes: true, childList: true, subtree: true, characterData: true});
  });
}

async function sayfaAc(adres, genislik = 1100) {
  const sayfa = await tarayici.newPage({viewport: {width: genislik, height: 760}});
  await sayfa.addInitScript(mesajKaydedici);
  await sayfa.goto(adres);
  return sayfa;
}

const mesajlar = (sayfa) => sayfa.evaluate(() => window.__mesajlar);

async function mesajBekle(sayfa, ton, metin) {
  await sayfa.waitForFunction(([t, m]) => {
    const e = document.getElementById("mesaj");
    return !e.hidden && e.classList.contains(t) && e.innerText.includes(m);
  }, [ton, metin], {timeout: 60000});
}

// Returns the address of a loopback port that nobody listens on: the maker's service of a
// machine without network.
async function kapaliAdres() {
  const s = createServer();
  await new Promise((coz) => s.listen(0, "127.0.0.1", coz));
  const port = s.address().port;
  await new Promise((coz) => s.close(coz));
  return "http://127.0.0.1:" + port;
}

async function bekle(kosul, aciklama, sinir = 30000) {
  const son = Date.now() + sinir;
  while (Date.now() < son) {
    if (await kosul()) return;
    await new Promise((c) => setTimeout(c, 50));
  }
  assert.fail("timed out waiting for " + aciklama);
}

test("first run: components with a retry, the company form, the ready screen and start",
    async () => {
  const site = await sahtePhpSitesiAc({bozukIstek: 1});
  // No PHP on the search path: the screen must provide it from the download site.
  const ekran = await ekranAc("kurulum", {ortam: {
    PATH: "/nonexistent", VORLEK_PHP_SITE: site.adres, VORLEK_SUNUCU: await kapaliAdres()}});
  try {
    const sayfa = await sayfaAc(ekran.adres);
    assert.equal(await sayfa.title(), "ORBENO · Kurulum ve Servis");
    await sayfa.locator("#ekran-bilesen").waitFor();
    assert.equal(await sayfa.locator("#adimlar li.etkin").innerText(), "1\nBileşenler");

    // The first download fails: its text as an error and the retry button.
    await mesajBekle(sayfa, "hata", "PHP indiriliyor: sunucu 500 döndürdü");
    await sayfa.locator("#tekrar").waitFor();
    // The heading says that the step failed, not that it is still running.
    assert.equal(await sayfa.locator("#ekran-bilesen h2").innerText(), "Bileşenler hazırlanamadı");
    assert.match(await sayfa.locator("#adimyazi").innerText(), /başarısız/);
    await ekranGoruntusu(sayfa, "sihirbaz-bilesen-hata");

    await sayfa.click("#tekrar");
    assert.equal(await sayfa.locator("#tekrar").isHidden(), true);
    assert.equal(await sayfa.locator("#ekran-bilesen h2").innerText(), "Bileşenler hazırlanıyor");
    // The bar moves with the download, and the step text counts megabytes.
    const goruldu = new Set();
    await bekle(async () => {
      const [genislik, yazi] = await sayfa.evaluate(
          () => [parseFloat(document.getElementById("cubuk").style.width) || 0,
                 document.getElementById("adimyazi").innerText]);
      if (/^PHP indiriliyor \(\d+ \/ 3 MB\)$/.test(yazi) && genislik > 5 && genislik < 80) {
        goruldu.add(genislik);
      }
      return goruldu.size >= 2;
    }, "the progress bar to move");
    await ekranGoruntusu(sayfa, "sihirbaz-bilesen-ilerleme");
    // The window's component beside PHP's: this edition's engine with its version.
    assert.match(await sayfa.locator("#pencere-bileseni").innerText(),
                 /^Pencere bileşeni: WebKitGTK \d+\.\d+\.\d+ kurulu\.$/);

    // Ready components lead to the company form, its first field focused.
    await sayfa.locator("#ekran-firma").waitFor({timeout: 60000});
    assert.equal(await sayfa.evaluate(() => document.activeElement.id), "firma");
    assert.deepEqual(
        await sayfa.locator("#adimlar li").evaluateAll((l) => l.map((e) => e.className)),
        ["bitti", "etkin", ""]);
    assert.equal(await sayfa.locator("label:has(#telefon)").innerText(), "Telefon (isteğe bağlı)");
    await ekranGoruntusu(sayfa, "sihirbaz-firma");

    // Each wrong field is named and marked, the first one first; nothing is sent for it.
    const isaretli = () => sayfa.locator("#ekran-firma input.hatali").evaluateAll(
        (l) => l.map((e) => e.id + ":" + e.getAttribute("aria-invalid")));
    const durumlar = [
      [{}, "firma", "“Firma / mağaza adı” boş bırakılamaz."],
      [{firma: "  Örnek Market "}, "ad", "“Yönetici adı soyadı” boş bırakılamaz."],
      [{ad: "Ayşe Yılmaz"}, "eposta", "“E-posta (giriş adı)” geçerli bir e-posta adresi olmalı"],
      [{eposta: "ayse.ornek.com.tr"}, "eposta", "“E-posta (giriş adı)” geçerli"],
      [{eposta: "ayse@ornek.com.tr", parola: " ğüşıöçĞ "}, "parola", "“Parola” en az 8 karakter olmalı."],
    ];
    for (const [alanlar, yanlis, metin] of durumlar) {
      for (const [id, deger] of Object.entries(alanlar)) await sayfa.fill("#" + id, deger);
      await sayfa.press("#parola", "Enter");
      await mesajBekle(sayfa, "hata", metin);
      assert.deepEqual(await isaretli(), [yanlis + ":true"], metin);
      assert.equal(await sayfa.evaluate(() => document.activeElement.id), yanlis);
    }
    await ekranGoruntusu(sayfa, "sihirbaz-firma-hata");
    assert.ok(!(await mesajlar(sayfa)).some((m) => m.ton.includes("bekle")));
    // Typing in the marked field clears its mark.
    await sayfa.fill("#parola", "kısa");
    assert.deepEqual(await isaretli(), []);
    assert.equal(await sayfa.locator("#kur").isEnabled(), true);

    // "Göster" shows the password as it was typed, and "Gizle" masks it again.
    await sayfa.fill("#parola", "parola1234");
    await sayfa.click("#parola-goster");
    assert.equal(await sayfa.getAttribute("#parola", "type"), "text");
    assert.equal(await sayfa.inputValue("#parola"), "parola1234");
    await ekranGoruntusu(sayfa, "sihirbaz-parola-goster");
    await sayfa.click("#parola-goster");
    assert.equal(await sayfa.getAttribute("#parola", "type"), "password");
    await sayfa.press("#eposta", "Enter");
    await sayfa.locator("#ekran-hazir").waitFor({timeout: 60000});
    assert.ok((await mesajlar(sayfa)).some(
        (m) => m.ton.includes("bekle") && m.metin.startsWith("Veritabanı hazırlanıyor, lütfen bekleyin…")));
    assert.equal(await sayfa.locator("#mesaj").isHidden(), true);
    assert.equal(await sayfa.locator("#ekran-hazir p.aciklama").innerText(),
                 "Programı açabilirsiniz. Terazi ve fiş yazıcısı Satış › Ayarlar ekranından bağlanır.");
    assert.equal(await sayfa.locator("#ekran-hazir [data-eylem=baslat]").innerText(), "ORBENO'yu aç");
    const ozet = await sayfa.locator("#ekran-hazir [data-ozet]").innerText();
    // The summary repeats the company and the login as set up.
    assert.match(ozet, /^Firma\s+Örnek Market\s+Giriş e-postası\s+ayse@ornek\.com\.tr\s/);
    assert.match(ozet, /Ürün\s+ORBENO 3\.2\.0/);
    assert.match(ozet, /Kasa kipi \(kilitli\)\s+Kapalı/);
    assert.match(ozet, /İşletim sistemi\s+\S+/);
    assert.match(await sayfa.locator("#cihaz").innerText(), /Donanım kimliği:\s+LNX-\w{12}…/);
    await ekranGoruntusu(sayfa, "sihirbaz-hazir");

    await sayfa.click("#ekran-hazir [data-eylem=denetle]");
    await mesajBekle(sayfa, "hata", "İnternete ya da VORLEK sunucusuna ulaşılamadı.");

    await sayfa.click("#ekran-hazir [data-eylem=baslat]");
    await sayfa.waitForFunction(() => document.body.innerText.trim() === "ORBENO açılıyor…");
    await ekranGoruntusu(sayfa, "sihirbaz-aciliyor");
    await bekle(async () => ekran.basladi(), "the start signal");
    await sayfa.close();
  } finally {
    await ekran.kapat();
    await site.kapat();
  }
});

test("service panel: tabs, logs as text, checks, backup, full screen and import", async () => {
  const ekran = await ekranAc("servis", {
    ortam: {VORLEK_SUNUCU: await kapaliAdres()},
    hazirla: (veri) => {
      mkdirSync(path.join(veri, "gunluk"), {recursive: true});
      writeFileSync(path.join(veri, "gunluk", "2026-12.log"),
                    "2026-12-31 08:00:00 ilk satır\n2026-12-31 08:00:01 <b>kalın</b> & \"tırnak\"\n");
      // A long error log: its newest lines are the ones in view.
      mkdirSync(path.join(veri, "depo", "logs"), {recursive: true});
      writeFileSync(path.join(veri, "depo", "logs", "php-hata.log"),
                    Array.from({length: 200}, (_, i) => "PHP Warning " + (i + 1)).join("\n") + "\n");
    },
  });
  try {
    assert.equal((await islem(ekran, "firma-kur", {
      firma: "Örnek Market", ad: "Ayşe Yılmaz", eposta: "ayse@ornek.com.tr", parola: "parola1234",
    })).ok, true);
    const sayfa = await sayfaAc(ekran.adres + "servis");
    await sayfa.locator("#ekran-servis").waitFor();
    // The set-up's step list is not shown in the service panel, where no step is under way.
    assert.equal(await sayfa.locator("#adimlar").isVisible(), false);
    // No program runs: there is none to close.
    assert.equal(await sayfa.locator("#program-kapat").isHidden(), true);
    assert.equal(await sayfa.locator("#adimlar li.etkin, #adimlar li.bitti").count(), 0);
    assert.equal(await sayfa.locator("#bolme-durum").isVisible(), true);
    // The summary is filled in once the state's answer has come.
    await sayfa.waitForFunction(() => /^Firma\s/.test(document.querySelector("#bolme-durum [data-ozet]")?.innerText ?? ""));
    assert.match(await sayfa.locator("#bolme-durum [data-ozet]").innerText(),
                 /^Firma\s+Örnek Market\s[\s\S]*Kasa kipi \(kilitli\)\s+Kapalı/);
    // The data's state: the company, the database's size and no backups yet.
    const durumBilgisi = sayfa.locator("#durum-bilgi");
    await sayfa.waitForFunction(() => /Veritabanı boyutu/.test(document.getElementById("durum-bilgi").innerText));
    assert.match(await durumBilgisi.innerText(),
                 /^Veritabanı boyutu\s+\d+,\d KB\s+Son yedek\s+Henüz yedek alınmadı\s+Saklanan yedek yok\./);
    await ekranGoruntusu(sayfa, "sihirbaz-servis-durum");

    // Selecting the logs tab loads them; reply values are shown as text, never as markup.
    await sayfa.click("[data-sekme=gunlukler]");
    await sayfa.waitForFunction(() => document.getElementById("gunluk-program").innerText !== "—");
    assert.equal(await sayfa.locator("#gunluk-program").innerText(),
                 "2026-12-31 08:00:00 ilk satır\n2026-12-31 08:00:01 <b>kalın</b> & \"tırnak\"");
    assert.equal(await sayfa.locator("#gunluk-program b").count(), 0);
    assert.match(await sayfa.locator("#gunluk-uygulama").innerText(), /firma kuruldu/);
    assert.equal(await sayfa.locator("#bolme-durum").isHidden(), true);
    // Each block names its file; a missing one says so.
    assert.equal(await sayfa.locator("#gunluk-program-dosya").innerText(),
                 path.join(ekran.veri, "gunluk", "2026-12.log"));
    assert.equal(await sayfa.locator("#gunluk-php-dosya").innerText(),
                 path.join(ekran.veri, "depo", "logs", "php-hata.log"));
    const kaydirma = await sayfa.locator("#gunluk-php").evaluate(
        (e) => ({alt: e.scrollTop + e.clientHeight, boy: e.scrollHeight, ic: e.clientHeight}));
    assert.ok(kaydirma.boy > kaydirma.ic + 100 && kaydirma.alt >= kaydirma.boy - 2, JSON.stringify(kaydirma));
    assert.match(await sayfa.locator("#gunluk-php").innerText(), /^PHP Warning 81\n[\s\S]*\nPHP Warning 200$/);
    // "Kopyala" puts the block, with the file it came from, on the clipboard.
    await sayfa.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    await sayfa.click("[data-kopyala=gunluk-program]");
    await sayfa.waitForFunction(() => document.querySelector("[data-kopyala=gunluk-program]").textContent === "Kopyalandı ✓");
    assert.equal(await sayfa.evaluate(() => navigator.clipboard.readText()),
                 path.join(ekran.veri, "gunluk", "2026-12.log") + "\n" +
                 "2026-12-31 08:00:00 ilk satır\n2026-12-31 08:00:01 <b>kalın</b> & \"tırnak\"");
    assert.match(await sayfa.locator("#gunluk-uygulama-dosya").innerText(), /depo.logs.+\.log$/);
    await ekranGoruntusu(sayfa, "sihirbaz-servis-gunlukler");

    await sayfa.click("[data-sekme=bakim]");
    assert.equal(await sayfa.evaluate(() => document.activeElement.id), "yol");
    assert.equal(await sayfa.locator("#yol").getAttribute("placeholder"), "/home/.../tulvik.sqlite");
    assert.equal(await sayfa.locator("#kiosk-durum").innerText(),
                 "Şu an kapalı. Değişiklik, program bir sonraki açılışında geçerli olur.");
    await sayfa.click("#vtdenetle");
    await mesajBekle(sayfa, "basari", "");
    assert.ok((await mesajlar(sayfa)).some(
        (m) => m.ton.includes("bekle") && m.metin === "Veritabanı denetleniyor…"));
    await sayfa.click("#yedek");
    await mesajBekle(sayfa, "basari", "Yedek alındı: " + path.join(ekran.veri, "yedekler", "orbeno-"));
    assert.ok((await mesajlar(sayfa)).some(
        (m) => m.ton.includes("bekle") && m.metin.startsWith("Yedek alınıyor…")));

    // A message stays with its tab: gone on the others, back on its own.
    await sayfa.click("[data-sekme=durum]");
    assert.equal(await sayfa.locator("#mesaj").isHidden(), true);
    // The backup is listed at once, with its time and size.
    await sayfa.waitForFunction(() => document.querySelectorAll("#durum-bilgi [data-geri]").length === 1);
    assert.match(await durumBilgisi.locator("tbody tr").innerText(),
                 /^orbeno-\d{8}-\d{6}\.sqlite\s+\d\d\.\d\d\.\d{4} \d\d:\d\d\s+\d+,\d KB\s+Geri yükle$/);
    assert.doesNotMatch(await durumBilgisi.innerText(), /Henüz yedek alınmadı/);
    await sayfa.click("[data-sekme=bakim]");
    assert.equal(await sayfa.locator("#mesaj").isVisible(), true);

    await sayfa.click("#kioskac");
    await mesajBekle(sayfa, "basari", "Kasa kipi açıldı.");
    await sayfa.waitForFunction(
        () => /Kasa kipi \(kilitli\)\s*Açık/.test(document.querySelector("#bolme-durum [data-ozet]").textContent));
    assert.match(await sayfa.locator("#kiosk-durum").innerText(), /^Şu an açık\./);
    await sayfa.click("#kioskkapat");
    await mesajBekle(sayfa, "basari", "Kasa kipi kapatıldı.");
    await sayfa.waitForFunction(
        () => /Kasa kipi \(kilitli\)\s*Kapalı/.test(document.querySelector("#bolme-durum [data-ozet]").textContent));

    // The import asks in the page, never through the engine's own dialog; "Vazgeç" sends nothing.
    const motorSorulari = [];
    sayfa.on("dialog", (d) => { motorSorulari.push(d.message()); d.dismiss(); });
    const soru = sayfa.locator("#soru-ort");
    // An empty path is not asked about: the import's own message says what is missing.
    await sayfa.fill("#yol", "  \"\" ");
    await sayfa.click("#aktar");
    await mesajBekle(sayfa, "hata", "Eski veritabanı dosyasının yolunu yazın");
    assert.equal(await soru.isHidden(), true);
    await sayfa.fill("#yol", path.join(ekran.veri, "yok.sqlite"));
    await sayfa.click("#aktar");
    await soru.waitFor();
    assert.equal(await sayfa.locator("#soru-metin").innerText(),
                 "Bu bilgisayardaki mevcut veri yedeklenip seçilen eski veritabanıyla değiştirilecek. Devam edilsin mi?");
    assert.equal(await sayfa.locator("#soru-evet").innerText(), "Aktar");
    await ekranGoruntusu(sayfa, "sihirbaz-servis-aktar-soru");
    await sayfa.click("#soru-hayir");
    assert.equal(await soru.isHidden(), true);
    assert.match(await sayfa.locator("#mesaj").innerText(), /Eski veritabanı dosyasının yolunu yazın/);
    // Escape says no too.
    await sayfa.click("#aktar");
    await soru.waitFor();
    await sayfa.keyboard.press("Escape");
    assert.equal(await soru.isHidden(), true);
    await sayfa.click("#aktar");
    await sayfa.click("#soru-evet");
    await mesajBekle(sayfa, "hata", "Dosya açılamadı: ");
    await ekranGoruntusu(sayfa, "sihirbaz-servis-bakim");

    // A kept backup is put back, and the message speaks of the restore: the current data is
    // backed up first.
    await sayfa.click("[data-sekme=durum]");
    await sayfa.click("#durum-bilgi [data-geri]");
    await soru.waitFor();
    assert.match(await sayfa.locator("#soru-metin").innerText(), /^“orbeno-\d{8}-\d{6}\.sqlite” yedeği geri yüklenecek\./);
    await sayfa.click("#soru-evet");
    await mesajBekle(sayfa, "basari", "Yedek geri yüklendi. Önceki veri yedeklendi: " +
                     path.join(ekran.veri, "yedekler", "aktarim-oncesi-"));
    await sayfa.waitForFunction(() => document.querySelectorAll("#durum-bilgi [data-geri]").length === 2);
    await ekranGoruntusu(sayfa, "sihirbaz-servis-geri-yukle");
    assert.deepEqual(motorSorulari, []);

    await sayfa.click("[data-sekme=guncelleme]");
    assert.equal(await sayfa.locator("#mesaj").isHidden(), true);
    assert.equal(await sayfa.locator("#guncelleme-kutu").innerText(),
                 "Güncelleme bilgisi için “Denetle”ye basın.");
    await sayfa.click("#bolme-guncelleme [data-eylem=denetle]");
    await mesajBekle(sayfa, "hata", "İnternete ya da VORLEK sunucusuna ulaşılamadı.");
    assert.equal(await sayfa.locator("#uygula").isHidden(), true);

    // With the server gone, a call fails visibly and its button comes back.
    await ekran.kapat();
    await sayfa.click("[data-sekme=bakim]");
    await sayfa.click("#yedek");
    await mesajBekle(sayfa, "hata", "İşlem yapılamadı: ");
    assert.equal(await sayfa.locator("#yedek").isEnabled(), true);
    await sayfa.close();
  } finally {
    await ekran.kapat();
  }
});

test("a narrow window puts the side panel above the main area", async () => {
  const ekran = await ekranAc("kurulum");
  try {
    const sayfa = await sayfaAc(ekran.adres, 760);
    await sayfa.locator("#ekran-firma").waitFor();
    const yan = await sayfa.locator(".yan").boundingBox();
    const ana = await sayfa.locator(".ana").boundingBox();
    assert.ok(yan.y + yan.height <= ana.y, JSON.stringify({yan, ana}));
    // The window's own 760 x 760, less a title bar: the form's title, its fields and its
    // button are all in view without scrolling, and the page does not scroll to the field.
    await sayfa.setViewportSize({width: 760, height: 700});
    for (const secici of ["#ekran-firma h2", "#firma", "#parola", "#kur"]) {
      const k = await sayfa.locator(secici).boundingBox();
      assert.ok(k.y >= 0 && k.y + k.height <= 700, secici + " " + JSON.stringify(k));
    }
    assert.equal(await sayfa.evaluate(() => window.scrollY), 0);
    await ekranGoruntusu(sayfa, "sihirbaz-dar");
    await sayfa.close();
  } finally {
    await ekran.kapat();
  }
});

// The maker's update service cannot exist here: its answers reach the page through the screen's
// two update operations, answered in the browser as the screen would pass them on.
test("updates: the service panel shows a found update and the set-up mode tells of it", async () => {
  const ekran = await ekranAc("kurulum", {
    hazirla: (veri) => writeFileSync(path.join(veri, "config.php"), "<?php return [];\n"),
  });
  try {
    const guncelleme = {
      var: true, surum: "3.3.0", baslik: "", zorunlu: true,
      notlar: "• Terazi desteği\n• <b>kalın değil</b>", mesaj: "Kurulum iki dakika sürer.",
    };
    const uygulananlar = [];
    const sahte = async (sayfa) => {
      await sayfa.route("**/guncelle-denetle", (r) => r.fulfill({
        contentType: "application/json; charset=utf-8",
        body: JSON.stringify({ok: true, guncelleme}),
      }));
      await sayfa.route("**/guncelle-uygula", (r) => {
        uygulananlar.push(r.request().headers()["x-jeton"]);
        r.fulfill({contentType: "application/json; charset=utf-8",
                   body: JSON.stringify({ok: true, mesaj: "Güncelleme kuruluyor; program yeniden açılacak."})});
      });
    };

    const sayfa = await tarayici.newPage({viewport: {width: 1100, height: 760}});
    await sahte(sayfa);
    await sayfa.goto(ekran.adres + "servis");
    await sayfa.click("[data-sekme=guncelleme]");
    await sayfa.click("#bolme-guncelleme [data-eylem=denetle]");
    await sayfa.locator("#uygula").waitFor();
    const kutu = sayfa.locator("#guncelleme-kutu");
    assert.equal(await kutu.locator("b").first().innerText(), "Yeni sürüm 3.3.0");
    assert.equal(await kutu.locator(".rozet").innerText(), "Zorunlu");
    assert.equal(await kutu.locator("pre").innerText(), "• Terazi desteği\n• <b>kalın değil</b>");
    assert.equal(await kutu.locator("p").innerText(), "Kurulum iki dakika sürer.");
    assert.equal(await sayfa.locator("#mesaj").isHidden(), true);
    await ekranGoruntusu(sayfa, "sihirbaz-servis-guncelleme");

    // Apply asks first, in the page; "Vazgeç" sends nothing.
    const motorSorulari = [];
    sayfa.on("dialog", (d) => { motorSorulari.push(d.message()); d.dismiss(); });
    await sayfa.click("#uygula");
    assert.equal(await sayfa.locator("#soru-metin").innerText(),
                 "Güncelleme indirilip kurulacak; program kapanıp yeniden açılacak. Devam edilsin mi?");
    await sayfa.click("#soru-hayir");
    assert.deepEqual(uygulananlar, []);
    await sayfa.click("#uygula");
    await sayfa.click("#soru-evet");
    await mesajBekle(sayfa, "basari", "Güncelleme kuruluyor; program yeniden açılacak.");
    assert.deepEqual(uygulananlar, [ekran.jeton]);
    assert.deepEqual(motorSorulari, []);

    // No update: a green badge with the product and its version; apply is hidden again.
    guncelleme.var = false;
    await sayfa.click("#bolme-guncelleme [data-eylem=denetle]");
    await sayfa.waitForFunction(() => document.getElementById("uygula").hidden);
    assert.equal(await kutu.innerText(), "Program güncel · ORBENO 3.2.0");

    // The set-up mode's ready screen reports in the message area instead.
    guncelleme.var = true;
    await sayfa.goto(ekran.adres);
    await sayfa.locator("#ekran-hazir").waitFor();
    await sayfa.click("#ekran-hazir [data-eylem=denetle]");
    await mesajBekle(sayfa, "bekle", "Yeni sürüm 3.3.0 var. Kurulum iki dakika sürer.");
    guncelleme.var = false;
    await sayfa.click("#ekran-hazir [data-eylem=denetle]");
    await mesajBekle(sayfa, "basari", "Program güncel.");
    await sayfa.close();
  } finally {
    await ekran.kapat();
  }
});
