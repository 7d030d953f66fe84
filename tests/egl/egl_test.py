"""The EGL vendor library under the real libglvnd and Mesa (software rendering here).
Each case runs the probe (egl_yokla.c) in a process of its own with the vendor list that the
launcher gives WebKit's processes, and a home folder whose cache the case prepares.
"""
import glob
import json
import os
import shutil
import subprocess
import tempfile
import unittest

YOKLA = os.environ.get("VORLEK_EGL_YOKLA", "")
BIZIM = os.environ.get("VORLEK_EGL_JSON", "")
YESIL = "0,255,0,255"


def mesa_dosyalari():
    """The machine's vendor files that name Mesa's library, in libglvnd's order."""
    sonuc = []
    for k in ("/etc/glvnd/egl_vendor.d", "/usr/share/glvnd/egl_vendor.d"):
        for yol in sorted(glob.glob(os.path.join(k, "*.json"))):
            try:
                with open(yol) as f:
                    if json.load(f)["ICD"]["library_path"].endswith("libEGL_mesa.so.0"):
                        sonuc.append(yol)
            except (OSError, ValueError, KeyError, TypeError):
                pass
    return sonuc


@unittest.skipUnless(os.path.exists(YOKLA) and os.path.exists(BIZIM) and mesa_dosyalari(),
                     "needs the Linux build and Mesa's EGL vendor")
