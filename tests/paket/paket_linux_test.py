"""The Debian packages and their update files against the real tools: dpkg-deb, lintian,
desktop-file-validate, udevadm where it can check rules, and the update file started with a
stand-in pkexec first on PATH. Nothing is installed on this machine: packages are only
unpacked into temporary folders."""

import gzip
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../ortak"))
from programlar import DERLEME, KAYNAK, bekle, gunluk, oku  # noqa: E402

BURASI = os.path.dirname(os.path.abspath(__file__))
PAKETLER = os.path.join(DERLEME, "paketler")
SURUM = "3.2.0"
# code: (display name, local product)
URUNLER = {
    "orbeno": ("ORBENO", True),
    "tulvik": ("TULVIK Masaüstü", True),
    "brenza": ("BRENZA Kasa", False),
    "quenda": ("QUENDA", False),
}
IKON_BOYLARI = (16, 22, 24, 32, 48, 64, 128, 256, 512)


def deb(kod):
    return os.path.join(PAKETLER, f"vorlek-{kod}_{SURUM}_amd64.deb")


def calistir(komut, **kw):
    return subprocess.run(komut, capture_output=True, text=True, timeout=120, **kw)


def png_boyu(yol):
    with open(yol, "rb") as f:
        bas = f.read(24)
    assert bas[:8] == b"\x89PNG\r\n\x1a\n", yol
    return struct.unpack(">II", bas[16:24])


