"""Whole-program runs of the launcher's Linux edition.

The browser window of the fallback is a recording stand-in on PATH, so the runs need no
display: the local run serves the sample application with Debian's php-cli and the tests
look at what a user would meet (the page, the log, the files, the processes).
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../ortak"))
from programlar import DERLEME, KAYNAK, alt_surecler, bekle, betik_yaz, gunluk, komut_satiri, port_acik  # noqa: E402

TARAYICI = """#!/bin/sh
# Stands in for the browser: records its arguments, then stays open like a window.
printf '%s\\n' "$@" > "$VORLEK_TEST_KAYIT/tarayici.$$"
trap 'exit 0' TERM
sleep 120 &
wait $!
"""


class Kurulum:
    """A fresh data folder, a browser stand-in and the environment of one launcher."""

    def __init__(self, kurulu=True):
        self.kok = tempfile.mkdtemp(prefix="vorlek-calisma-")
        self.veri = os.path.join(self.kok, "veri")
        self.kayit = os.path.join(self.kok, "kayit")
        self.bin = os.path.join(self.kok, "bin")
        for k in (self.veri, self.kayit, self.bin):
            os.makedirs(k)
        betik_yaz(os.path.join(self.bin, "chromium"), TARAYICI)
        self.ortam = dict(os.environ)
        self.ortam.pop("DISPLAY", None)
        self.ortam.pop("VORLEK_BULUT_ADRES", None)
        self.ortam.update({
            "VORLEK_VERI": self.veri,
            "VORLEK_TARAYICI": "1",
            "VORLEK_TEST_KAYIT": self.kayit,
            "XDG_RUNTIME_DIR": self.kok,
            "PATH": self.bin + os.pathsep + os.environ.get("PATH", ""),
        })
        if kurulu:
            self.kur()
        self.surecler = []

    def kur(self):
        istek = {"kip": "masaustu", "urun": "orbeno", "firma": "Deneme Market", "ad": "Ayşe Yılmaz",
                 "eposta": "ayse@ornek.com.tr", "parola": "Gizli-Parola-1", "telefon": "05551112233"}
        ortam = dict(self.ortam, TULVIK_CONFIG=os.path.join(self.veri, "config.php"),
                     TULVIK_DEPO=os.path.join(self.veri, "depo"), TULVIK_URUN="orbeno")
        os.makedirs(os.path.join(self.veri, "depo"), exist_ok=True)
        cikti = subprocess.run(["php", os.path.join(KAYNAK, "app", "cli", "masaustu.php"), "kur"],
                               input=json.dumps(istek), capture_output=True, text=True,
                               env=ortam, cwd=os.path.join(KAYNAK, "app"), timeout=60)
        yanit = json.loads(cikti.stdout.strip().splitlines()[-1])
        assert yanit["ok"], yanit

    def baslat(self, urun="orbeno", *argumanlar, ortam=None):
        e = dict(self.ortam)
        if ortam:
            e.update(ortam)
        p = subprocess.Popen([os.path.join(DERLEME, urun), *argumanlar], env=e,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        self.surecler.append(p)
        return p

    def gunluk(self):
        return gunluk(self.veri)

    def tarayici_kayitlari(self):
        sonuc = {}
        for ad in os.listdir(self.kayit):
            if ad.startswith("tarayici."):
                with open(os.path.join(self.kayit, ad)) as f:
                    sonuc[int(ad.split(".")[1])] = f.read().splitlines()
        return sonuc

    def tarayicilari_kapat(self):
        for pid in self.tarayici_kayitlari():
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass

    def temizle(self):
        self.tarayicilari_kapat()
        for p in self.surecler:
            if p.poll() is None:
                p.kill()
            p.wait(timeout=30)
            p.stdout.close()
            p.stderr.close()
        shutil.rmtree(self.kok, ignore_errors=True)


class YerelCalisma(unittest.TestCase):
    def setUp(self):
        self.k = Kurulum()
        self.addCleanup(self.k.temizle)

    def adres_bekle(self):
        m = bekle(lambda: re.search(r"uygulama açıldı (http://127\.0\.0\.1:(\d+)/)", self.k.gunluk()))
        self.assertIsNotNone(m, self.k.gunluk())
        return m.group(1), int(m.group(2))

    def php_surecleri(self, pid):
        return [c for c in alt_surecler(pid) if any(b"tulvik-router.php" in x for x in komut_satiri(c))]

    def test_serves_restarts_and_ends_with_the_window(self):
        p = self.k.baslat()
        adres, port = self.adres_bekle()
        with urllib.request.urlopen(adres, timeout=10) as y:
            self.assertEqual(y.status, 200)
            self.assertIn("Deneme Market", y.read().decode("utf-8"))
        self.assertRegex(self.k.gunluk(), r"ORBENO 3\.2\.0 başlatıldı \(.+ x64\)")
        # The browser window got the server's address in application mode.
        kayit = bekle(self.k.tarayici_kayitlari)
        argumanlar = next(iter(kayit.values()))
        self.assertEqual(argumanlar[0], "--app=" + adres)
        self.assertIn("--class=ORBENO", argumanlar)

        # A PHP server that dies comes back on the same port.
        php = bekle(lambda: self.php_surecleri(p.pid))
        self.assertEqual(len(php), 1)
        os.kill(php[0], signal.SIGKILL)
        self.assertTrue(bekle(lambda: "yerel sunucu yeniden başlatılıyor" in self.k.gunluk()))
        yeni = bekle(lambda: [c for c in self.php_surecleri(p.pid) if c != php[0]])
        self.assertTrue(yeni)
        self.assertTrue(bekle(lambda: port_acik(port)))
        with urllib.request.urlopen(adres, timeout=10) as y:
            self.assertEqual(y.status, 200)

        # Closing the window ends the run and stops the server.
        self.k.tarayicilari_kapat()
        self.assertEqual(p.wait(timeout=30), 0)
        self.assertIn("pencere kapatıldı", self.k.gunluk())
        self.assertTrue(bekle(lambda: not port_acik(port)))

    def test_service_panel_beside_the_running_till_leaves_its_markers_and_data_alone(self):
        p = self.k.baslat()
        self.adres_bekle()
        # The till's window is open: its running marker is on disk.
        isaret = os.path.join(self.k.veri, "yerlesik.calisiyor")
        with open(isaret, "w") as f:
            f.write("2026-12-31T10:00:00+03:00")
        servis = self.k.baslat("orbeno", "--servis")
        ekran = bekle(lambda: next((a[0][6:] for a in self.k.tarayici_kayitlari().values()
                                    if a and a[0].startswith("--app=") and "/servis" in a[0]), None))
        self.assertTrue(ekran, self.k.tarayici_kayitlari())
        with urllib.request.urlopen(ekran, timeout=10) as y:
            jeton = re.search(r'const JETON = "([A-Za-z0-9_-]{24})";', y.read().decode()).group(1)
        istek = urllib.request.Request(
            ekran.rsplit("/", 1)[0] + "/veri-aktar", method="POST",
            data=json.dumps({"yol": os.path.join(self.k.veri, "depo", "tulvik.sqlite")}).encode(),
            headers={"X-Jeton": jeton, "Content-Type": "application/json"})
        with urllib.request.urlopen(istek, timeout=30) as y:
            yanit = json.loads(y.read())
        # The till's server holds the database: replacing it under the till would lose sales.
        self.assertEqual(yanit, {"ok": False, "mesaj": "Program açıkken eski veri aktarılamaz. "
                                 "Programı kapatıp servis panelini yeniden açın."})
        # The panel's window is no run of the till's window: nothing counted, nothing removed.
        self.assertNotIn("düzgün kapanmadı", self.k.gunluk())
        self.assertTrue(os.path.exists(isaret))
        self.assertFalse(os.path.exists(os.path.join(self.k.veri, "yerlesik.cokme")))
        servis.kill()
        servis.wait(timeout=30)
        self.assertIsNone(p.poll())

    def test_second_start_leaves_a_request_that_the_first_takes(self):
        p = self.k.baslat()
        self.adres_bekle()
        ikinci = self.k.baslat()
        self.assertEqual(ikinci.wait(timeout=30), 0)
        istek = os.path.join(self.k.veri, "one.istek")
        # Written by the second start, deleted by the first within about 0.7 s.
        self.assertTrue(bekle(lambda: not os.path.exists(istek), sure=10))
        self.assertIsNone(p.poll())

    def test_a_folder_in_the_lock_files_place_still_keeps_one_launcher(self):
        kilit = os.path.join(self.k.kok, "Vorlek-orbeno.lock")
        os.makedirs(os.path.join(kilit, "icinde"))
        p = self.k.baslat()
        self.adres_bekle()
        ikinci = self.k.baslat()
        self.assertEqual(ikinci.wait(timeout=30), 0)
        self.assertTrue(bekle(lambda: not os.path.exists(os.path.join(self.k.veri, "one.istek")), sure=10))
        self.assertIsNone(p.poll())
        self.assertEqual(len(self.php_surecleri(p.pid)), 1)
        self.assertNotIn("düzgün kapanmadı", self.k.gunluk())
        # What the folder holds is left alone.
        self.assertTrue(os.path.isdir(os.path.join(kilit, "icinde")))

    def iki_baslangic(self, ortam):
        """Two starts with `ortam`: the first runs, the second hands it a request and ends."""
        p = self.k.baslat(ortam=ortam)
        self.adres_bekle()
        ikinci = self.k.baslat(ortam=ortam)
        self.assertEqual(ikinci.wait(timeout=30), 0)
        self.assertTrue(bekle(lambda: not os.path.exists(os.path.join(self.k.veri, "one.istek")), sure=10))
        self.assertIsNone(p.poll())
        self.assertEqual(len(self.php_surecleri(p.pid)), 1)
        self.assertNotIn("düzgün kapanmadı", self.k.gunluk())
        return p

    def test_a_runtime_folder_that_is_not_there_puts_the_lock_in_the_data_folder(self):
        # As after "su kasiyer" without "-": XDG_RUNTIME_DIR names a folder the user cannot
        # write (root writes everywhere, so here one that is not there).
        self.iki_baslangic({"XDG_RUNTIME_DIR": os.path.join(self.k.kok, "yok", "klasor")})
        g = self.k.gunluk()
        self.assertIn("tek örnek kilidi yapılamadı: " + os.path.join(self.k.kok, "yok", "klasor",
                                                                      "Vorlek-orbeno.lock"), g)
        self.assertIn("tek örnek kilidi veri klasöründe yapıldı", g)
        self.assertTrue(os.path.exists(os.path.join(self.k.veri, "Vorlek-orbeno.lock")))

    def test_a_link_as_the_lock_file_is_named_and_the_data_folder_takes_the_lock(self):
        kilit = os.path.join(self.k.kok, "Vorlek-orbeno.lock")
        baska = os.path.join(self.k.kok, "baska")
        with open(baska, "w") as f:
            f.write("x")
        os.symlink(baska, kilit)
        self.iki_baslangic(None)
        self.assertIn(kilit + " kilit dosyası değil, bir sembolik bağlantı", self.k.gunluk())
        with open(baska) as f:
            self.assertEqual(f.read(), "x")

    def test_a_lock_that_can_be_made_nowhere_stops_the_start(self):
        veri_kilidi = os.path.join(self.k.veri, "Vorlek-orbeno.lock")
        os.symlink(os.path.join(self.k.kok, "baska"), veri_kilidi)
        p = self.k.baslat(ortam={"XDG_RUNTIME_DIR": os.path.join(self.k.kok, "yok")})
        self.assertEqual(p.wait(timeout=60), 1)
        hata = p.stderr.read().decode()
        self.assertIn("Program başlatılamadı: Tek örnek kilidi yapılamadı: ", hata)
        self.assertIn(veri_kilidi + " kilit dosyası değil, bir sembolik bağlantı", hata)
        self.assertNotIn("uygulama açıldı", self.k.gunluk())

    def test_a_crash_counter_that_cannot_be_written_is_named_in_the_log(self):
        # A running marker left behind, and a pipe planted where its count is kept.
        with open(os.path.join(self.k.veri, "yerlesik.calisiyor"), "w") as f:
            f.write("2026-12-31T10:00:00+03:00")
        os.mkfifo(os.path.join(self.k.veri, "yerlesik.cokme"))
        self.k.baslat()
        self.adres_bekle()
        self.assertRegex(self.k.gunluk(), r"çökme sayacı yazılamadı \(yerlesik\.cokme\): \S")

    def test_a_folder_in_the_requests_place_does_not_keep_requests_out(self):
        # Planted (or left by a copy of the data folder): an empty one goes at the start, so
        # that a second start's request still reaches the running launcher.
        istek = os.path.join(self.k.veri, "one.istek")
        os.makedirs(istek)
        p = self.k.baslat()
        self.adres_bekle()
        self.assertTrue(bekle(lambda: not os.path.exists(istek), sure=10))
        self.assertIn("one.istek bir klasör, istek değil: silindi", self.k.gunluk())
        ikinci = self.k.baslat()
        self.assertEqual(ikinci.wait(timeout=30), 0)
        self.assertNotIn("istek dosyası yazılamadı", self.k.gunluk())
        self.assertTrue(bekle(lambda: not os.path.exists(istek), sure=10))
        self.assertIsNone(p.poll())

    def test_php_dies_with_a_killed_launcher(self):
        p = self.k.baslat()
        _, port = self.adres_bekle()
        php = bekle(lambda: self.php_surecleri(p.pid))
        self.assertTrue(php)
        p.kill()
        p.wait(timeout=30)
        self.assertTrue(bekle(lambda: not os.path.exists(f"/proc/{php[0]}/cmdline")
                              or not komut_satiri(php[0])))
        self.assertTrue(bekle(lambda: not port_acik(port)))
        # The next start finds its port again.
        self.k.tarayicilari_kapat()
        self.k.baslat()
        _, port2 = self.adres_bekle()
        self.assertEqual(port2, port)


class BulutCalisma(unittest.TestCase):
    def setUp(self):
        self.k = Kurulum(kurulu=False)
        self.addCleanup(self.k.temizle)

    def test_cloud_start_address_and_override(self):
        p = self.k.baslat("brenza", "--kiosk", ortam={"VORLEK_BULUT_ADRES": "http://127.0.0.1:9/kasa"})
        kayit = bekle(self.k.tarayici_kayitlari)
        self.assertTrue(kayit)
        argumanlar = next(iter(kayit.values()))
        self.assertEqual(argumanlar[0], "--app=http://127.0.0.1:9/kasa")
        self.assertIn("--kiosk", argumanlar)
        self.assertIn("--start-fullscreen", argumanlar)
        self.k.tarayicilari_kapat()
        self.assertEqual(p.wait(timeout=30), 0)

    def test_mail_product_composes_to_the_mailto_argument(self):
        p = self.k.baslat("quenda", "mailto:ali veli@ornek.com.tr",
                          ortam={"VORLEK_BULUT_ADRES": "http://127.0.0.1:9/"})
        kayit = bekle(self.k.tarayici_kayitlari)
        self.assertTrue(kayit)
        argumanlar = next(iter(kayit.values()))
        self.assertEqual(argumanlar[0],
                         "--app=http://127.0.0.1:9/posta?yaz=mailto%3Aali+veli%40ornek.com.tr")
        # A second start hands its mailto over; without a page bridge the request is dropped.
        ikinci = self.k.baslat("quenda", "mailto:b@ornek.com.tr")
        self.assertEqual(ikinci.wait(timeout=30), 0)
        istek = os.path.join(self.k.veri, "mailto.istek")
        self.assertTrue(bekle(lambda: not os.path.exists(istek), sure=10))
        self.assertIsNone(p.poll())


if __name__ == "__main__":
    unittest.main()
