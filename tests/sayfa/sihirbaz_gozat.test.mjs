// "Gözat…" beside the service panel's import path, in Debian's chromium against the screen's
// real server: the server opens GTK's real file chooser on an Xvfb display of the test's own,
// which xdotool drives as a user would (Ctrl+L, the path, Enter; Escape to cancel).
import assert from "node:assert/strict";
import {execFileSync, spawn} from "node:child_process";
import {existsSync, mkdirSync, writeFileSync} from "node:fs";
import path from "node:path";
import {after, before, test} from "node:test";

import {cikti, ekranAc, ekranGoruntusu, tarayiciAc} from "./sihirbaz/ortak.mjs";

const BASLIK = "Aktarılacak eski veritabanını seçin";

function programVar(ad) {
  try {
    execFileSync("sh", ["-c", `command -v ${ad}`], {stdio: "ignore"});
    return true;
  } catch {
    return false;
  }
}
const araclarVar = ["Xvfb", "xdotool", "import"].every(programVar);

let tarayici;
let xvfb;
let ekranAdi;

async function bekleKadar(kosul, sure, aciklama) {
  const son = Date.now() + sure;
  while (Date.now() < son) {
    const d = kosul();
    if (d) return d;
    await new Promise((c) => setTimeout(c, 100));
  }
  throw new Error(aciklama + " did not happen within " + sure + " ms");
}