class Paketler(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.gecici = tempfile.mkdtemp(prefix="vorlek-paket-")
        cls.kok = {}
        for kod in URUNLER:
            hedef = os.path.join(cls.gecici, kod)
            subprocess.run(["dpkg-deb", "-x", deb(kod), hedef], check=True, timeout=60)
            subprocess.run(["dpkg-deb", "-e", deb(kod), os.path.join(hedef, "DEBIAN")], check=True,
                           timeout=60)
            cls.kok[kod] = hedef

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.gecici, ignore_errors=True)

    def test_icerik_ve_denetim_bilgisi(self):
        for kod, (ad, yerel) in URUNLER.items():
            with self.subTest(kod=kod):
                paket = f"vorlek-{kod}"
                alan = lambda a: calistir(["dpkg-deb", "-f", deb(kod), a]).stdout.strip()  # noqa
                self.assertEqual(alan("Package"), paket)
                self.assertEqual(alan("Version"), SURUM)
                self.assertEqual(alan("Architecture"), "amd64")
                bagimlilik = [b.strip().split(" ")[0] for b in alan("Depends").split(",")]
                for gerekli in ("libc6", "libwebkit2gtk-4.1-0", "libgtk-3-0", "libcurl4"):
                    self.assertIn(gerekli, bagimlilik)
                for php in ("php-cli", "php-sqlite3"):
                    self.assertEqual(php in bagimlilik, yerel, php)
                # The built-in update needs pkexec, which a fresh install may lack.
                self.assertEqual(alan("Recommends"), "pkexec | policykit-1")
                self.assertTrue(alan("Description").startswith(ad + " - "))

                # Every entry belongs to root, whoever built the package.
                liste = calistir(["dpkg-deb", "-c", deb(kod)]).stdout.splitlines()
                self.assertTrue(liste)
                self.assertFalse([s for s in liste if s.split()[1] != "root/root"])

                k = self.kok[kod]
                program = os.path.join(k, "opt/vorlek", kod, kod)
                self.assertTrue(os.access(program, os.X_OK))
                self.assertEqual(os.readlink(os.path.join(k, "usr/bin", kod)),
                                 f"/opt/vorlek/{kod}/{kod}")
                # The unpacked program runs and names itself.
                self.assertEqual(calistir([program, "--surum"]).stdout, f"{ad} {SURUM}\n")
                self.assertNotIn(".debug_info", calistir(["readelf", "-S", program]).stdout)
                # The EGL vendor library lies in the package's lib folder, named by its vendor file.
                lib = os.path.join(k, "opt/vorlek", kod, "lib")
                with open(os.path.join(lib, "vorlek_egl.json")) as f:
                    self.assertEqual(json.load(f)["ICD"]["library_path"],
                                     f"/opt/vorlek/{kod}/lib/libvorlek_egl.so")
                self.assertIn("__egl_Main", calistir(["nm", "-D", os.path.join(lib, "libvorlek_egl.so")]).stdout)

                app = os.path.join(k, "opt/vorlek", kod, "app")
                self.assertEqual(os.path.isdir(app), yerel)
                if yerel:
                    kaynak = sorted(os.path.relpath(os.path.join(d, f), os.path.join(KAYNAK, "app"))
                                    for d, _, fs in os.walk(os.path.join(KAYNAK, "app")) for f in fs
                                    if not f.startswith(".git"))
                    paketteki = sorted(os.path.relpath(os.path.join(d, f), app)
                                       for d, _, fs in os.walk(app) for f in fs)
                    self.assertEqual(paketteki, kaynak)

                for boy in IKON_BOYLARI:
                    ikon = os.path.join(k, f"usr/share/icons/hicolor/{boy}x{boy}/apps/{paket}.png")
                    self.assertEqual(png_boyu(ikon), (boy, boy))
                for yol in (f"usr/share/doc/{paket}/copyright", f"usr/share/lintian/overrides/{paket}",
                            f"usr/share/man/man1/{kod}.1.gz", f"usr/lib/udev/rules.d/70-{paket}.rules"):
                    self.assertTrue(os.path.isfile(os.path.join(k, yol)), yol)
                with gzip.open(os.path.join(k, f"usr/share/doc/{paket}/changelog.gz"), "rt") as f:
                    self.assertTrue(f.read().startswith(f"{paket} ({SURUM}) "))

                # The control data's checksums match the files.
                sonuc = calistir(["md5sum", "--quiet", "-c", "DEBIAN/md5sums"], cwd=k)
                self.assertEqual(sonuc.returncode, 0, sonuc.stdout + sonuc.stderr)
                self.assertTrue(os.access(os.path.join(k, "DEBIAN/postinst"), os.X_OK))

    def test_lintian_hatasiz(self):
        # Overridden tags shown count towards lintian's exit status, so its lines decide.
        sonuc = calistir(["lintian", "--tag-display-limit", "0", "--show-overrides", "--fail-on",
                          "none"] + [deb(k) for k in URUNLER])
        cikti = sonuc.stdout + sonuc.stderr
        self.assertEqual(sonuc.returncode, 0, cikti)
        self.assertFalse([s for s in cikti.splitlines() if s.startswith("E:")], cikti)
        # /opt is an error only for Debian's own archive; the override says so and is used.
        for kod in URUNLER:
            self.assertRegex(cikti, rf"(?m)^O: vorlek-{kod}: dir-or-file-in-opt")

    def test_menu_girdileri(self):
        for kod, (ad, _) in URUNLER.items():
            with self.subTest(kod=kod):
                girdi = os.path.join(self.kok[kod], f"usr/share/applications/vorlek-{kod}.desktop")
                sonuc = calistir(["desktop-file-validate", girdi])
                self.assertEqual(sonuc.returncode, 0, sonuc.stdout + sonuc.stderr)
                self.assertEqual(sonuc.stdout + sonuc.stderr, "")
                alanlar = dict(s.split("=", 1) for s in oku(girdi).splitlines() if "=" in s)
                self.assertEqual(alanlar["Name"], ad)
                self.assertEqual(alanlar["Icon"], f"vorlek-{kod}")
                if kod == "quenda":
                    self.assertIn("x-scheme-handler/mailto", alanlar["MimeType"].split(";"))
                    self.assertEqual(alanlar["Exec"], "quenda %u")
                else:
                    self.assertNotIn("MimeType", alanlar)
                    self.assertEqual(alanlar["Exec"], kod)

                # The service panel: an entry of its own beside the product's, with its icon.
                servis = os.path.join(self.kok[kod],
                                      f"usr/share/applications/vorlek-{kod}-servis.desktop")
                sonuc = calistir(["desktop-file-validate", servis])
                self.assertEqual(sonuc.stdout + sonuc.stderr, "")
                self.assertEqual(sonuc.returncode, 0)
                s = dict(x.split("=", 1) for x in oku(servis).splitlines() if "=" in x)
                self.assertEqual(s["Name"], f"{ad} Servis paneli")
                self.assertEqual(s["Exec"], f"{kod} --servis")
                self.assertEqual(s["Icon"], alanlar["Icon"])
                self.assertEqual(s["Categories"], alanlar["Categories"])
                self.assertNotIn("MimeType", s)
                self.assertNotIn("NoDisplay", s)


