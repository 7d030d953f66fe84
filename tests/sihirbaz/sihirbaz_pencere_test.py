"""The set-up and service screens in the Linux edition's own window (WebKitGTK under Xvfb).

A user's keys go to the window through xdotool; what the tests look at is what a user meets:
the screen's listener, the files the set-up leaves, the product's window and the log.
Screenshots of every screen go to $VORLEK_TEST_CIKTI. The tests run on an X display and a
session bus of their own, so that windows of other tests running at the same time cannot take
the keyboard focus.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../ortak"))
from programlar import (CIKTI, DERLEME, KAYNAK, bekle, betik_yaz,  # noqa: E402
                        dinlenen_portlar, gunluk, surecleri_bitir)
from x_oturumu import X_ORTAM, KendiEkrani, tuslar, x  # noqa: E402




def ekran_goruntusu(ad):
    os.makedirs(CIKTI, exist_ok=True)
    x("import", "-window", "root", os.path.join(CIKTI, ad + ".png"), check=False)


def pencere(pid):
    """The first visible window of the process, or None."""
    c = x("xdotool", "search", "--onlyvisible", "--pid", str(pid), capture_output=True, text=True)
    satirlar = c.stdout.split()
    return satirlar[0] if satirlar else None



def sayfa(port, yol="/"):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}{yol}", timeout=10) as y:
        return y.read().decode("utf-8")


@unittest.skipUnless(all(shutil.which(p) for p in ("Xvfb", "dbus-daemon", "xdotool", "import")),
                     "needs Xvfb, dbus-daemon, xdotool and ImageMagick")
class SihirbazPenceresi(KendiEkrani):
    def setUp(self):
        self.kok = tempfile.mkdtemp(prefix="vorlek-sihirbaz-pencere-")
        self.veri = os.path.join(self.kok, "veri")
        os.makedirs(self.veri)
        self.ortam = dict(os.environ)
        self.ortam.pop("VORLEK_TARAYICI", None)
        self.ortam.update(X_ORTAM)
        self.ortam.update({
            "VORLEK_VERI": self.veri,
            "VORLEK_UYGULAMA": os.path.join(KAYNAK, "app"),
            "XDG_RUNTIME_DIR": self.kok,
        })
        self.surecler = []

    def tearDown(self):
        surecleri_bitir(self.surecler)
        shutil.rmtree(self.kok, ignore_errors=True)

    def baslat(self, *argumanlar):
        p = subprocess.Popen([os.path.join(DERLEME, "orbeno"), *argumanlar], env=self.ortam,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        self.surecler.append(p)
        return p

    def gunluk(self):
        return gunluk(self.veri)

    def ekran_bekle(self, p):
        """Waits for the screen's listener and its window; returns (port, window)."""
        portlar = bekle(lambda: dinlenen_portlar(p.pid), 60)
        self.assertTrue(portlar, "the screen's listener did not open")
        w = bekle(lambda: pencere(p.pid), 60)
        self.assertTrue(w, "the screen's window did not appear")
        # The page draws itself well within this; keys typed before it would be lost.
        time.sleep(3)
        return portlar[0], w

    def test_session_end_while_the_screen_is_open_ends_the_program(self):
        # Within the screen's first 8 seconds, as a logout that comes right after the start.
        p = self.baslat()
        self.ekran_bekle(p)
        p.send_signal(signal.SIGTERM)
        try:
            self.assertEqual(p.wait(15), 0)
        except subprocess.TimeoutExpired:
            self.fail("the program went on waiting after the session's end")
        self.assertIn("oturum sona eriyor, pencere kapatılıyor", self.gunluk())
        self.assertFalse(os.path.exists(os.path.join(self.veri, "yerlesik.calisiyor")))

    def test_closing_the_screen_at_once_ends_the_program(self):
        # A user who closes the set-up window right away: nothing may stay behind that would
        # keep the next start from showing a window.
        p = self.baslat()
        _, w = self.ekran_bekle(p)
        sahte = os.path.join(DERLEME, "tests", "pencere", "vorlek_masaustu_sahte")
        x(sahte, "kapat", w, check=True)
        try:
            self.assertEqual(p.wait(15), 0)
        except subprocess.TimeoutExpired:
            self.fail("the program went on serving a screen nobody can see")

    def test_first_start_sets_up_and_opens_the_product_then_the_service_panel(self):
        urun = self.baslat()
        port, w = self.ekran_bekle(urun)
        self.assertIn('const KIP = "kurulum";', sayfa(port))
        ekran_goruntusu("pencere-kurulum-firma")

        # The company form has the focus; the user fills it and presses Enter.
        tuslar(w, ("yaz", "Ornek Market"), ("tus", "Tab"), ("yaz", "Ayse Yilmaz"),
               ("tus", "Tab", "Tab"), ("yaz", "ayse@ornek.com.tr"), ("tus", "Tab"),
               ("yaz", "parola1234"), ("tus", "Return"))
        self.assertTrue(bekle(lambda: os.path.exists(os.path.join(self.veri, "config.php")), 60),
                        "the set-up did not write config.php")
        time.sleep(1.5)
        ekran_goruntusu("pencere-kurulum-hazir")

        # The ready screen's start button has the focus.
        tuslar(w, ("tus", "Return"))
        self.assertTrue(bekle(lambda: "uygulama açıldı http://127.0.0.1:" in self.gunluk(), 60),
                        self.gunluk())
        self.assertTrue(bekle(lambda: not dinlenen_portlar(urun.pid), 10),
                        "the screen's listener is still open")
        self.assertIsNone(urun.poll())
        self.assertTrue(bekle(lambda: pencere(urun.pid), 60), "no product window")
        time.sleep(3)
        ekran_goruntusu("pencere-urun")

        # The service panel opens beside the running product, in a process of its own.
        servis = self.baslat("--servis")
        sport, sw = self.ekran_bekle(servis)
        self.assertIn('const KIP = "servis";', sayfa(sport, "/servis"))
        self.assertIn("servis ekranı açıldı", self.gunluk())
        ekran_goruntusu("pencere-servis")
        # "Programı aç" has the focus: the product runs already, so the panel hands it a request
        # and ends.
        tuslar(sw, ("tus", "Return"))
        self.assertEqual(servis.wait(60), 0)
        self.assertIsNone(urun.poll())

    def test_session_end_while_php_starts_after_the_set_up_is_no_crash(self):
        # PHP of the data folder, which takes its time to start serving, as on a slow machine;
        # its command line answers at once, so the set-up itself is quick.
        os.makedirs(os.path.join(self.veri, "php"))
        betik_yaz(os.path.join(self.veri, "php", "php"),
                  "#!/bin/sh\ncase \" $* \" in *\" -S \"*) sleep 20;; esac\n"
                  f"exec {shutil.which('php')} \"$@\"\n")
        urun = self.baslat()
        _, w = self.ekran_bekle(urun)
        tuslar(w, ("yaz", "Ornek Market"), ("tus", "Tab"), ("yaz", "Ayse Yilmaz"),
               ("tus", "Tab", "Tab"), ("yaz", "ayse@ornek.com.tr"), ("tus", "Tab"),
               ("yaz", "parola1234"), ("tus", "Return"))
        self.assertTrue(bekle(lambda: os.path.exists(os.path.join(self.veri, "config.php")), 60),
                        "the set-up did not write config.php")
        time.sleep(1.5)
        tuslar(w, ("tus", "Return"))
        isaret = os.path.join(self.veri, "yerlesik.calisiyor")
        # The screen has gone and the product's window is being made while PHP starts.
        self.assertTrue(bekle(lambda: not dinlenen_portlar(urun.pid) and os.path.exists(isaret), 30),
                        self.gunluk())
        self.assertNotIn("uygulama açıldı", self.gunluk())
        urun.send_signal(signal.SIGTERM)
        try:
            urun.wait(15)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end on the session's end")
        self.assertFalse(os.path.exists(isaret), "the end of the session was left as a crash")


if __name__ == "__main__":
    unittest.main()