before(async () => {
  tarayici = await tarayiciAc();
  if (!araclarVar) return;
  let no = 500 + (process.pid % 300);
  while (existsSync(`/tmp/.X11-unix/X${no}`) || existsSync(`/tmp/.X${no}-lock`)) no++;
  ekranAdi = ":" + no;
  xvfb = spawn("Xvfb", [ekranAdi, "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
               {stdio: "ignore"});
  await bekleKadar(() => existsSync(`/tmp/.X11-unix/X${no}`), 20000, "Xvfb start");
});
after(async () => {
  await tarayici?.close();
  if (xvfb) {
    xvfb.kill();
    await new Promise((c) => { if (xvfb.exitCode !== null) c(); else xvfb.on("exit", c); });
  }
});

function x(...arg) {
  return execFileSync(arg[0], arg.slice(1), {env: {...process.env, DISPLAY: ekranAdi},
                                             encoding: "utf8", timeout: 30000});
}

// The chooser's window on the test's display, once it is shown.
async function seciciBekle() {
  return bekleKadar(() => {
    try {
      return x("xdotool", "search", "--onlyvisible", "--name", BASLIK).split(/\s+/)[0] || null;
    } catch {
      return null;
    }
  }, 20000, "the file chooser");
}

async function seciciKapandi() {
  await bekleKadar(() => {
    try {
      return !x("xdotool", "search", "--onlyvisible", "--name", BASLIK).trim();
    } catch {
      return true;  // xdotool exits 1 when nothing matches
    }
  }, 20000, "the file chooser closing");
}

const dur = (ms) => new Promise((c) => setTimeout(c, ms));

// Keys a user presses in the chooser: focus first, and a moment for each step to be drawn.
async function tuslar(pencere, adimlar) {
  x("xdotool", "windowfocus", "--sync", pencere);
  await dur(400);
  for (const [ne, deger] of adimlar) {
    if (ne === "yaz") x("xdotool", "type", "--delay", "25", deger);
    else x("xdotool", "key", deger);
    await dur(400);
  }
}

async function bakimAc(ekran, secenek = {}) {
  const baglam = await tarayici.newContext({viewport: {width: 1100, height: 760}, ...secenek});
  const sayfa = await baglam.newPage();
  await sayfa.goto(ekran.adres + "servis");
  await sayfa.click("[data-sekme=bakim]");
  return sayfa;
}

test("Gözat… fills the import path from GTK's chooser and keeps it on a cancel",
     {skip: !araclarVar && "needs Xvfb, xdotool and ImageMagick"}, async () => {
  const ekran = await ekranAc("servis", {ortam: {DISPLAY: ekranAdi}});
  try {
    const eski = path.join(ekran.kok, "eski kurulum");
    mkdirSync(eski);
    const dosya = path.join(eski, "tulvik.sqlite");
    writeFileSync(dosya, "SQLite format 3\0" + "x".repeat(100));
    const sayfa = await bakimAc(ekran);

    // The button sits beside the field, on its line.
    const alan = await sayfa.locator("#yol").boundingBox();
    const dugme = await sayfa.locator("#gozat").boundingBox();
    assert.equal(await sayfa.locator("#gozat").innerText(), "Gözat…");
    assert.ok(dugme.x >= alan.x + alan.width && Math.abs(dugme.y + dugme.height - (alan.y + alan.height)) < 4,
              JSON.stringify({alan, dugme}));

    // The chooser opens in the folder the field names, so the file's own name is enough.
    await sayfa.fill("#yol", path.join(eski, "baska.sqlite"));
    await sayfa.click("#gozat");
    let pencere = await seciciBekle();
    assert.equal(await sayfa.locator("#gozat").isDisabled(), true);
    await tuslar(pencere, [["tus", "ctrl+l"], ["yaz", "tulvik.sqlite"]]);
    mkdirSync(cikti, {recursive: true});
    x("import", "-window", "root", path.join(cikti, "sihirbaz-gozat-gtk-secici.png"));
    await tuslar(pencere, [["tus", "Return"]]);
    await sayfa.waitForFunction((d) => document.getElementById("yol").value === d, dosya);
    await seciciKapandi();
    assert.equal(await sayfa.locator("#gozat").isDisabled(), false);
    assert.equal(await sayfa.locator("#mesaj").isHidden(), true);
    await ekranGoruntusu(sayfa, "sihirbaz-servis-gozat");

    // Escape: nothing chosen, the field keeps its path and no message stays behind.
    await sayfa.click("#gozat");
    pencere = await seciciBekle();
    await tuslar(pencere, [["tus", "Escape"]]);
    await seciciKapandi();
    await sayfa.waitForFunction(() => !document.getElementById("gozat").disabled);
    assert.equal(await sayfa.inputValue("#yol"), dosya);
    assert.equal(await sayfa.locator("#mesaj").isHidden(), true);

    // The chosen path is what the import then takes.
    await sayfa.click("#aktar");
    await sayfa.click("#soru-evet");
    await sayfa.waitForSelector("#mesaj.hata:not([hidden])");
    assert.match(await sayfa.locator("#mesaj").innerText(),
                 /^Önce firma kurulumunu tamamlayın; ardından eski veri aktarılır\.$/);
    await sayfa.context().close();
  } finally {
    await ekran.kapat();
  }
});

test("without a display Gözat… says why in Turkish and leaves the field alone", async () => {
  const ekran = await ekranAc("servis", {ortam: {DISPLAY: "", WAYLAND_DISPLAY: ""}});
  try {
    const sayfa = await bakimAc(ekran);
    await sayfa.fill("#yol", "/home/kasa/eski.sqlite");
    await sayfa.click("#gozat");
    await sayfa.waitForSelector("#mesaj.hata:not([hidden])");
    assert.equal(await sayfa.locator("#mesaj").innerText(),
                 "Dosya seçme penceresi açılamadı: ekran bulunamadı (DISPLAY ya da WAYLAND_DISPLAY " +
                 "yok). Dosyanın yolunu alana yazın.");
    assert.equal(await sayfa.inputValue("#yol"), "/home/kasa/eski.sqlite");
    assert.equal(await sayfa.locator("#gozat").isDisabled(), false);
    await sayfa.context().close();
  } finally {
    await ekran.kapat();
  }
});

test("the path hint is one of the system the page runs on", async () => {
  const ekran = await ekranAc("servis", {ortam: {DISPLAY: ""}});
  try {
    const durumlar = [
      [undefined, "/home/.../tulvik.sqlite"],
      ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) " +
       "Chrome/120.0 Safari/537.36 Edg/120.0", "C:\\Users\\...\\tulvik.sqlite"],
    ];
    for (const [ua, ipucu] of durumlar) {
      const sayfa = await bakimAc(ekran, ua ? {userAgent: ua} : {});
      assert.equal(await sayfa.locator("#yol").getAttribute("placeholder"), ipucu, String(ua));
      await sayfa.context().close();
    }
  } finally {
    await ekran.kapat();
  }
});
