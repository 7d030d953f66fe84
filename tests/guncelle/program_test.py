"""The update service in the whole Linux edition: the background check about 20 seconds after
a local start, and the service screen's installation, after which the installer runs with
"/S" "/GUNCELLEME" and the launcher ends by itself.

The maker's service is a fake of these tests on a loopback port; the window is a recording
browser stand-in on PATH, so no display is needed; the installer is the build's recording
stand-in (vorlek_kurucu), served as the download.
"""

import hashlib
import http.server
import json
import os
import re
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../ortak"))
from programlar import (DERLEME, KAYNAK, OzelEkran, bekle, betik_yaz, dinlenen_portlar,  # noqa: E402
                        gunluk, oku, surecleri_bitir)

KURUCU = os.environ.get("VORLEK_KURUCU", os.path.join(DERLEME, "tests/guncelle/vorlek_kurucu"))

# Records its arguments and stays open like a window until it is ended.
TARAYICI = """#!/bin/sh
printf '%s\\n' "$@" > "$VORLEK_TEST_KAYIT_TARAYICI/tarayici.$$"
trap 'exit 0' TERM
sleep 120 &
wait $!
"""


class SahteServis:
    """The maker's service: answers the check with `denetim` and the download with `kurucu`
    (bytes) and its digest in X-Content-SHA256; records the requests."""

    def __init__(self, denetim, kurucu=b""):
        self.denetim = denetim
        self.kurucu = kurucu
        self.istekler = []
        servis = self

        class Isleyici(http.server.BaseHTTPRequestHandler):
            def log_message(self, *a):
                pass

            def do_POST(self):
                uz = int(self.headers.get("Content-Length") or 0)
                govde = self.rfile.read(uz)
                servis.istekler.append((self.path, dict(self.headers), json.loads(govde)))
                if self.path == "/api/surum":
                    veri, tur, ek = json.dumps(servis.denetim).encode(), "application/json", {}
                elif self.path == "/api/surum-indir":
                    veri, tur = servis.kurucu, "application/octet-stream"
                    ek = {"X-Content-SHA256": hashlib.sha256(veri).hexdigest()}
                else:
                    veri, tur, ek = b'{"ok": false, "mesaj": "yok"}', "application/json", {}
                self.send_response(200)
                self.send_header("Content-Type", tur)
                self.send_header("Content-Length", str(len(veri)))
                for a, d in ek.items():
                    self.send_header(a, d)
                self.end_headers()
                self.wfile.write(veri)

        self.sunucu = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Isleyici)
        self.adres = "http://127.0.0.1:%d" % self.sunucu.server_address[1]
        threading.Thread(target=self.sunucu.serve_forever, daemon=True).start()

    def kapat(self):
        self.sunucu.shutdown()
        self.sunucu.server_close()


