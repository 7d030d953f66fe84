// The maker's update service as the page tests need it, on 127.0.0.1: the check answers what
// the test sets in `denetim` (status and JSON); the download sends `kurucu` (bytes) in slow
// pieces with Content-Length, and its digest in X-Content-SHA256 when `ozetli` is set.
import {createHash} from "node:crypto";
import {createServer} from "node:http";

export async function sahteServisAc() {
  const servis = {
    denetim: {durum: 200, govde: {ok: true, guncelleme: false}},
    kurucu: Buffer.alloc(0),
    ozetli: true,
    parcalar: 1,      // the download goes out in this many pieces
    aralikMs: 0,      // with this pause between them
    istekler: [],
  };
  const sunucu = createServer((istek, yanit) => {
    const parcalar = [];
    istek.on("data", (p) => parcalar.push(p));
    istek.on("end", () => {
      servis.istekler.push({yol: istek.url, govde: Buffer.concat(parcalar).toString()});
      if (istek.url === "/api/surum") {
        yanit.writeHead(servis.denetim.durum, {"Content-Type": "application/json"});
        yanit.end(JSON.stringify(servis.denetim.govde));
        return;
      }
      const veri = servis.kurucu;
      const basliklar = {"Content-Type": "application/octet-stream", "Content-Length": veri.length};
      if (servis.ozetli) basliklar["X-Content-SHA256"] = createHash("sha256").update(veri).digest("hex");
      yanit.writeHead(200, basliklar);
      const boy = Math.ceil(veri.length / servis.parcalar);
      let i = 0;
      const gonder = () => {
        if (yanit.destroyed) return;
        if (i >= veri.length) {
          yanit.end();
          return;
        }
        yanit.write(veri.subarray(i, i + boy));
        i += boy;
        setTimeout(gonder, servis.aralikMs);
      };
      gonder();
    });
  });
  await new Promise((coz) => sunucu.listen(0, "127.0.0.1", coz));
  servis.adres = "http://127.0.0.1:" + sunucu.address().port;
  servis.kapat = () => new Promise((coz) => {
    sunucu.closeAllConnections();
    sunucu.close(coz);
  });
  return servis;
}