class AygitKurali(unittest.TestCase):
    """The udev rule that opens serial adapters and scales to the user at the seat."""

    @classmethod
    def setUpClass(cls):
        cls.gecici = tempfile.mkdtemp(prefix="vorlek-udev-")
        subprocess.run(["dpkg-deb", "-x", deb("orbeno"), cls.gecici], check=True, timeout=60)
        cls.kural = os.path.join(cls.gecici, "usr/lib/udev/rules.d/70-vorlek-orbeno.rules")
        cls.yardimci = os.path.join(cls.gecici, "usr/lib/udev/vorlek-orbeno-terazi")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.gecici, ignore_errors=True)

    def test_kural_sozdizimi(self):
        yardim = subprocess.run(["udevadm", "verify", "--help"], capture_output=True,
                                timeout=30) if shutil.which("udevadm") else None
        if yardim is not None and yardim.returncode == 0:
            sonuc = calistir(["udevadm", "verify", "--no-style", self.kural])
            self.assertEqual(sonuc.returncode, 0, sonuc.stdout + sonuc.stderr)
        # The grammar of udev(7), kept here for systems whose udevadm has no "verify" (before
        # systemd 253): comma-separated KEY[{attr}] OPERATOR "value" terms.
        eslesme = {"ACTION", "DEVPATH", "KERNEL", "KERNELS", "SUBSYSTEM", "SUBSYSTEMS", "DRIVER",
                   "DRIVERS", "ATTR", "ATTRS", "ENV", "TAG", "TAGS", "TEST", "PROGRAM", "RESULT"}
        atama = {"TAG", "ENV", "MODE", "GROUP", "OWNER", "SYMLINK", "RUN", "IMPORT", "OPTIONS"}
        terim = re.compile(r'\s*([A-Z]+)(\{[^}]*\})?\s*(==|!=|\+=|-=|:=|=)\s*"((?:[^"\\]|\\.)*)"\s*')
        satirlar = [s for s in oku(self.kural).splitlines() if s.strip() and not s.startswith("#")]
        self.assertEqual(len(satirlar), 2)
        programlar = []
        for satir in satirlar:
            konum = 0
            while konum < len(satir):
                m = terim.match(satir, konum)
                self.assertIsNotNone(m, f"{satir!r} at {konum}")
                anahtar, _, islec, deger = m.groups()
                if islec in ("==", "!="):
                    self.assertIn(anahtar, eslesme, satir)
                else:
                    self.assertIn(anahtar, atama, satir)
                if anahtar == "PROGRAM":
                    programlar.append(deger.split()[0])
                konum = m.end()
                if konum < len(satir):
                    self.assertEqual(satir[konum], ",", satir)
                    konum += 1
            self.assertIn('TAG+="uaccess"', satir)
        # The rule starts the helper the package puts down.
        self.assertEqual(programlar, ["/usr/lib/udev/vorlek-orbeno-terazi"])

    def test_terazi_tanima(self):
        # HID report descriptors: only a Usage Page item of 0x8D makes a scale.
        tablo = [
            ("terazi", "05 8D 09 20 A1 01 09 30 15 00 26 FF 00 75 08 95 06 81 02 C0", 0),
            ("iki baytlık sayfa", "06 8D 00 09 20 A1 01 C0", 0),
            ("önce üretici derlemi", "06 00 FF 09 01 A1 01 09 01 C0 05 8D 09 20 A1 01 C0", 0),
            ("klavye", "05 01 09 06 A1 01 05 07 19 E0 29 E7 15 00 25 01 75 01 95 08 81 02 C0", 1),
            ("fare", "05 01 09 02 A1 01 09 01 A1 00 05 09 19 01 29 03 C0 C0", 1),
            ("0x8D başka ögenin verisi", "05 01 09 8D 15 8D 26 8D 00 A1 01 C0", 1),
            ("uzun ögenin içinde", "FE 02 10 05 8D 05 01 09 06 C0", 1),
            ("boş", "", 1),
        ]
        for ad, onaltilik, beklenen in tablo:
            with self.subTest(ad=ad):
                aygit = tempfile.mkdtemp(dir=self.gecici)
                os.makedirs(os.path.join(aygit, "device"))
                with open(os.path.join(aygit, "device", "report_descriptor"), "wb") as f:
                    f.write(bytes.fromhex(onaltilik))
                self.assertEqual(subprocess.run([self.yardimci, aygit], timeout=30).returncode,
                                 beklenen)
        with self.subTest(ad="tanım okunamıyor"):
            self.assertEqual(subprocess.run([self.yardimci, "/nonexistent"], timeout=30).returncode, 1)