def kapali_port():
    """A loopback port that nobody listens on (handed out by the system, then closed)."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class GuncellemeProgramda(unittest.TestCase):
    def setUp(self):
        self.kok = tempfile.mkdtemp(prefix="vorlek-gnc-")
        self.bin = os.path.join(self.kok, "bin")
        os.makedirs(self.bin)
        betik_yaz(os.path.join(self.bin, "chromium"), TARAYICI)
        self.surecler = []
        self.servisler = []

    def tearDown(self):
        surecleri_bitir(self.surecler)
        for s in self.servisler:
            s.kapat()
        shutil.rmtree(self.kok, ignore_errors=True)

    def servis(self, *a):
        s = SahteServis(*a)
        self.servisler.append(s)
        return s

    def baslat(self, ad, sunucu, *argumanlar, ekran=None, urun="orbeno", ek_ortam=None):
        """Starts orbeno with a data folder, runtime folder and records of its own; in the
        browser stand-in, or with `ekran` (an OzelEkran) in its own embedded window."""
        klasor = os.path.join(self.kok, ad)
        veri, kayit = os.path.join(klasor, "veri"), os.path.join(klasor, "kayit")
        os.makedirs(veri)
        os.makedirs(kayit)
        ortam = dict(os.environ)
        ortam.pop("DISPLAY", None)
        ortam.pop("VORLEK_TARAYICI", None)
        if ekran:
            ortam.update(ekran.ortam)
        else:
            ortam["VORLEK_TARAYICI"] = "1"
        ortam.update({
            "VORLEK_VERI": veri,
            "VORLEK_UYGULAMA": os.path.join(KAYNAK, "app"),
            "VORLEK_SUNUCU": sunucu,
            "VORLEK_TEST_KAYIT_TARAYICI": kayit,
            "VORLEK_TEST_KAYIT": os.path.join(klasor, "kurucu.txt"),
            "XDG_RUNTIME_DIR": klasor,
            "PATH": self.bin + os.pathsep + os.environ.get("PATH", ""),
        })
        ortam.update(ek_ortam or {})
        p = subprocess.Popen([os.path.join(DERLEME, urun), *argumanlar], env=ortam,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
        self.surecler.append(p)
        p.klasor, p.veri, p.kayit = klasor, veri, kayit
        p.kurucu_kaydi = os.path.join(klasor, "kurucu.txt")
        return p

    def acilan_adresler(self, p):
        adresler = []
        for ad in sorted(os.listdir(p.kayit)):
            with open(os.path.join(p.kayit, ad)) as f:
                adresler += re.findall(r"--app=(\S+)", f.read())
        return adresler

    def test_the_background_check_logs_a_found_version_about_20_seconds_after_start(self):
        servis = self.servis({"ok": True, "guncelleme": True, "surum": "3.3.0"})
        bas = time.monotonic()
        # Without PHP or configuration the local start opens its set-up screen, which the
        # check does not wait for.
        var = self.baslat("var", servis.adres + "/")
        yok = self.baslat("yok", "http://127.0.0.1:%d" % kapali_port())
        satir = bekle(lambda: re.search(r"güncelleme var: 3\.3\.0", gunluk(var.veri)), 40)
        gecen = time.monotonic() - bas
        self.assertTrue(satir, gunluk(var.veri))
        self.assertGreaterEqual(gecen, 19.5)
        self.assertLess(gecen, 35)
        self.assertTrue(self.acilan_adresler(var), "the set-up screen did not open")
        self.assertEqual([i[0] for i in servis.istekler], ["/api/surum"])
        self.assertEqual(servis.istekler[0][2]["surum"], "3.2.0")

        # The unreachable service: well after its check, nothing in the log, nothing shown.
        time.sleep(max(0, 24 - (time.monotonic() - bas)))
        self.assertNotIn("güncelleme", gunluk(yok.veri))
        self.assertIsNone(yok.poll())
        surecleri_bitir([yok])
        hata = yok.stderr.read().decode(errors="replace")
        self.assertNotIn("ulaşılamadı", hata)
        self.assertNotIn("güncelleme", hata.lower())
        self.assertNotIn("son_guncelleme_denetim", oku(os.path.join(yok.veri, "durum.json")))

    def test_the_service_screen_starts_the_verified_installer_and_the_launcher_ends(self):
        with open(KURUCU, "rb") as f:
            kurucu = f.read()
        servis = self.servis({"ok": True, "guncelleme": True, "surum": "3.3.0",
                              "sha256": "0" * 64}, kurucu)
        p = self.baslat("servis", servis.adres, "--servis")
        adresler = bekle(lambda: self.acilan_adresler(p), 30)
        self.assertTrue(adresler, "the service screen did not open")
        acildi = time.monotonic()
        ekran = adresler[0]
        self.assertRegex(ekran, r"^http://127\.0\.0\.1:\d+/servis$")
        taban = ekran[:-len("servis")]
        with urllib.request.urlopen(ekran, timeout=10) as y:
            jeton = re.search(r'const JETON = "([A-Za-z0-9_-]{24})";', y.read().decode()).group(1)

        def islem(ad):
            istek = urllib.request.Request(taban + ad, data=b"{}", method="POST",
                                           headers={"X-Jeton": jeton,
                                                    "Content-Type": "application/json"})
            with urllib.request.urlopen(istek, timeout=60) as y:
                return json.loads(y.read())

        denetim = islem("guncelle-denetle")
        self.assertEqual(denetim, {"ok": True, "guncelleme": {
            "var": True, "surum": "3.3.0", "sha256": "0" * 64}})
        # Within 8 s of its opening the browser's end counts as one that handed the page on,
        # after which the screen would go on serving: it ends all the same.
        self.assertEqual(islem("guncelle-uygula"),
                         {"ok": True, "mesaj": "Güncelleme kuruluyor; program yeniden açılacak."})
        self.assertTrue(bekle(lambda: os.path.exists(p.kurucu_kaydi), 20))
        with open(p.kurucu_kaydi) as f:
            self.assertEqual(f.read(), "/S\n/GUNCELLEME\n--\n")
        # The header's digest won over the check's wrong one.
        self.assertIn("güncelleme indirildi 3.3.0 " + hashlib.sha256(kurucu).hexdigest(),
                      gunluk(p.veri))
        dosya = os.path.join(p.veri, "guncelleme-3.3.0.run")
        self.assertEqual(stat.S_IMODE(os.stat(dosya).st_mode), 0o700)
        # The launcher ends by itself, its window closed by the quit request.
        self.assertEqual(p.wait(20), 0)
        self.assertLess(time.monotonic() - acildi, 30)
        yollar = [i[0] for i in servis.istekler]
        self.assertEqual(yollar, ["/api/surum", "/api/surum", "/api/surum-indir"])
        self.assertEqual(servis.istekler[2][2]["surum"], "3.3.0")

    def test_the_embedded_service_window_closes_after_the_installer_started(self):
        with open(KURUCU, "rb") as f:
            kurucu = f.read()
        servis = self.servis({"ok": True, "guncelleme": True, "surum": "3.3.0"}, kurucu)
        ekran = OzelEkran(oturum=True)
        self.addCleanup(ekran.kapat)
        p = self.baslat("pencere", servis.adres, "--servis", ekran=ekran)
        # The screen's listener is the only one of a service process.
        portlar = bekle(lambda: dinlenen_portlar(p.pid), 30)
        self.assertTrue(portlar, "the service screen did not listen")
        taban = "http://127.0.0.1:%d/" % portlar[0]
        with urllib.request.urlopen(taban + "servis", timeout=10) as y:
            jeton = re.search(r'const JETON = "([A-Za-z0-9_-]{24})";', y.read().decode()).group(1)
        self.assertTrue(bekle(lambda: "yerleşik pencere açıldı" in gunluk(p.veri), 30),
                        gunluk(p.veri))
        istek = urllib.request.Request(taban + "guncelle-uygula", data=b"{}", method="POST",
                                       headers={"X-Jeton": jeton,
                                                "Content-Type": "application/json"})
        with urllib.request.urlopen(istek, timeout=60) as y:
            self.assertEqual(json.loads(y.read())["ok"], True)
        self.assertTrue(bekle(lambda: oku(p.kurucu_kaydi) == "/S\n/GUNCELLEME\n--\n", 20),
                        oku(p.kurucu_kaydi))
        # Closed by the quit request right away, the window ends the launcher.
        self.assertEqual(p.wait(20), 0)


    def test_a_tray_product_told_and_asked_to_quit_by_two_updates_keeps_its_window(self):
        # The cloud product's page, on loopback.
        class Sayfa(http.server.BaseHTTPRequestHandler):
            def log_message(self, *a):
                pass

            def do_GET(self):
                veri = b"<!doctype html><title>Posta</title><p>Gelen kutusu</p>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(veri)))
                self.end_headers()
                self.wfile.write(veri)

        site = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Sayfa)
        threading.Thread(target=site.serve_forever, daemon=True).start()
        self.addCleanup(site.server_close)
        self.addCleanup(site.shutdown)
        ekran = OzelEkran(oturum=True)
        self.addCleanup(ekran.kapat)
        ortam = {"VORLEK_BULUT_ADRES": "http://127.0.0.1:%d/" % site.server_address[1]}
        veri = None
        for tur in (1, 2):
            with self.subTest(tur=tur):
                p = self.baslat("tepsi%d" % tur, "http://127.0.0.1:%d" % kapali_port(), "--kiosk",
                                ekran=ekran, urun="quenda", ek_ortam=dict(
                                    ortam, **({"VORLEK_VERI": veri} if veri else {})))
                veri = veri or p.veri
                # The log is the same folder's in both rounds: this round's lines are counted.
                self.assertTrue(bekle(lambda: gunluk(veri).count("yerleşik pencere açıldı") >= tur,
                                      60), gunluk(veri))
                # The notice of the installer is shown at once, with the seconds left.
                with open(os.path.join(veri, "guncelleme.istek"), "w") as f:
                    f.write("60\n")
                satir = "güncelleme bildirildi: Güncelleme için QUENDA 60 saniye içinde kapanacak"
                self.assertTrue(bekle(lambda: gunluk(veri).count(satir) >= tur, 20), gunluk(veri))
                self.assertIsNone(p.poll())
                # The exit request ends a tray product as its "Çıkış" does, not as a crash.
                with open(os.path.join(veri, "cikis.istek"), "w") as f:
                    f.write("1\n")
                self.assertEqual(p.wait(30), 0)
                self.assertEqual(oku(os.path.join(veri, "yeniden.arg")), "--kiosk\n")
                self.assertFalse(os.path.exists(os.path.join(veri, "yerlesik.calisiyor")))
        self.assertFalse(os.path.exists(os.path.join(veri, "yerlesik.kapali")))
        self.assertNotIn("düzgün kapanmadı", gunluk(veri))


if __name__ == "__main__":
    unittest.main()
