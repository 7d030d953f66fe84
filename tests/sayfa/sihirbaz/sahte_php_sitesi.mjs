// A stand-in for the PHP project's download site on 127.0.0.1: a release index and one archive
// whose "php" hands everything to the machine's own /usr/bin/php. The archive is padded so that
// its download is long enough (sent in slow pieces) for the progress bar to move.
import {createHash} from "node:crypto";
import {createServer} from "node:http";
import {crc32} from "node:zlib";

function zipYap(dosyalar) {
  const yerel = [], merkez = [];
  let konum = 0;
  for (const [ad, veri] of dosyalar) {
    const a = Buffer.from(ad), crc = crc32(veri);
    const b = Buffer.alloc(30);
    b.writeUInt32LE(0x04034b50, 0); b.writeUInt16LE(20, 4); b.writeUInt16LE(0, 6);
    b.writeUInt16LE(0, 8); b.writeUInt16LE(0, 10); b.writeUInt16LE(0x21, 12);
    b.writeUInt32LE(crc, 14); b.writeUInt32LE(veri.length, 18); b.writeUInt32LE(veri.length, 22);
    b.writeUInt16LE(a.length, 26); b.writeUInt16LE(0, 28);
    const m = Buffer.alloc(46);
    m.writeUInt32LE(0x02014b50, 0); m.writeUInt16LE(20, 4); m.writeUInt16LE(20, 6);
    m.writeUInt16LE(0, 8); m.writeUInt16LE(0, 10); m.writeUInt16LE(0, 12); m.writeUInt16LE(0x21, 14);
    m.writeUInt32LE(crc, 16); m.writeUInt32LE(veri.length, 20); m.writeUInt32LE(veri.length, 24);
    m.writeUInt16LE(a.length, 28);
    m.writeUInt32LE(konum, 42);
    yerel.push(b, a, veri);
    merkez.push(m, a);
    konum += b.length + a.length + veri.length;
  }
  const md = Buffer.concat(merkez);
  const son = Buffer.alloc(22);
  son.writeUInt32LE(0x06054b50, 0);
  son.writeUInt16LE(dosyalar.length, 8); son.writeUInt16LE(dosyalar.length, 10);
  son.writeUInt32LE(md.length, 12); son.writeUInt32LE(konum, 16);
  return Buffer.concat([...yerel, md, son]);
}

// Starts the site. `bozukIstek` archive requests fail with status 500 before one succeeds.
export async function sahtePhpSitesiAc({bozukIstek = 0} = {}) {
  const dolgu = Buffer.alloc(3 * 1024 * 1024);
  for (let i = 0; i < dolgu.length; i++) dolgu[i] = (i * 7919) & 255;
  const arsiv = zipYap([
    ["php", Buffer.from('#!/bin/sh\nexec /usr/bin/php "$@"\n')],
    ["ext/dolgu.bin", dolgu],
  ]);
  const ad = "php-8.3.99-nts-Win32-vs16-x64.zip";
  const dizin = {
    "8.3": {
      "nts-vs16-x64": {zip: {path: ad, sha256: createHash("sha256").update(arsiv).digest("hex")}},
    },
  };
  const istekler = [];
  const sunucu = createServer((istek, yanit) => {
    istekler.push(istek.url);
    if (istek.url === "/downloads/releases/releases.json") {
      yanit.writeHead(200, {"Content-Type": "application/json"});
      yanit.end(JSON.stringify(dizin));
      return;
    }
    if (istek.url !== "/downloads/releases/" + ad) {
      yanit.writeHead(404);
      yanit.end();
      return;
    }
    if (bozukIstek > 0) {
      bozukIstek--;
      yanit.writeHead(500);
      yanit.end();
      return;
    }
    yanit.writeHead(200, {"Content-Type": "application/zip", "Content-Length": arsiv.length});
    // 48 pieces 40 ms apart: about two seconds, several progress polls.
    const parca = Math.ceil(arsiv.length / 48);
    let i = 0;
    const gonder = () => {
      if (yanit.destroyed) return;
      if (i >= arsiv.length) {
        yanit.end();
        return;
      }
      yanit.write(arsiv.subarray(i, i + parca));
      i += parca;
      setTimeout(gonder, 40);
    };
    gonder();
  });
  await new Promise((coz) => sunucu.listen(0, "127.0.0.1", coz));
  return {
    adres: "http://127.0.0.1:" + sunucu.address().port,
    istekler,
    kapat: () => new Promise((coz) => { sunucu.closeAllConnections(); sunucu.close(coz); }),
  };
}
