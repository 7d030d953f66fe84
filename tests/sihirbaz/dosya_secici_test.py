"""GTK's file chooser of the service panel's "Gözat…", opened by the screen's real server: from the
Linux edition's own window (WebKitGTK under Xvfb), whose GTK loop runs it, and beside a browser
window (the fallback), where no GTK loop runs and the chooser brings its own.

xdotool drives the chooser as a user would: Ctrl+L, the path, Enter; Escape to cancel. The page
side, and the chooser of a screen served without a window, are in tests/sayfa.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../ortak"))
from programlar import (CIKTI, DERLEME, KAYNAK, bekle, betik_yaz,  # noqa: E402
                        dinlenen_portlar, surecleri_bitir)
from x_oturumu import X_ORTAM, KendiEkrani, pencereler, tuslar, x  # noqa: E402

BASLIK = "Aktarılacak eski veritabanını seçin"
# A browser stand-in: records its process id and stays open like a window until it is ended.
TARAYICI = """#!/bin/sh
echo $$ > "$VORLEK_TEST_KAYIT/tarayici.pid"
trap 'exit 0' TERM
sleep 120 &
wait $!
"""





class Istek(threading.Thread):
    """One operation request of the page, posted on a thread of its own; yanit holds the reply
    object or the exception once it is done."""

    def __init__(self, port, jeton, ad, argumanlar=None):
        super().__init__(daemon=True)
        self.port, self.jeton, self.ad, self.argumanlar = port, jeton, ad, argumanlar or {}
        self.yanit = None
        self.start()

    def run(self):
        istek = urllib.request.Request(
            f"http://127.0.0.1:{self.port}/{self.ad}", method="POST",
            data=json.dumps(self.argumanlar).encode(),
            headers={"Content-Type": "application/json", "X-Jeton": self.jeton})
        try:
            with urllib.request.urlopen(istek, timeout=120) as y:
                self.yanit = json.loads(y.read().decode("utf-8"))
        except Exception as e:  # noqa: BLE001 - the test looks at what came back
            self.yanit = e

    def bitir(self, sure=30):
        self.join(sure)
        return None if self.is_alive() else self.yanit


@unittest.skipUnless(all(shutil.which(p) for p in ("Xvfb", "dbus-daemon", "xdotool", "xprop", "import")),
                     "needs Xvfb, dbus-daemon, xdotool, xprop and ImageMagick")
class TarayicidakiSecici(KendiEkrani):
    def setUp(self):
        self.kok = tempfile.mkdtemp(prefix="vorlek-dosya-secici-t-")
        self.veri = os.path.join(self.kok, "veri")
        self.kayit = os.path.join(self.kok, "kayit")
        bin_ = os.path.join(self.kok, "bin")
        for k in (self.veri, self.kayit, bin_):
            os.makedirs(k)
        betik_yaz(os.path.join(bin_, "chromium"), TARAYICI)
        self.dosya = os.path.join(self.kok, "eski.sqlite")
        with open(self.dosya, "wb") as f:
            f.write(b"SQLite format 3\0" + b"x" * 100)
        ortam = dict(os.environ)
        ortam.update(X_ORTAM)
        ortam.update({"VORLEK_VERI": self.veri, "VORLEK_UYGULAMA": os.path.join(KAYNAK, "app"),
                      "VORLEK_TARAYICI": "1", "VORLEK_TEST_KAYIT": self.kayit,
                      "XDG_RUNTIME_DIR": self.kok, "HOME": self.kok,
                      "PATH": bin_ + os.pathsep + os.environ.get("PATH", "")})
        self.acilis = time.monotonic()
        self.surec = subprocess.Popen([os.path.join(DERLEME, "orbeno"), "--servis"], env=ortam,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        portlar = bekle(lambda: dinlenen_portlar(self.surec.pid), 60)
        self.assertTrue(portlar, "the screen's listener did not open")
        self.port = portlar[0]
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/servis", timeout=10) as y:
            self.jeton = re.search(r'const JETON = "([^"]+)"', y.read().decode("utf-8")).group(1)
        pid = os.path.join(self.kayit, "tarayici.pid")
        self.assertTrue(bekle(lambda: os.path.exists(pid), 30), "the browser was not started")
        time.sleep(0.2)
        with open(pid) as f:
            self.tarayici = int(f.read())

    def tearDown(self):
        try:
            os.kill(self.tarayici, 15)
        except OSError:
            pass
        surecleri_bitir([self.surec])
        shutil.rmtree(self.kok, ignore_errors=True)

    def test_beside_the_browser_the_chooser_answers_and_goes_with_the_window(self):
        istek = Istek(self.port, self.jeton, "dosya-sec", {"yol": self.dosya})
        w = bekle(lambda: (pencereler("--name", BASLIK) or [None])[0], 20)
        self.assertTrue(w, "the file chooser did not appear")
        tuslar(w, ("tus", "ctrl+l"), ("yaz", "eski.sqlite"), ("tus", "Return"), ara=0.4)
        self.assertEqual(istek.bitir(), {"ok": True, "secildi": True, "yol": self.dosya})

        # The user closes the browser window while a chooser is open: the chooser goes with the
        # screen, its request ends with nothing chosen, and the program ends.
        istek = Istek(self.port, self.jeton, "dosya-sec")
        self.assertTrue(bekle(lambda: pencereler("--name", BASLIK), 20), "no second chooser")
        # A window that came back within 8 seconds would be one handed on to another browser.
        time.sleep(max(0.0, 9 - (time.monotonic() - self.acilis)))
        os.kill(self.tarayici, 15)
        self.assertEqual(self.surec.wait(30), 0)
        yanit = istek.bitir(10)
        self.assertIsNotNone(yanit, "the chooser's request still waits")
        if isinstance(yanit, dict):
            self.assertEqual(yanit, {"ok": True, "secildi": False})
        self.assertTrue(bekle(lambda: not pencereler("--name", BASLIK), 10))


@unittest.skipUnless(all(shutil.which(p) for p in ("Xvfb", "dbus-daemon", "xdotool", "xprop", "import")),
                     "needs Xvfb, dbus-daemon, xdotool, xprop and ImageMagick")
class PenceredekiSecici(KendiEkrani):
    def setUp(self):
        self.kok = tempfile.mkdtemp(prefix="vorlek-dosya-secici-")
        self.veri = os.path.join(self.kok, "veri")
        os.makedirs(self.veri)
        self.eski = os.path.join(self.kok, "eski kurulum")
        os.makedirs(self.eski)
        self.dosya = os.path.join(self.eski, "tulvik.sqlite")
        with open(self.dosya, "wb") as f:
            f.write(b"SQLite format 3\0" + b"x" * 100)
        ortam = dict(os.environ)
        ortam.pop("VORLEK_TARAYICI", None)
        ortam.update(X_ORTAM)
        ortam.update({"VORLEK_VERI": self.veri, "VORLEK_UYGULAMA": os.path.join(KAYNAK, "app"),
                      "XDG_RUNTIME_DIR": self.kok, "HOME": self.kok})
        self.surec = subprocess.Popen([os.path.join(DERLEME, "orbeno"), "--servis"], env=ortam,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        portlar = bekle(lambda: dinlenen_portlar(self.surec.pid), 60)
        self.assertTrue(portlar, "the screen's listener did not open")
        self.port = portlar[0]
        self.pencere = bekle(lambda: (pencereler("--pid", str(self.surec.pid)) or [None])[0], 60)
        self.assertTrue(self.pencere, "the screen's window did not appear")
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/servis", timeout=10) as y:
            self.jeton = re.search(r'const JETON = "([^"]+)"', y.read().decode("utf-8")).group(1)
        time.sleep(2)

    def tearDown(self):
        surecleri_bitir([self.surec])
        shutil.rmtree(self.kok, ignore_errors=True)

    def secici_bekle(self):
        w = bekle(lambda: (pencereler("--name", BASLIK) or [None])[0], 20)
        self.assertTrue(w, "the file chooser did not appear")
        return w

    def test_the_chooser_belongs_to_the_window_and_answers_the_path_or_nothing(self):
        durumlar = [
            # (what the field holds, the keys, the reply)
            (self.dosya, [("tus", "ctrl+l"), ("yaz", "tulvik.sqlite"), ("tus", "Return")],
             {"ok": True, "secildi": True, "yol": self.dosya}),
            ("", [("tus", "ctrl+l"), ("yaz", self.dosya), ("tus", "Return")],
             {"ok": True, "secildi": True, "yol": self.dosya}),
            (self.dosya, [("tus", "Escape")], {"ok": True, "secildi": False}),
        ]
        for alan, adimlar, beklenen in durumlar:
            with self.subTest(alan=alan, adimlar=adimlar):
                istek = Istek(self.port, self.jeton, "dosya-sec", {"yol": alan})
                w = self.secici_bekle()
                # Owned by the screen's window, so it stays in front of it.
                sahip = x("xprop", "-id", w, "WM_TRANSIENT_FOR", capture_output=True,
                          text=True).stdout
                self.assertEqual(int(sahip.split("#")[-1].strip(), 16), int(self.pencere), sahip)
                if beklenen.get("secildi") and not alan:
                    ekran_goruntusu("pencere-servis-gtk-secici")
                tuslar(w, *adimlar, ara=0.4)
                self.assertEqual(istek.bitir(), beklenen)
                self.assertTrue(bekle(lambda: not pencereler("--name", BASLIK), 10))

    def test_a_second_request_while_one_is_open_is_refused_and_the_first_still_answers(self):
        ilk = Istek(self.port, self.jeton, "dosya-sec")
        w = self.secici_bekle()
        ikinci = Istek(self.port, self.jeton, "dosya-sec").bitir(15)
        self.assertEqual(ikinci, {"ok": False, "mesaj": "Dosya seçme penceresi zaten açık; önce "
                                  "onu kapatın ya da orada bir dosya seçin."})
        self.assertEqual(pencereler("--name", BASLIK), [w])
        tuslar(w, ("tus", "Escape"), ara=0.4)
        self.assertEqual(ilk.bitir(), {"ok": True, "secildi": False})
        # Closed, the next one opens again.
        ucuncu = Istek(self.port, self.jeton, "dosya-sec")
        tuslar(self.secici_bekle(), ("tus", "Escape"), ara=0.4)
        self.assertEqual(ucuncu.bitir(), {"ok": True, "secildi": False})

    def test_the_session_ending_with_the_chooser_open_ends_the_program(self):
        istek = Istek(self.port, self.jeton, "dosya-sec")
        self.secici_bekle()
        self.surec.terminate()
        self.assertEqual(self.surec.wait(30), 0)
        # The request is over too, with nothing chosen or with its connection gone.
        yanit = istek.bitir(10)
        self.assertIsNotNone(yanit, "the chooser's request still waits")
        if isinstance(yanit, dict):
            self.assertEqual(yanit, {"ok": True, "secildi": False})
        self.assertFalse(pencereler("--name", BASLIK))


def ekran_goruntusu(ad):
    os.makedirs(CIKTI, exist_ok=True)
    x("import", "-window", "root", os.path.join(CIKTI, ad + ".png"), check=False)


if __name__ == "__main__":
    unittest.main()