class EglSatici(unittest.TestCase):
    def setUp(self):
        self.gecici = tempfile.mkdtemp(prefix="vorlek-egl-")
        self.ev = os.path.join(self.gecici, "ev")
        os.makedirs(self.ev)
        self.onbellek = os.path.join(self.ev, ".cache", "vorlek", "egl-surucu")

    def tearDown(self):
        shutil.rmtree(self.gecici, ignore_errors=True)

    def yokla(self, *argumanlar, saticilar=None, ortam=None, ev=None):
        """Runs the probe; returns its lines as a dict, with its standard error as "hata"."""
        temiz = ("MESA_", "LIBGL_", "GALLIUM_", "EGL_", "__EGL_", "XDG_", "LP_")
        e = {k: v for k, v in os.environ.items() if not k.startswith(temiz)}
        e.update(HOME=ev or self.ev,
                 __EGL_VENDOR_LIBRARY_FILENAMES=":".join(saticilar or [BIZIM, *mesa_dosyalari()]))
        e.update(ortam or {})
        c = subprocess.run([YOKLA, *argumanlar], env=e, capture_output=True, text=True, timeout=60)
        sonuc = dict(s.split("=", 1) for s in c.stdout.splitlines() if "=" in s)
        sonuc["hata"] = c.stderr
        return sonuc

    def mesanin(self):
        """What Mesa's own vendor alone says and draws."""
        return self.yokla(saticilar=mesa_dosyalari(), ev=os.path.join(self.gecici, "bos"))

    def onbellek_metni(self):
        with open(self.onbellek) as f:
            return f.read()

    def test_the_first_start_loads_the_driver_and_later_ones_only_when_drawing(self):
        mesa = self.mesanin()
        self.assertEqual((mesa["baslat"][:4], mesa["surucu_basta"], mesa["piksel"]), ("1 1.", "1", YESIL), mesa)

        # Nothing known yet: the display is initialized at once, as Mesa's vendor alone does.
        ilk = self.yokla()
        self.assertEqual((ilk["baslat"], ilk["surucu_basta"], ilk["uzanti"], ilk["piksel"]),
                         (mesa["baslat"], "1", mesa["uzanti"], YESIL), ilk)
        self.assertIn(" 1 " + mesa["baslat"].split(".")[1] + " " + mesa["uzanti"] + "\n", self.onbellek_metni())

        # From then on the same answers come without the driver, and drawing loads it.
        for argumanlar, sonda in (((), "1"), (("--cizme",), "0")):
            with self.subTest(argumanlar=argumanlar):
                r = self.yokla(*argumanlar)
                self.assertEqual((r["baslat"], r["surucu_basta"], r["uzanti"], r["surucu_sonda"]),
                                 (mesa["baslat"], "0", mesa["uzanti"], sonda), r)
                if not argumanlar:
                    self.assertEqual(r["piksel"], YESIL, r)
                self.assertEqual(r["hata"], "")

    def test_a_damaged_or_planted_cache_is_not_believed(self):
        mesa = self.mesanin()
        self.yokla("--cizme")
        saglam = self.onbellek_metni()
        anahtar = saglam[:16]
        baska = os.path.join(self.gecici, "baska")
        with open(baska, "w") as f:
            f.write(saglam)
        durumlar = [
            ("garbage", b"\x00\xff" * 300),
            ("empty", b""),
            ("cut last line", saglam.rstrip("\n").encode()),
            ("a character no extension has", saglam.replace("EGL_", "EGL$", 1).encode()),
            ("another major version", (anahtar + " 2 0 EGL_KHR_no_config_context\n").encode()),
            # The right key with what no EGL display says.
            ("an EGL version that does not exist", (anahtar + " 1 9 EGL_KHR_no_config_context\n").encode()),
            ("an empty name between two blanks", (anahtar + " 1 5 EGL_KHR_a  EGL_KHR_b\n").encode()),
            ("a name that is not EGL's", (anahtar + " 1 5 GL_ARB_a EGL_KHR_b\n").encode()),
            ("a bare prefix", (anahtar + " 1 5 EGL_ EGL_KHR_b\n").encode()),
            ("a blank at the start", (anahtar + " 1 5  EGL_KHR_a\n").encode()),
            ("the same name twice", (anahtar + " 1 5 EGL_KHR_a EGL_KHR_b EGL_KHR_a\n").encode()),
            ("a key of other digits", ("X" + saglam[1:]).encode()),
            ("a link to a file elsewhere", None),
            ("a pipe", "fifo"),
        ]
        for ad, icerik in durumlar:
            with self.subTest(ad):
                os.remove(self.onbellek)
                if icerik is None:
                    os.symlink(baska, self.onbellek)
                elif icerik == "fifo":
                    os.mkfifo(self.onbellek)
                else:
                    with open(self.onbellek, "wb") as f:
                        f.write(icerik)
                r = self.yokla()
                self.assertEqual((r["baslat"], r["surucu_basta"], r["uzanti"], r["piksel"]),
                                 (mesa["baslat"], "1", mesa["uzanti"], YESIL), r)
                # The file is replaced by a sound entry (a link is replaced, not followed).
                self.assertFalse(os.path.islink(self.onbellek))
                self.assertEqual(self.onbellek_metni(), saglam)
                with open(baska) as f:
                    self.assertEqual(f.read(), saglam)

    def test_an_entry_that_no_longer_matches_the_driver_is_mended_when_it_loads(self):
        mesa = self.mesanin()
        self.yokla("--cizme")
        saglam = self.onbellek_metni()
        eski = saglam.rstrip("\n").rsplit(" ", 1)[0] + "\n"  # the last extension missing
        with open(self.onbellek, "w") as f:
            f.write(eski)
        r = self.yokla()
        # The start had the old answer; the page's context still draws, the difference is
        # said, and the next start has Mesa's answer again.
        self.assertEqual((r["surucu_basta"], r["uzanti"], r["piksel"]),
                         ("0", eski.rstrip("\n").split(" ", 3)[3], YESIL), r)
        self.assertIn("önbellektekinden farklı", r["hata"])
        self.assertEqual(self.onbellek_metni(), saglam)
        self.assertEqual(self.yokla("--cizme")["uzanti"], mesa["uzanti"])

    def test_mesa_settings_are_part_of_what_the_cache_is_kept_for(self):
        self.yokla("--cizme")
        ayar = {"GALLIUM_DRIVER": "softpipe"}
        for beklenen in ("1", "0"):
            r = self.yokla(ortam=ayar)
            self.assertEqual((r["surucu_basta"], r["piksel"]), (beklenen, YESIL), r)
        self.assertEqual(self.yokla("--cizme")["surucu_basta"], "0")
        self.assertEqual(len(self.onbellek_metni().splitlines()), 2)

    def test_a_vendor_library_that_does_not_load_leaves_mesa_as_it_was(self):
        mesa = self.mesanin()
        for ad, metin in (("missing", "/yok/libvorlek_egl.so"), ("not a library", "/etc/hostname")):
            with self.subTest(ad):
                yol = os.path.join(self.gecici, "bozuk.json")
                with open(yol, "w") as f:
                    json.dump({"file_format_version": "1.0.0", "ICD": {"library_path": metin}}, f)
                r = self.yokla(saticilar=[yol, *mesa_dosyalari()])
                self.assertEqual((r["baslat"], r["uzanti"], r["piksel"]),
                                 (mesa["baslat"], mesa["uzanti"], YESIL), r)
                self.assertFalse(os.path.exists(self.onbellek))


if __name__ == "__main__":
    unittest.main()
