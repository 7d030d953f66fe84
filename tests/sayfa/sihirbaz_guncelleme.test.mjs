// The service panel's update tab in Debian's chromium against the screen's real server and a
// fake maker's service on 127.0.0.1: a current program, a mandatory new version with its notes,
// the download's progress, a refused download, a download stopped by "Vazgeç", an installer that
// starts, and a failed check.
import assert from "node:assert/strict";
import {existsSync, mkdtempSync, readFileSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import path from "node:path";
import {after, before, test} from "node:test";

import {derleme, ekranAc, ekranGoruntusu, tarayiciAc} from "./sihirbaz/ortak.mjs";
import {sahteServisAc} from "./sihirbaz/sahte_servis.mjs";

let tarayici;
before(async () => { tarayici = await tarayiciAc(); });
after(async () => { await tarayici?.close(); });

async function mesajBekle(sayfa, ton, metin) {
  await sayfa.waitForFunction(([t, m]) => {
    const e = document.getElementById("mesaj");
    return !e.hidden && e.classList.contains(t) && e.innerText.includes(m);
  }, [ton, metin], {timeout: 60000});
}

test("the update tab: current, a mandatory update, its download's progress and the outcomes",
    async () => {
  const servis = await sahteServisAc();
  // The installer stand-in records its arguments in the file that its environment names.
  const kayitKlasoru = mkdtempSync(path.join(tmpdir(), "vorlek-kurucu-"));
  const kayit = path.join(kayitKlasoru, "kayit.txt");
  const ekran = await ekranAc("servis", {ortam: {VORLEK_SUNUCU: servis.adres + "/", VORLEK_TEST_KAYIT: kayit}});
  try {
    const sayfa = await tarayici.newPage({viewport: {width: 1100, height: 760}});
    await sayfa.goto(ekran.adres + "servis");
    await sayfa.click("[data-sekme=guncelleme]");
    const kutu = sayfa.locator("#guncelleme-kutu");
    assert.equal(await kutu.innerText(), "Güncelleme bilgisi için “Denetle”ye basın.");
    const denetle = sayfa.locator("#bolme-guncelleme [data-eylem=denetle]");

    // Current.
    await denetle.click();
    await sayfa.waitForFunction(() => document.getElementById("guncelleme-kutu").innerText.startsWith("Program güncel"));
    assert.equal(await kutu.innerText(), "Program güncel · ORBENO 3.2.0");
    assert.equal(await sayfa.locator("#uygula").isHidden(), true);
    await ekranGoruntusu(sayfa, "guncelleme-guncel");

    // A mandatory new version with its notes and message; its values are shown as text.
    servis.denetim = {durum: 200, govde: {
      ok: true, guncelleme: true, surum: "3.3.0", baslik: "Bahar <sürümü>", zorunlu: true,
      notlar: "• Terazi desteği\n• Fiş yazıcısı", mesaj: "Kurulum iki dakika sürer.",
    }};
    await denetle.click();
    await sayfa.locator("#uygula").waitFor();
    assert.equal(await kutu.locator("b").first().innerText(), "Bahar <sürümü>");
    assert.match(await kutu.innerText(), /^Bahar <sürümü> · 3\.3\.0/);
    assert.equal(await kutu.locator(".rozet").innerText(), "Zorunlu");
    assert.equal(await kutu.locator("pre").innerText(), "• Terazi desteği\n• Fiş yazıcısı");
    assert.equal(await kutu.locator("p").innerText(), "Kurulum iki dakika sürer.");
    await ekranGoruntusu(sayfa, "guncelleme-yeni-surum");

    // A slow download without a digest: its progress while it runs, then the refusal.
    servis.kurucu = Buffer.alloc(6 * 1024 * 1024, 7);
    servis.ozetli = false;
    servis.parcalar = 30;
    servis.aralikMs = 120;
    await sayfa.click("#uygula");
    await sayfa.click("#soru-evet");
    await sayfa.waitForFunction(() => /^Güncelleme indiriliyor… %\d+ \(\d+,\d \/ 6,0 MB\)$/
        .test(document.getElementById("indirme-yazi").innerText), null, {timeout: 30000});
    assert.equal(await sayfa.locator("#indirme").isVisible(), true);
    assert.equal(await sayfa.locator("#mesaj").innerText(), "Güncelleme indiriliyor…");
    const genislik = await sayfa.locator("#indirme-cubuk").evaluate((e) => parseFloat(e.style.width));
    assert.ok(genislik > 0 && genislik < 100, "bar at " + genislik + "%");
    assert.equal(await sayfa.locator("#uygula").isDisabled(), true);
    await ekranGoruntusu(sayfa, "guncelleme-indiriliyor");
    await mesajBekle(sayfa, "hata", "İndirilen güncelleme doğrulanamadı (SHA-256 tutmadı).");
    assert.equal(await sayfa.locator("#indirme").isHidden(), true);
    assert.equal(await sayfa.locator("#uygula").isDisabled(), false);
    assert.equal(existsSync(path.join(ekran.veri, "guncelleme-3.3.0.run")), false);
    await ekranGoruntusu(sayfa, "guncelleme-dogrulanamadi");

    // "Vazgeç" under the progress stops a running download; nothing is left of it.
    servis.parcalar = 100;
    servis.aralikMs = 200;
    await sayfa.click("#uygula");
    await sayfa.click("#soru-evet");
    await sayfa.waitForFunction(() => /^Güncelleme indiriliyor… %\d+/
        .test(document.getElementById("indirme-yazi").innerText), null, {timeout: 30000});
    await sayfa.click("#indirme-vazgec");
    await mesajBekle(sayfa, "hata", "Güncelleme indirmesinden vazgeçildi.");
    assert.equal(await sayfa.locator("#indirme").isHidden(), true);
    assert.equal(existsSync(path.join(ekran.veri, "guncelleme-3.3.0.run")), false);

    // The verified installer starts, and the page says so.
    servis.kurucu = readFileSync(path.join(derleme, "tests/guncelle/vorlek_kurucu"));
    servis.ozetli = true;
    servis.parcalar = 1;
    await sayfa.click("#uygula");
    await sayfa.click("#soru-evet");
    await mesajBekle(sayfa, "basari", "Güncelleme kuruluyor; program yeniden açılacak.");
    assert.equal(existsSync(path.join(ekran.veri, "guncelleme-3.3.0.run")), true);
    for (let i = 0; i < 100 && !existsSync(kayit); i++) await new Promise((c) => setTimeout(c, 100));
    assert.equal(readFileSync(kayit, "utf8"), "/S\n/GUNCELLEME\n--\n");
    const indirme = JSON.parse(servis.istekler.at(-1).govde);
    assert.equal(indirme.surum, "3.3.0");

    // A failed check shows its text as an error.
    servis.denetim = {durum: 503, govde: {}};
    await denetle.click();
    await mesajBekle(sayfa, "hata", "Sunucu bakımda; program çevrimdışı çalışmaya devam eder.");
    await ekranGoruntusu(sayfa, "guncelleme-bakim");
    await sayfa.close();
  } finally {
    await ekran.kapat();
    await servis.kapat();
    rmSync(kayitKlasoru, {recursive: true, force: true});
  }
});