class GuncellemeDosyasi(unittest.TestCase):
    """guncelleme-<version>.run as the program starts it: "/S" "/GUNCELLEME", as the user."""

    def setUp(self):
        self.kok = tempfile.mkdtemp(prefix="vorlek-run-")
        self.bin = os.path.join(self.kok, "bin")
        self.veri = os.path.join(self.kok, "veri")
        self.program = os.path.join(self.kok, "program")
        self.calisma = os.path.join(self.kok, "calisma")
        for d in (self.bin, self.veri, self.program, self.calisma):
            os.makedirs(d)
        shutil.copy(os.path.join(BURASI, "pkexec"), self.bin)
        self.kayit = os.path.join(self.kok, "pkexec.kayit")
        self.basladi = os.path.join(self.kok, "basladi")
        # The program the update starts again: notes its start, and its arguments beside it.
        with open(os.path.join(self.program, "orbeno"), "w") as f:
            f.write(f'#!/bin/sh\necho "$*" >"{self.basladi}.arg"\necho "$(id -u)" >"{self.basladi}"\n')
        os.chmod(os.path.join(self.program, "orbeno"), 0o755)
        self.kilit = os.path.join(self.calisma, "Vorlek-orbeno.lock")
        self.ortam = dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"],
                          VORLEK_VERI=self.veri, VORLEK_PROGRAM=self.program,
                          XDG_RUNTIME_DIR=self.calisma, VORLEK_PKEXEC_KAYIT=self.kayit,
                          TMPDIR=self.kok)
        self.surecler = []

    def tearDown(self):
        for p in self.surecler:
            try:
                os.killpg(p.pid, signal.SIGKILL)  # sleep too, which holds the lock as well
            except OSError:
                pass
            p.wait(10)
        shutil.rmtree(self.kok, ignore_errors=True)

    def run_(self, **ortam):
        return subprocess.run([os.path.join(PAKETLER, "orbeno", f"guncelleme-{SURUM}.run"), "/S",
                               "/GUNCELLEME"], env=dict(self.ortam, **ortam), capture_output=True,
                              text=True, timeout=120)

    def kilit_tutan(self, yol, sure):
        """A stand-in of a running product: holds the product's lock for sure seconds."""
        p = subprocess.Popen(["flock", yol, "sleep", str(sure)], start_new_session=True)
        self.surecler.append(p)
        self.assertTrue(bekle(lambda: subprocess.run(["flock", "-n", yol, "true"]).returncode != 0,
                              10, 0.05))
        return p

    def test_kurulum_sonuclari(self):
        tablo = [
            ("kuruldu", {}, 0, "güncelleme kuruldu 3.2.0"),
            ("izin verilmedi", {"VORLEK_PKEXEC_SONUC": "126"}, 1,
             "güncelleme kurulamadı: yönetici izni verilmedi, eski sürüm yerinde"),
            ("yetki alınamadı", {"VORLEK_PKEXEC_SONUC": "127"}, 1,
             "güncelleme kurulamadı: yönetici yetkisi alınamadı, eski sürüm yerinde"),
            ("paket kurulamadı",
             {"VORLEK_PKEXEC_SONUC": "100",
              "VORLEK_PKEXEC_CIKTI": "E: Unable to correct problems, you have held broken packages."},
             1, "güncelleme kurulamadı: paket kurulamadı (çıkış kodu 100), eski sürüm yerinde: "
                "E: Unable to correct problems, you have held broken packages."),
        ]
        for ad, ortam, cikis, satir in tablo:
            with self.subTest(ad=ad):
                for yol in (self.kayit, self.basladi):
                    if os.path.exists(yol):
                        os.remove(yol)
                sonuc = self.run_(**ortam)
                self.assertEqual(sonuc.returncode, cikis, sonuc.stdout + sonuc.stderr)
                komut = oku(self.kayit).splitlines()
                self.assertEqual(komut[:2], ["/usr/bin/apt-get", "install"])
                self.assertTrue(komut[-1].endswith(f"/vorlek-orbeno_{SURUM}_amd64.deb"), komut)
                # pkexec was given the real package.
                self.assertEqual(calistir(["dpkg-deb", "-f", self.kayit + ".deb", "Package"]).stdout,
                                 "vorlek-orbeno\n")
                self.assertIn(satir + "\n", gunluk(self.veri))
                # Installed or not, the program is started again, as the user.
                self.assertTrue(bekle(lambda: oku(self.basladi), 10))
                self.assertEqual(oku(self.basladi).strip(), str(os.getuid()))
        # The unpacked archive does not stay behind.
        self.assertEqual([a for a in os.listdir(self.kok) if a.startswith("selfgz")], [])

    def test_elle_calistirilinca_yalniz_kurar(self):
        # Started by hand, without "/GUNCELLEME": it installs and starts nothing itself.
        sonuc = subprocess.run([os.path.join(PAKETLER, "orbeno", f"guncelleme-{SURUM}.run")],
                               env=self.ortam, capture_output=True, text=True, timeout=120)
        self.assertEqual(sonuc.returncode, 0, sonuc.stdout + sonuc.stderr)
        self.assertIn("güncelleme kuruldu 3.2.0", sonuc.stdout)
        self.assertTrue(os.path.exists(self.kayit))
        time.sleep(1)
        self.assertFalse(os.path.exists(self.basladi))

    def test_urunun_bitmesini_bekler(self):
        baslangic = time.monotonic()
        urun = self.kilit_tutan(self.kilit, 2)
        sonuc = self.run_()
        self.assertEqual(sonuc.returncode, 0, sonuc.stdout + sonuc.stderr)
        # The product ended by itself before pkexec ran.
        self.assertEqual(urun.wait(10), 0)
        self.assertGreaterEqual(time.monotonic() - baslangic, 2)
        self.assertTrue(os.path.exists(self.kayit))
        self.assertNotIn("kapanmadı", gunluk(self.veri))

    def test_kapanmayan_urunu_kapatir(self):
        urun = self.kilit_tutan(self.kilit, 120)
        # Another product's lock is none of this update's business.
        baska = self.kilit_tutan(os.path.join(self.calisma, "Vorlek-tulvik.lock"), 120)
        # The running marker of a window that the forced end leaves behind.
        isaret = os.path.join(self.veri, "yerlesik.calisiyor")
        with open(isaret, "w") as f:
            f.write("2027-01-04T10:00:00+03:00")
        sonuc = self.run_(VORLEK_GUNCELLEME_BEKLEME="1")
        self.assertEqual(sonuc.returncode, 0, sonuc.stdout + sonuc.stderr)
        # Ended by the update, however long that took on a busy machine: by its signal.
        self.assertIsNotNone(urun.poll())
        self.assertLess(urun.returncode, 0)
        # It was told, and asked to quit, before it was ended; the update ended it, it did not
        # crash.
        self.assertEqual(oku(os.path.join(self.veri, "guncelleme.istek")), "1\n")
        self.assertEqual(oku(os.path.join(self.veri, "cikis.istek")), "1\n")
        self.assertFalse(os.path.exists(isaret))
        self.assertIsNone(baska.poll())
        self.assertIn("güncelleme: program 1 saniyede kapanmadı, kapatılıyor\n", gunluk(self.veri))
        self.assertIn("güncelleme kuruldu 3.2.0\n", gunluk(self.veri))

    def urun_yerine(self):
        """A stand-in of a running product that takes the update's requests as the program
        does: the notice, then the exit request, after which it leaves its kiosk choice in
        "yeniden.arg" and ends by itself. Returns the process."""
        v = self.veri
        betik = os.path.join(self.kok, "urun.sh")
        with open(betik, "w") as f:
            f.write(f"""#!/bin/sh
exec 9>"{self.kilit}"
flock -w 30 9 || exit 3
i=0; while [ $i -lt 600 ] && [ ! -e "{v}/guncelleme.istek" ]; do sleep 0.05; i=$((i+1)); done
mv "{v}/guncelleme.istek" "{self.kok}/bildirim" || exit 4
i=0; while [ $i -lt 600 ] && [ ! -e "{v}/cikis.istek" ]; do sleep 0.05; i=$((i+1)); done
rm "{v}/cikis.istek" || exit 5
printf -- '--kiosk\\n' >"{v}/yeniden.arg"
""")
        p = subprocess.Popen(["sh", betik], start_new_session=True)
        self.surecler.append(p)
        self.assertTrue(bekle(lambda: p.poll() is None and subprocess.run(
            ["flock", "-n", self.kilit, "true"]).returncode != 0, 10, 0.05))
        return p

    def test_cikis_istegiyle_kapanan_urun_oldugu_gibi_acilir(self):
        tablo = [("the program's update", ["/S", "/GUNCELLEME"]), ("by hand", [])]
        for ad, arglar in tablo:
            with self.subTest(ad=ad):
                for yol in (self.basladi, os.path.join(self.kok, "bildirim")):
                    if os.path.exists(yol):
                        os.remove(yol)
                urun = self.urun_yerine()
                sonuc = subprocess.run(
                    [os.path.join(PAKETLER, "orbeno", f"guncelleme-{SURUM}.run")] + arglar,
                    env=dict(self.ortam, VORLEK_GUNCELLEME_BEKLEME="1"), capture_output=True,
                    text=True, timeout=120)
                self.assertEqual(sonuc.returncode, 0, sonuc.stdout + sonuc.stderr)
                # It was told the seconds at once, and ended by itself on the exit request.
                self.assertEqual(urun.wait(30), 0)
                self.assertEqual(oku(os.path.join(self.kok, "bildirim")), "1\n")
                self.assertNotIn("kapanmadı", gunluk(self.veri))
                # Started again as it ran, in kiosk mode.
                self.assertTrue(bekle(lambda: oku(self.basladi), 10))
                self.assertEqual(oku(self.basladi + ".arg"), "--kiosk\n")
                self.assertFalse(os.path.exists(os.path.join(self.veri, "yeniden.arg")))
                # A dpkg lock that another installation holds is waited for.
                self.assertIn("DPkg::Lock::Timeout=120", oku(self.kayit).splitlines())

    def test_pkexec_yoksa_urune_dokunmaz(self):
        if shutil.which("pkexec"):
            self.skipTest("this machine has a pkexec of its own")
        urun = self.kilit_tutan(self.kilit, 120)
        sonuc = self.run_(PATH=os.environ["PATH"], VORLEK_GUNCELLEME_BEKLEME="1")
        self.assertEqual(sonuc.returncode, 1, sonuc.stdout + sonuc.stderr)
        neden = "pkexec bulunamadı (pkexec ya da policykit-1 paketi kurulu değil), eski sürüm yerinde"
        self.assertIn("güncelleme kurulamadı: " + neden + "\n", gunluk(self.veri))
        # The program that started the file shows the reason in its service panel.
        self.assertEqual(oku(os.path.join(self.veri, "guncelleme.durum")),
                         "hata\nGüncelleme kurulamadı: " + neden + ".\n")
        # The till goes on: neither told nor asked to quit, nor started again.
        self.assertIsNone(urun.poll())
        for ad in ("guncelleme.istek", "cikis.istek"):
            self.assertFalse(os.path.exists(os.path.join(self.veri, ad)), ad)
        self.assertFalse(os.path.exists(self.basladi))

    def test_noexec_tmp_ile_calisir(self):
        # /tmp mounted noexec, in a mount namespace of this test's own.
        tmp = os.path.join(self.kok, "tmp")
        os.makedirs(tmp)
        deneme = subprocess.run(["unshare", "-m", "sh", "-c",
                                 f"mount -t tmpfs -o noexec tmpfs '{tmp}'"],
                                capture_output=True, timeout=30)
        if deneme.returncode != 0:
            self.skipTest("no mount namespace here: " + deneme.stderr.decode())
        dosya = os.path.join(PAKETLER, "orbeno", f"guncelleme-{SURUM}.run")
        sonuc = subprocess.run(
            ["unshare", "-m", "sh", "-c",
             f"mount -t tmpfs -o noexec tmpfs '{tmp}' && exec '{dosya}' /S /GUNCELLEME"],
            env=dict(self.ortam, TMPDIR=tmp), capture_output=True, text=True, timeout=120)
        self.assertEqual(sonuc.returncode, 0, sonuc.stdout + sonuc.stderr)
        self.assertIn("güncelleme kuruldu 3.2.0\n", gunluk(self.veri))
        self.assertEqual(oku(os.path.join(self.veri, "guncelleme.durum")), "basladi\n")


if __name__ == "__main__":
    unittest.main()
