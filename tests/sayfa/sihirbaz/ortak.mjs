// Shared by the setup screen's page tests: runs the screen's server alone (sihirbaz_araci) on
// a loopback port with a fresh data folder, and opens Debian's chromium through playwright-core.
import {spawn} from "node:child_process";
import {mkdtempSync, mkdirSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import path from "node:path";
import {createInterface} from "node:readline";
import {chromium} from "playwright-core";

export const derleme = process.env.VORLEK_DERLEME ||
    path.resolve(import.meta.dirname, "../../../build/linux");
export const kaynak = process.env.VORLEK_KAYNAK || path.resolve(import.meta.dirname, "../../..");
export const cikti = process.env.VORLEK_TEST_CIKTI || path.join(kaynak, "build/test-ciktilari");

// Starts the screen's server in mode `kip`. `ortam` adds environment entries; `hazirla` gets the
// data folder before the server starts. Resolves to {adres, jeton, veri, basladi(), kapat()}.
export async function ekranAc(kip, {ortam = {}, hazirla} = {}) {
  const kok = mkdtempSync(path.join(tmpdir(), "vorlek-sihirbaz-"));
  const veri = path.join(kok, "veri");
  mkdirSync(veri, {recursive: true});
  if (hazirla) await hazirla(veri, kok);
  const surec = spawn(path.join(derleme, "tests/sihirbaz/sihirbaz_araci"), [kip], {
    env: {
      ...process.env,
      VORLEK_VERI: veri,
      VORLEK_PROGRAM: kok,
      VORLEK_UYGULAMA: path.join(kaynak, "app"),
      ...ortam,
    },
    stdio: ["pipe", "pipe", "inherit"],
  });
  const satirlar = createInterface({input: surec.stdout});
  let basladi = false;
  const ilk = new Promise((coz, reddet) => {
    const zaman = setTimeout(() => reddet(new Error("sihirbaz_araci did not start")), 15000);
    satirlar.on("line", (s) => {
      if (s === "BASLADI") {
        basladi = true;
        return;
      }
      clearTimeout(zaman);
      coz(s);
    });
    surec.on("exit", (k) => reddet(new Error("sihirbaz_araci ended with " + k)));
  });
  const [adres, jeton] = (await ilk).split(" ");
  return {
    adres, jeton, veri, kok,
    basladi: () => basladi,
    async kapat() {
      surec.stdin.end();
      await new Promise((coz) => {
        const zaman = setTimeout(() => { surec.kill("SIGKILL"); coz(); }, 5000);
        surec.on("exit", () => { clearTimeout(zaman); coz(); });
        if (surec.exitCode !== null) { clearTimeout(zaman); coz(); }
      });
      rmSync(kok, {recursive: true, force: true});
    },
  };
}

export async function tarayiciAc() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update"],
  });
}

// Posts one operation the way the page does.
export async function islem(ekran, ad, argumanlar = {}) {
  const y = await fetch(ekran.adres + ad, {
    method: "POST",
    headers: {"Content-Type": "application/json", "X-Jeton": ekran.jeton},
    body: JSON.stringify(argumanlar),
  });
  return y.json();
}

export async function ekranGoruntusu(sayfa, ad) {
  mkdirSync(cikti, {recursive: true});
  await sayfa.screenshot({path: path.join(cikti, ad + ".png"), fullPage: true});
}
