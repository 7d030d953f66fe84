"""The set-up screen of the whole Linux edition when its window is a browser that hands the
page on and returns at once, or that the user closes later: the screen keeps serving in the
first case and gives up in the second.

The browser is a recording stand-in on PATH, so no display is needed; the page's operations
are sent as the page sends them, with the token taken from the served page.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../ortak"))
from programlar import DERLEME, KAYNAK, bekle, betik_yaz, gunluk, surecleri_bitir  # noqa: E402

# Records its arguments; the set-up screen's window ends after $VORLEK_TEST_BEKLE seconds, the
# product's stays open like a window until it is closed.
TARAYICI = """#!/bin/sh
printf '%s\\n' "$@" > "$VORLEK_TEST_KAYIT/tarayici.$$"
case "$*" in
  *pencere-sihirbaz*) sleep "$VORLEK_TEST_BEKLE"; exit 0 ;;
esac
trap 'exit 0' TERM
sleep 120 &
wait $!
"""


class SihirbazTarayicida(unittest.TestCase):
    def setUp(self):
        self.kok = tempfile.mkdtemp(prefix="vorlek-szt-")
        self.veri = os.path.join(self.kok, "veri")
        self.kayit = os.path.join(self.kok, "kayit")
        bin_ = os.path.join(self.kok, "bin")
        for k in (self.veri, self.kayit, bin_):
            os.makedirs(k)
        betik_yaz(os.path.join(bin_, "chromium"), TARAYICI)
        self.ortam = dict(os.environ)
        self.ortam.pop("DISPLAY", None)
        self.ortam.update({
            "VORLEK_VERI": self.veri,
            "VORLEK_UYGULAMA": os.path.join(KAYNAK, "app"),
            "VORLEK_TARAYICI": "1",
            "VORLEK_TEST_KAYIT": self.kayit,
            "XDG_RUNTIME_DIR": self.kok,
            "PATH": bin_ + os.pathsep + os.environ.get("PATH", ""),
        })
        self.surecler = []

    def tearDown(self):
        surecleri_bitir(self.surecler)
        shutil.rmtree(self.kok, ignore_errors=True)

    def baslat(self, bekleme):
        e = dict(self.ortam, VORLEK_TEST_BEKLE=str(bekleme))
        p = subprocess.Popen([os.path.join(DERLEME, "orbeno")], env=e, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.surecler.append(p)
        return p

    def acilan_adresler(self):
        adresler = []
        for ad in sorted(os.listdir(self.kayit), key=lambda a: os.path.getmtime(os.path.join(self.kayit, a))):
            with open(os.path.join(self.kayit, ad)) as f:
                metin = f.read()
            adresler += re.findall(r"--app=(\S+)", metin)
        return adresler

    def gunluk(self):
        return gunluk(self.veri)

    def test_a_window_that_returns_at_once_leaves_the_screen_serving_until_start(self):
        p = self.baslat(0)
        adresler = bekle(self.acilan_adresler)
        self.assertTrue(adresler, "the screen was not opened")
        ekran = adresler[0]
        self.assertRegex(ekran, r"^http://127\.0\.0\.1:\d+/$")
        # Well past the moment the window came back, the screen still answers.
        time.sleep(1)
        with urllib.request.urlopen(ekran, timeout=10) as y:
            jeton = re.search(r'const JETON = "([A-Za-z0-9_-]{24})";', y.read().decode()).group(1)

        def islem(ad, arg):
            istek = urllib.request.Request(ekran + ad, data=json.dumps(arg).encode(), method="POST",
                                           headers={"X-Jeton": jeton,
                                                    "Content-Type": "application/json"})
            with urllib.request.urlopen(istek, timeout=120) as y:
                return json.loads(y.read())

        self.assertEqual(islem("baslat", {})["mesaj"], "Kurulum tamamlanmadı.")
        kur = islem("firma-kur", {"firma": "Deneme Market", "ad": "Ayşe Yılmaz",
                                  "eposta": "ayse@ornek.com.tr", "parola": "parola1234"})
        self.assertTrue(kur["ok"], kur)
        self.assertEqual(islem("baslat", {}), {"ok": True})
        # The start goes on to the product: its server and its window.
        self.assertTrue(bekle(lambda: "uygulama açıldı http://127.0.0.1:" in self.gunluk(), 60),
                        self.gunluk())
        urun = bekle(lambda: self.acilan_adresler()[1:], 30)
        self.assertTrue(urun, self.acilan_adresler())
        self.assertNotEqual(urun[0], ekran)
        self.assertIsNone(p.poll())

    def test_closing_the_window_after_eight_seconds_ends_without_a_start(self):
        p = self.baslat(9)
        self.assertTrue(bekle(self.acilan_adresler), "the screen was not opened")
        self.assertEqual(p.wait(60), 0)
        self.assertNotIn("uygulama açıldı", self.gunluk())
        self.assertEqual(len(self.acilan_adresler()), 1)


if __name__ == "__main__":
    unittest.main()
