"""The X display and session bus of the screens' window tests, of their own so that windows
of other tests running at the same time cannot take the keyboard focus, and the X clients
(xdotool, import, xprop) that drive and look at them."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../ortak"))
from programlar import OzelEkran  # noqa: E402

X_ORTAM = {}


def x(*komut, **secenek):
    """Runs an X client on the tests' own display."""
    return subprocess.run(list(komut), env=dict(os.environ, **X_ORTAM), timeout=60, **secenek)


def pencereler(*ara):
    """The visible windows that xdotool's search finds."""
    c = x("xdotool", "search", "--onlyvisible", *ara, capture_output=True, text=True)
    return c.stdout.split()


def tuslar(pencere_no, *adimlar, ara=0.0):
    """Focuses the window, then types texts and presses keys: ("yaz", text) or ("tus", key...);
    with `ara`, each step is given that long to be drawn."""
    x("xdotool", "windowfocus", "--sync", pencere_no, check=True)
    time.sleep(ara)
    for ne, *deger in adimlar:
        if ne == "yaz":
            x("xdotool", "type", "--delay", "25", deger[0], check=True)
        else:
            x("xdotool", "key", *deger, check=True)
        time.sleep(ara)


class KendiEkrani(unittest.TestCase):
    """Test cases on the display and session bus of their own, one for the class."""

    @classmethod
    def setUpClass(cls):
        cls.ekran = OzelEkran(oturum=True)
        X_ORTAM.update(cls.ekran.ortam)

    @classmethod
    def tearDownClass(cls):
        cls.ekran.kapat()
