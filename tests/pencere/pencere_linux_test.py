"""The launcher's real window: WebKitGTK under X, the crash fallback and the browser window.

Each run starts build/linux/brenza (a cloud product, so no PHP application is needed) in a
private D-Bus session on the test's display, with VORLEK_BULUT_ADRES pointing at a page of
the test's own PHP server on 127.0.0.1. The page reports what it meets (its load, the
bridge's replies, full-screen events) to that server, which writes it to a file. The till's
tests run ORBENO on the sample application instead, set up as the setup screen sets it up, and
read what it printed: GTK's file printer or a print server of their own stands in for the
shop's printer.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

BURASI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(BURASI, "../ortak"))
from programlar import (CIKTI, DERLEME, KAYNAK, OzelEkran, alt_surecler, bekle, bos_port,  # noqa: E402
                        gunluk, komut_satiri, oku, port_acik)

PROGRAM = os.path.join(DERLEME, "brenza")
SAHTE = os.environ.get("VORLEK_MASAUSTU_SAHTE", os.path.join(DERLEME, "tests/pencere/vorlek_masaustu_sahte"))

# Starts the stand-in tray host and notification server on the session bus (waiting up to 30 s
# for it, as a busy machine may need), then the program.
MASAUSTU = ('"$0" sunucu "$1" & i=0; while [ $i -lt 300 ] && ! grep -q "^adres" "$1" 2>/dev/null; '
            'do sleep 0.1; i=$((i+1)); done; shift; exec "$@"')

KAYDEDICI = """#!/bin/sh
# Stands in for the browser: records its arguments, then stays open like a window.
printf '%s\\n' "$@" > "$PENCERE_TARAYICI_KAYIT"
trap 'exit 0' TERM
sleep 60 &
wait $!
"""

DEVREDEN = """#!/bin/sh
# Stands in for a browser whose profile is held by one of its processes already running: the
# page goes to that one (a sleeper holding the profile's lock) and this one ends with 0.
for a in "$@"; do
  case $a in --user-data-dir=*) d=${a#--user-data-dir=};; --app=*) u=${a#--app=};; esac
done
mkdir -p "$d"
sh -c 'sleep 120; :' >/dev/null 2>&1 &
ln -sfn "$(uname -n)-$!" "$d/SingletonLock"
echo $! > "$PENCERE_TARAYICI_KAYIT.tutan"
printf '%s\\n' "$u" > "$PENCERE_TARAYICI_KAYIT"
exit 0
"""

# Debian's chromium as root needs these; everything else is the launcher's own list.
CHROMIUM = """#!/bin/sh
exec /usr/bin/chromium --no-sandbox --disable-gpu --disable-background-networking \\
  --disable-component-update "$@"
"""


def pdf_mi(yol):
    """Whether the file is there and begins as a PDF does."""
    try:
        with open(yol, "rb") as f:
            return f.read(5) == b"%PDF-"
    except OSError:
        return False


# The printer of the private print server: keeps each job's data as a file of the device's
# folder (the device address is "kayit:" and the folder).
KAYIT_ARKA_UCU = """#!/bin/sh
[ $# -eq 0 ] && { echo 'direct kayit "Unknown" "Kayit"'; exit 0; }
hedef=${DEVICE_URI#kayit:}
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$hedef/is-$1.prn"
chmod 644 "$hedef/is-$1.prn"
"""


# The driver of that printer: a receipt printer on an 80 mm roll, cut at 200 mm, that takes PDF
# as it comes.
FIS_YAZICISI_PPD = """*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "FIS.PPD"
*Manufacturer: "Deneme"
*Product: "(Fis)"
*ModelName: "Deneme fis yazicisi"
*ShortNickName: "Deneme fis yazicisi"
*NickName: "Deneme fis yazicisi"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/vnd.cups-raw 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: X80MMY200MM
*PageSize X80MMY200MM/80 x 200 mm: "<</PageSize[226.77 566.93]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: X80MMY200MM
*PageRegion X80MMY200MM/80 x 200 mm: "<</PageSize[226.77 566.93]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: X80MMY200MM
*ImageableArea X80MMY200MM/80 x 200 mm: "0 0 226.77 566.93"
*DefaultPaperDimension: X80MMY200MM
*PaperDimension X80MMY200MM/80 x 200 mm: "226.77 566.93"
"""


class YaziciSunucusu:
    """A CUPS print server of its own, on a socket in klasor, with one default printer ("Fis",
    an 80 mm receipt printer) whose jobs land in klasor/cikti; ortam points a program at it.
    kapat() ends it."""

    def __init__(self, klasor):
        self.klasor = klasor
        for ad in ("kok", "kuyruk", "gecici", "onbellek", "durum", "gunluk", "cikti", "bin/backend"):
            os.makedirs(os.path.join(klasor, ad), exist_ok=True)
        os.chmod(os.path.join(klasor, "cikti"), 0o777)
        os.chmod(os.path.join(klasor, "gecici"), 0o777)
        for ad in ("daemon", "filter"):
            os.symlink(f"/usr/lib/cups/{ad}", os.path.join(klasor, "bin", ad))
        arka = os.path.join(klasor, "bin", "backend", "kayit")
        with open(arka, "w") as f:
            f.write(KAYIT_ARKA_UCU)
        os.chmod(arka, 0o700)  # CUPS runs a backend that only its owner may run as root
        self.soket = os.path.join(klasor, "cups.sock")
        with open(os.path.join(klasor, "kok", "cupsd.conf"), "w") as f:
            f.write(f"Listen {self.soket}\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                    "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
        with open(os.path.join(klasor, "kok", "cups-files.conf"), "w") as f:
            y = lambda ad: os.path.join(klasor, ad)
            f.write(f"ServerRoot {y('kok')}\nServerBin {y('bin')}\nRequestRoot {y('kuyruk')}\n"
                    f"TempDir {y('gecici')}\nCacheDir {y('onbellek')}\nStateDir {y('durum')}\n"
                    f"AccessLog {y('gunluk/erisim')}\nErrorLog {y('gunluk/hata')}\nPageLog {y('gunluk/sayfa')}\n")
        self.cupsd = subprocess.Popen(["cupsd", "-f", "-c", os.path.join(klasor, "kok", "cupsd.conf"),
                                       "-s", os.path.join(klasor, "kok", "cups-files.conf")],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.ortam = {"CUPS_SERVER": self.soket}
        ppd = os.path.join(klasor, "fis.ppd")
        with open(ppd, "w") as f:
            f.write(FIS_YAZICISI_PPD)
        try:
            if not bekle(lambda: os.path.exists(self.soket), 20):
                raise RuntimeError("cupsd did not start")
            for arg in (["-p", "Fis", "-E", "-v", "kayit:" + os.path.join(klasor, "cikti"), "-P", ppd],
                        ["-d", "Fis"]):
                subprocess.run(["lpadmin", "-h", self.soket, *arg], check=True, timeout=30,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except Exception:
            self.kapat()
            raise

    def gunlukler(self):
        return "".join(oku(os.path.join(self.klasor, "gunluk", ad)) for ad in ("erisim", "hata"))

    def isler(self):
        """The jobs' files that the printer received, oldest first."""
        yol = os.path.join(self.klasor, "cikti")
        return sorted((os.path.join(yol, ad) for ad in os.listdir(yol)), key=os.path.getmtime)

    def kapat(self):
        self.cupsd.terminate()
        try:
            self.cupsd.wait(10)
        except subprocess.TimeoutExpired:
            self.cupsd.kill()
            self.cupsd.wait(10)


def komut(pid):
    """The program that the process runs, or "" once it is gone."""
    return komut_satiri(pid)[0].decode() if komut_satiri(pid) else ""


class Ekran:
    """The display of the suite: the caller's, or a private Xvfb."""

    def __init__(self):
        self.ozel = None if os.environ.get("DISPLAY") else OzelEkran()
        self.ad = self.ozel.ad if self.ozel else os.environ["DISPLAY"]

    def kapat(self):
        if self.ozel:
            self.ozel.kapat()


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool") and os.path.exists(PROGRAM),
                     "needs Xvfb, xdotool and the Linux build")
class GercekPencere(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ekran = Ekran()
        cls.gecici = tempfile.mkdtemp(prefix="vorlek-pencere-")
        cls.kayit = os.path.join(cls.gecici, "olaylar.txt")
        cls.port = bos_port()
        cls.php = subprocess.Popen(
            ["php", "-S", f"127.0.0.1:{cls.port}", os.path.join(BURASI, "sunucu.php")],
            env=dict(os.environ, PENCERE_KAYIT=cls.kayit), cwd=BURASI,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        assert bekle(lambda: port_acik(cls.port), 10), "the test server did not start"
        os.makedirs(CIKTI, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.php.terminate()
        cls.php.wait(10)
        cls.ekran.kapat()
        shutil.rmtree(cls.gecici, ignore_errors=True)

    def setUp(self):
        self.veri = tempfile.mkdtemp(prefix="veri-", dir=self.gecici)
        self.bin = tempfile.mkdtemp(prefix="bin-", dir=self.gecici)
        self.tarayici_kayit = os.path.join(self.gecici, f"tarayici-{self.id().split('.')[-1]}.txt")
        self.surecler = []
        with open(self.kayit, "w"):
            pass

    def tearDown(self):
        for s in self.surecler:
            try:
                os.killpg(s.pid, signal.SIGKILL)
            except OSError:
                pass
            s.wait(10)

    # ---- helpers ----

    def adres(self, sorgu=""):
        return f"http://127.0.0.1:{self.port}/kasa{sorgu}"

    def baslat(self, sorgu="", argumanlar=(), tarayici=None, ortam=None, program=PROGRAM, masaustu=None):
        """Starts the launcher; tarayici is None, "kaydedici" or "chromium" (the one on PATH)."""
        yol = "/usr/bin:/bin"
        if tarayici:
            with open(os.path.join(self.bin, "chromium"), "w") as f:
                f.write({"kaydedici": KAYDEDICI, "devreden": DEVREDEN}.get(tarayici, CHROMIUM))
            os.chmod(os.path.join(self.bin, "chromium"), 0o755)
            yol = self.bin + ":" + yol
        else:
            yol = self.bin + ":" + yol  # an empty folder: no browser can be found
        e = {k: v for k, v in os.environ.items() if not k.startswith(("VORLEK_", "DBUS_", "XDG_"))}
        e.update(DISPLAY=self.ekran.ad, PATH=yol, VORLEK_VERI=self.veri,
                 VORLEK_BULUT_ADRES=self.adres(sorgu), PENCERE_TARAYICI_KAYIT=self.tarayici_kayit,
                 HOME=self.veri, NO_AT_BRIDGE="1",
                 # No print server but the test's own: a page never reaches the machine's printer.
                 CUPS_SERVER=os.path.join(self.veri, "yazici-yok.sock"))
        e.update(ortam or {})
        self.ortam = e
        onek = ["sh", "-c", MASAUSTU, SAHTE, masaustu] if masaustu else []
        self.program_adi = os.path.basename(program)
        s = subprocess.Popen(["dbus-run-session", "--", *onek, program, *argumanlar], env=e,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True)
        self.surecler.append(s)
        return s

    def launcher(self, s):
        """The launcher's own pid inside its D-Bus session."""
        return bekle(lambda: next((p for p in alt_surecler(s.pid)
                                   if komut(p).endswith(self.program_adi)), None), 10)

    def olaylar(self):
        return [satir.split(" | ")[0] for satir in oku(self.kayit).splitlines()]

    def olay_bekle(self, onek, sure=30.0, kac=1):
        return bekle(lambda: len([o for o in self.olaylar() if o.startswith(onek)]) >= kac, sure)

    def gunluk(self):
        return gunluk(self.veri)

    def pencere_kimligi(self, ad="BRENZA", sure=15):
        def bul():
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ad],
                               env=dict(os.environ, DISPLAY=self.ekran.ad), capture_output=True, text=True)
            return r.stdout.split()[-1] if r.stdout.split() else None
        return bekle(bul, sure)

    def tus(self, tus):
        pencere = self.pencere_kimligi()
        self.assertTrue(pencere, "no visible launcher window")
        e = dict(os.environ, DISPLAY=self.ekran.ad)
        if getattr(self, "pencere_yoneticisi", False):
            # Under a window manager GTK takes keys only through the focus, as a user's are.
            subprocess.run(["xdotool", "windowactivate", "--sync", pencere], env=e, timeout=10)
            subprocess.run(["xdotool", "key", tus], env=e, timeout=10)
            return
        # Sent to the window itself: another program's window may take the focus meanwhile.
        subprocess.run(["xdotool", "key", "--window", pencere, tus], env=e, timeout=10)

    def ekran_goruntusu(self, ad):
        yol = os.path.join(CIKTI, ad)
        subprocess.run(["import", "-display", self.ekran.ad, "-window", "root", yol], timeout=30)
        return yol

    def bitmesini_bekle(self, s, sure=30):
        try:
            return s.wait(sure)
        except subprocess.TimeoutExpired:
            self.fail("the launcher did not end")

    # ---- tests ----

    def test_window_shows_page_answers_bridge_and_toggles_full_screen(self):
        s = self.baslat()
        self.assertTrue(self.olay_bekle("yuklendi"), self.olaylar())
        self.assertTrue(self.olay_bekle("surum:"), self.olaylar())
        surum = next(o for o in self.olaylar() if o.startswith("surum:"))
        self.assertIn('"surum":"3.2.0"', surum)
        self.assertIn('"urun":"brenza"', surum)
        ua = next(satir for satir in oku(self.kayit).splitlines() if satir.startswith("yuklendi"))
        self.assertTrue(ua.endswith(" VorlekMasaustu/3.2.0 (brenza)"), ua)
        self.assertIn("yerleşik pencere açıldı (WebKitGTK)", self.gunluk())
        self.assertTrue(os.path.isdir(os.path.join(self.veri, "WebKit-uygulama")))
        self.assertTrue(os.path.exists(os.path.join(self.veri, "yerlesik.calisiyor")))
        time.sleep(0.5)
        self.ekran_goruntusu("pencere-uygulama.png")

        self.tus("F11")
        self.assertTrue(self.olay_bekle("tamekran:true:false"), self.olaylar())
        self.ekran_goruntusu("pencere-tam-ekran.png")
        self.tus("F11")
        self.assertTrue(self.olay_bekle("tamekran:false:false"), self.olaylar())

        # A page process that dies is started again with the page.
        sayfa = next(p for p in alt_surecler(self.launcher(s)) if "WebKitWebProcess" in komut(p))
        os.kill(sayfa, signal.SIGKILL)
        self.assertTrue(self.olay_bekle("yuklendi", kac=2), self.olaylar())
        self.assertIn("sayfa işlemi beklenmedik biçimde kapandı, sayfa yeniden yükleniyor", self.gunluk())

        # A session end (SIGTERM) closes the window cleanly and leaves no running marker.
        os.kill(self.launcher(s), signal.SIGTERM)
        self.bitmesini_bekle(s)
        self.assertFalse(os.path.exists(os.path.join(self.veri, "yerlesik.calisiyor")))

    def test_a_cookie_with_an_expiry_outlives_the_window_and_a_session_cookie_does_not(self):
        # Two starts on one data folder: the second sends what the first kept.
        for gonderilen in ("cerez:hatirla=yok,oturum=yok", "cerez:hatirla=evet,oturum=yok"):
            with open(self.kayit, "w"):
                pass
            s = self.baslat("?cerez=1")
            self.assertTrue(self.olay_bekle("cerez:"), self.olaylar())
            self.assertTrue(self.olay_bekle("yuklendi"), self.olaylar())
            self.assertEqual([o for o in self.olaylar() if o.startswith("cerez:")], [gonderilen])
            os.kill(self.launcher(s), signal.SIGTERM)
            self.bitmesini_bekle(s)
        self.assertTrue(os.path.isfile(os.path.join(self.veri, "WebKit-uygulama", "cerezler.sqlite")))

    def test_hang_up_and_interrupt_end_the_window_cleanly(self):
        # The terminal or the session going (SIGHUP) and Ctrl+C (SIGINT) are no crashes.
        for no in (signal.SIGHUP, signal.SIGINT):
            with open(self.kayit, "w"):
                pass
            s = self.baslat()
            self.assertTrue(self.olay_bekle("yuklendi"), self.olaylar())
            os.kill(self.launcher(s), no)
            self.bitmesini_bekle(s)
            self.assertFalse(os.path.exists(os.path.join(self.veri, "yerlesik.calisiyor")), no)
            self.assertFalse(os.path.exists(os.path.join(self.veri, "yerlesik.cokme")), no)

    def test_a_page_that_keeps_crashing_gets_a_page_that_says_so(self):
        s = self.baslat()
        self.assertTrue(self.olay_bekle("yuklendi"), self.olaylar())
        # Three reloads within the minute; the fourth end of the page's process stops them.
        for kez in range(1, 5):
            sayfa = bekle(lambda: next((p for p in alt_surecler(self.launcher(s))
                                        if "WebKitWebProcess" in komut(p)), None), 15)
            self.assertTrue(sayfa, f"no page process ({kez})")
            os.kill(sayfa, signal.SIGKILL)
            if kez < 4:
                self.assertTrue(self.olay_bekle("yuklendi", kac=kez + 1), self.olaylar())
        self.assertTrue(bekle(lambda: "sayfa işlemi yine kapandı, sayfa yeniden yüklenmiyor"
                              in self.gunluk(), 15), self.gunluk())
        time.sleep(1.5)
        self.ekran_goruntusu("pencere-sayfa-kapandi.png")
        # Its "Yeniden dene" opens the application's page again.
        pencere = self.pencere_kimligi()
        e = dict(os.environ, DISPLAY=self.ekran.ad)
        subprocess.run(["xdotool", "key", "--window", pencere, "Tab", "Return"], env=e, timeout=10)
        self.assertTrue(self.olay_bekle("yuklendi", kac=5), self.olaylar())
        os.kill(self.launcher(s), signal.SIGTERM)
        self.bitmesini_bekle(s)

    def test_an_unreachable_address_gets_a_turkish_page_that_tries_again(self):
        # The cloud product's server is not there yet (no network): a Turkish page instead of
        # the engine's English one, and the page opens by itself once the server answers.
        port = bos_port()
        adres = f"http://127.0.0.1:{port}/kasa"
        s = self.baslat(ortam={"VORLEK_BULUT_ADRES": adres})
        self.assertTrue(bekle(lambda: f"sayfa açılamadı: {adres}" in self.gunluk(), 30),
                        self.gunluk())
        time.sleep(1)
        self.ekran_goruntusu("pencere-sayfa-acilamadi.png")
        self.assertEqual(self.olaylar(), [])
        sunucu = subprocess.Popen(
            ["php", "-S", f"127.0.0.1:{port}", os.path.join(BURASI, "sunucu.php")],
            env=dict(os.environ, PENCERE_KAYIT=self.kayit), cwd=BURASI,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.assertTrue(self.olay_bekle("yuklendi", sure=40), self.olaylar())
            os.kill(self.launcher(s), signal.SIGTERM)
            self.bitmesini_bekle(s)
        finally:
            sunucu.terminate()
            sunucu.wait(10)

    def test_the_first_window_fits_a_small_screen(self):
        kendi = OzelEkran(boyut="1280x800")
        try:
            s = self.baslat(ortam={"DISPLAY": kendi.ad})
            self.assertTrue(self.olay_bekle("yuklendi"), self.olaylar())
            e = dict(self.ortam, DISPLAY=kendi.ad)
            pencere = bekle(lambda: subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "BRENZA"], env=e,
                capture_output=True, text=True, timeout=10).stdout.split())
            self.assertTrue(pencere)
            geometri = subprocess.run(["xdotool", "getwindowgeometry", "--shell", pencere[0]], env=e,
                                      capture_output=True, text=True, timeout=10).stdout
            boy = dict(x.split("=") for x in geometri.split())
            self.assertLessEqual(int(boy["WIDTH"]), 1280, geometri)
            self.assertLessEqual(int(boy["HEIGHT"]), 800, geometri)
            os.kill(self.launcher(s), signal.SIGTERM)
            self.bitmesini_bekle(s)
        finally:
            kendi.kapat()

    def test_display_going_away_is_no_crash(self):
        # Logging out ends the X server under the window: the launcher ends with it, and that
        # end must not count as a crash of the embedded window.
        kendi = OzelEkran()
        try:
            s = self.baslat(ortam={"DISPLAY": kendi.ad})
            self.assertTrue(self.olay_bekle("yuklendi"), self.olaylar())
            self.assertTrue(os.path.exists(os.path.join(self.veri, "yerlesik.calisiyor")))
        finally:
            kendi.kapat()
        self.bitmesini_bekle(s)
        self.assertFalse(os.path.exists(os.path.join(self.veri, "yerlesik.calisiyor")))

    def ust_kenar_rengi(self, ad):
        """The colour just below the top edge of the launcher's window, from a screenshot."""
        e = dict(os.environ, DISPLAY=self.ekran.ad)
        cikti = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.pencere_kimligi()],
                               env=e, capture_output=True, text=True, timeout=10).stdout
        g = dict(satir.split("=", 1) for satir in cikti.split())
        x, y = int(g["X"]) + int(g["WIDTH"]) // 2, int(g["Y"]) + 12
        renk = subprocess.run(["convert", self.ekran_goruntusu(ad), "-format", f"%[pixel:p{{{x},{y}}}]", "info:"],
                              capture_output=True, text=True, timeout=30).stdout
        r, g, b = (int(float(k)) for k in renk.strip()[renk.index("(") + 1:-1].split(",")[:3])
        return r, g, b

    def tam_ekran_baslangicindan_cik(self, onek):
        """Starts in full screen, leaves it with F11 and checks that the frame came back."""
        # The page is green (#1f6f5c) to its top edge: a title bar above it is another colour.
        def sayfa(renk):
            r, g, b = renk
            return g > r + 50 and g > b + 10
        with open(os.path.join(self.veri, "durum.json"), "w") as f:
            f.write('{"tam_ekran_baslat": true}')
        s = self.baslat()
        self.assertTrue(self.olay_bekle("ayar:true:false"), self.olaylar())
        time.sleep(0.5)
        renk = self.ust_kenar_rengi(f"{onek}-baslangic.png")
        self.assertTrue(sayfa(renk), renk)
        self.tus("F11")
        self.assertTrue(self.olay_bekle("tamekran:false:false"), self.olaylar())
        time.sleep(0.5)
        renk = self.ust_kenar_rengi(f"{onek}-cikis.png")
        self.assertFalse(sayfa(renk), renk)
        self.tus("F11")
        self.assertTrue(self.olay_bekle("tamekran:true:false"), self.olaylar())
        os.kill(self.launcher(s), signal.SIGTERM)
        self.bitmesini_bekle(s)

    def test_leaving_a_full_screen_start_brings_the_frame_back(self):
        self.tam_ekran_baslangicindan_cik("pencere-tam-ekran")

    @unittest.skipUnless(shutil.which("openbox") and shutil.which("xprop"), "needs openbox and xprop")
    def test_leaving_a_full_screen_start_brings_the_frame_back_under_a_window_manager(self):
        kendi = OzelEkran()
        e = dict(os.environ, DISPLAY=kendi.ad)
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=e, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        onceki, self.ekran = self.ekran, kendi
        self.pencere_yoneticisi = True
        try:
            self.assertTrue(bekle(lambda: "window id" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=e, capture_output=True,
                text=True, timeout=10).stdout, 20), "openbox did not start")
            self.tam_ekran_baslangicindan_cik("pencere-tam-ekran-wm")
        finally:
            self.ekran, self.pencere_yoneticisi = onceki, False
            wm.terminate()
            wm.wait(10)
            kendi.kapat()

    def test_kiosk_window_stays_full_screen(self):
        s = self.baslat(argumanlar=["--kiosk"])
        self.assertTrue(self.olay_bekle("ayar:true:true"), self.olaylar())
        time.sleep(0.5)
        self.ekran_goruntusu("pencere-kiosk.png")
        self.tus("F11")
        time.sleep(1.0)
        self.assertFalse([o for o in self.olaylar() if o.startswith("tamekran:false")])
        os.kill(self.launcher(s), signal.SIGTERM)
        self.bitmesini_bekle(s)

    def test_a_kiosk_window_refuses_the_users_close_with_a_hint_and_ends_on_an_exit_request(self):
        masaustu = os.path.join(self.veri, "masaustu.txt")
        s = self.baslat(argumanlar=["--kiosk"], masaustu=masaustu)
        self.assertTrue(self.olay_bekle("ayar:true:true"), self.olaylar())
        e = dict(self.ortam, DBUS_SESSION_BUS_ADDRESS=bekle(lambda: next(
            (x[6:] for x in oku(masaustu).splitlines() if x.startswith("adres ")), None)))
        ipucu = ("BRENZA Kasa|Kasa kipinde program kapatılamaz. Kasa kipinden çıkmak için "
                 "“BRENZA Kasa Servis paneli”nde Bakım › “Kasa kipini kapat”ı, sonra Durum › "
                 "“Açık programı kapat”ı seçin.")
        pencere = self.pencere_kimligi("BRENZA")
        self.assertTrue(pencere)
        subprocess.run([SAHTE, "kapat", pencere], env=e, timeout=10)
        self.assertTrue(bekle(lambda: ipucu in oku(masaustu)), oku(masaustu))
        self.assertIsNone(s.poll())
        self.assertTrue(self.pencere_kimligi("BRENZA"))
        self.assertIn("kasa kipinde pencereyi kapatma isteği geri çevrildi", self.gunluk())
        # The service panel's "Açık programı kapat" (an exit request) still ends it, cleanly.
        with open(os.path.join(self.veri, "cikis.istek"), "w") as f:
            f.write("1")
        self.assertEqual(self.bitmesini_bekle(s), 0)
        self.assertFalse(os.path.exists(os.path.join(self.veri, "yerlesik.calisiyor")))

    def test_kiosk_prints_without_a_dialog_and_a_desk_window_asks(self):
        # (kiosk, the printer, what happens, the log's reason for a dialog): the printer is GTK's
        # file printer, none at all, or the default printer of a print server of the test's own
        # that takes no jobs; a dialog that shows prints nothing until the user answers it.
        durumlar = [(True, "dosya", "dosya", None),
                    (True, None, "pencere", "varsayılan yazıcı yok"),
                    (False, "dosya", "pencere", None)]
        if shutil.which("cupsd") and shutil.which("cupsreject") and os.geteuid() == 0:
            durumlar.append((True, "reddeden", "pencere", "varsayılan yazıcı iş kabul etmiyor"))
        for kiosk, yazici, beklenen, neden in durumlar:
            with self.subTest(kiosk=kiosk, yazici=yazici):
                self.veri = tempfile.mkdtemp(prefix="veri-", dir=self.gecici)  # a log of its own
                dosya = os.path.join(self.veri, "sayfa.pdf")
                ortam = {"VORLEK_YAZDIRMA_DOSYASI": dosya} if yazici == "dosya" else {}
                basilanlar = lambda: [dosya] if os.path.exists(dosya) else []
                if yazici == "reddeden":
                    sunucu = YaziciSunucusu(os.path.join(self.veri, "cups"))
                    self.addCleanup(sunucu.kapat)
                    subprocess.run(["cupsreject", "-h", sunucu.soket, "Fis"], check=True, timeout=30)
                    ortam.update(sunucu.ortam)
                    basilanlar = sunucu.isler
                s = self.baslat("?yazdir=1", argumanlar=["--kiosk"] if kiosk else [], ortam=ortam)
                self.assertTrue(self.olay_bekle("yazdiriliyor"), self.olaylar())
                if beklenen == "dosya":
                    self.assertTrue(bekle(lambda: "varsayılan yazıcıya gönderiliyor" in self.gunluk(), 15),
                                    self.gunluk())
                    self.assertTrue(bekle(lambda: pdf_mi(dosya), 15), self.gunluk())
                    self.assertIsNone(self.pencere_kimligi("^(Yazdır|Print)$", sure=1))
                else:
                    self.assertTrue(self.pencere_kimligi("^(Yazdır|Print)$"), "no print dialog")
                    if not kiosk:
                        self.ekran_goruntusu("pencere-yazdir.png")
                    self.assertNotIn("varsayılan yazıcıya gönderiliyor", self.gunluk())
                    if neden:
                        self.assertIn(neden + ", yazdırma penceresi açılıyor", self.gunluk())
                    time.sleep(1.0)
                    self.assertEqual(basilanlar(), [])
                os.killpg(s.pid, signal.SIGKILL)
                s.wait(10)
                with open(self.kayit, "w"):
                    pass

    def test_new_windows_to_other_sites_go_to_the_default_program(self):
        # The desktop's default handler for web and mail addresses is a recording script.
        kaydedici = os.path.join(self.bin, "varsayilan")
        kayit = os.path.join(self.veri, "varsayilan.txt")
        ortam_kayit = os.path.join(self.veri, "varsayilan-ortam.txt")
        with open(kaydedici, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> {kayit}\n"
                    f"env | grep -E '^(WEBKIT_DISABLE_DMABUF_RENDERER|WEBKIT_WEB_RENDER_DEVICE_FILE|GDK_GL|"
                    f"__EGL_VENDOR_LIBRARY_FILENAMES|LD_PRELOAD)=' "
                    f">> {ortam_kayit}\n")
        os.chmod(kaydedici, 0o755)
        paylasim = os.path.join(self.veri, "paylasim")
        os.makedirs(os.path.join(paylasim, "applications"))
        with open(os.path.join(paylasim, "applications", "kaydedici.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Kaydedici\n"
                    f"Exec={kaydedici} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;\n")
        with open(os.path.join(paylasim, "applications", "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/https=kaydedici.desktop\n"
                    "x-scheme-handler/mailto=kaydedici.desktop\n")
        s = self.baslat("?ac=1", ortam={"XDG_DATA_HOME": paylasim,
                                        "XDG_CONFIG_HOME": os.path.join(self.veri, "ayar")})
        # The application's own address opens in a pop-up window, and so does a blank window
        # that the page fills itself; the application's page stays as it was.
        self.assertTrue(self.olay_bekle("yuklendi?ikinci=1"), self.olaylar())
        self.assertTrue(self.olay_bekle("fis:acildi"), self.olaylar())
        self.assertTrue(self.pencere_kimligi("Fiş 42"), "the receipt's window did not appear")
        time.sleep(0.5)
        self.ekran_goruntusu("pencere-fis.png")
        self.assertTrue(self.pencere_kimligi("BRENZA"), "the application's window is gone")
        self.assertEqual([o for o in self.olaylar() if o.startswith("yuklendi")],
                         ["yuklendi?ac=1", "yuklendi?ikinci=1"])
        self.assertTrue(bekle(lambda: len(oku(kayit).splitlines()) >= 2), oku(kayit))
        time.sleep(0.5)
        self.assertEqual(sorted(oku(kayit).splitlines()),
                         ["https://yardim.ornek.com.tr/sss?konu=kasa", "mailto:destek@ornek.com.tr"])
        # What the launcher sets for its own web view does not reach the programs it opens.
        self.assertEqual([x for x in oku(ortam_kayit).splitlines() if x.split("=")[0] not in os.environ], [])
        os.kill(self.launcher(s), signal.SIGTERM)
        self.bitmesini_bekle(s)

    @unittest.skipUnless(os.path.exists(SAHTE), "needs the stand-in tray host")
    def test_tray_product_hides_to_the_tray_and_quits_from_its_menu(self):
        masaustu = os.path.join(self.veri, "masaustu.txt")
        program = os.path.join(DERLEME, "quenda")
        s = self.baslat("?tepsi=1", program=program, masaustu=masaustu)
        self.assertTrue(self.olay_bekle("bildirildi"), self.olaylar())
        oge = bekle(lambda: next((x[4:] for x in oku(masaustu).splitlines() if x.startswith("oge ")), None))
        self.assertTrue(oge, oku(masaustu))
        ad, yol = oge.split()
        e = dict(self.ortam, DBUS_SESSION_BUS_ADDRESS=next(
            x[6:] for x in oku(masaustu).splitlines() if x.startswith("adres ")))

        def bildirimler():
            return [x[9:] for x in oku(masaustu).splitlines() if x.startswith("bildirim ")]

        # The page's notification: the title cut to 63 UTF-16 units, an empty body as " ".
        self.assertTrue(bekle(lambda: "B" * 63 + "| " in bildirimler()), bildirimler())
        # This server reads bodies as markup: the page's text arrives escaped.
        self.assertIn("İade|Sipariş &lt;12&gt; &amp; iade", bildirimler())
        baslik = lambda: subprocess.run([SAHTE, "baslik", ad, yol], env=e, capture_output=True,
                                        text=True, timeout=10).stdout.strip()
        self.assertTrue(bekle(lambda: baslik() == "QUENDA — 3 okunmamış ileti"), baslik())
        # The window's own title carries the count, for desktops whose tray shows no title.
        pencere_adi = lambda: subprocess.run(["xdotool", "getwindowname", self.pencere_kimligi("QUENDA")],
                                             env=self.ortam, capture_output=True, text=True,
                                             timeout=10).stdout.strip()
        self.assertTrue(bekle(lambda: pencere_adi() == "QUENDA (3)"), pencere_adi())

        # The close button hides the window to the tray, with the hint the first time only
        # (its apostrophe escaped for this markup-reading server).
        ipucu = ("QUENDA çalışmaya devam ediyor|Yeni iletiler geldiğinde bildirim alırsınız. Kapatmak "
                 "için saat yanındaki simgeye sağ tıklayıp Çıkış&apos;ı seçin.")
        for kez in (1, 2):
            pencere = self.pencere_kimligi("QUENDA")
            self.assertTrue(pencere, f"window not visible ({kez})")
            subprocess.run([SAHTE, "kapat", pencere], env=e, timeout=10)
            self.assertTrue(bekle(lambda: not self.pencere_kimligi("QUENDA", 0.5)), f"not hidden ({kez})")
            self.assertIsNone(s.poll())
            self.assertEqual(bildirimler().count(ipucu), 1, bildirimler())
            if kez == 1:
                # A second start brings the running window back.
                subprocess.run([program], env={k: v for k, v in e.items() if k != "DBUS_SESSION_BUS_ADDRESS"},
                               timeout=20, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        # "Uygulama ayarları…" brings the window back and opens the page's settings.
        self.assertEqual(subprocess.run([SAHTE, "menu", ad, yol, "Uygulama ayarları…"], env=e,
                                        timeout=10).returncode, 0)
        self.assertTrue(self.olay_bekle("olay:ayarlar"), self.olaylar())
        self.assertTrue(self.pencere_kimligi("QUENDA"))
        self.assertEqual(subprocess.run([SAHTE, "menu", ad, yol, "Çıkış"], env=e, timeout=10).returncode, 0)
        self.assertEqual(self.bitmesini_bekle(s), 0)

    def ikinci_sunucu(self):
        """The test page's server once more, on a port of its own (another origin); its port."""
        port = bos_port()
        php = subprocess.Popen(
            ["php", "-S", f"127.0.0.1:{port}", os.path.join(BURASI, "sunucu.php")],
            env=dict(os.environ, PENCERE_KAYIT=self.kayit), cwd=BURASI,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (php.terminate(), php.wait(10)))
        self.assertTrue(bekle(lambda: port_acik(port), 10), "the second server did not start")
        return port

    @unittest.skipUnless(os.path.exists(SAHTE), "needs the stand-in tray host")
    def test_only_the_applications_top_documents_speak_to_the_launcher(self):
        # A second server on another port: another origin, whose page the application embeds.
        diger = self.ikinci_sunucu()
        masaustu = os.path.join(self.veri, "masaustu.txt")
        program = os.path.join(DERLEME, "quenda")
        s = self.baslat(f"?tepsi=1&acilir=1&cerceve=http://127.0.0.1:{diger}/cerceve",
                        program=program, masaustu=masaustu)
        self.assertTrue(self.olay_bekle("bildirildi"), self.olaylar())
        oge = bekle(lambda: next((x[4:] for x in oku(masaustu).splitlines() if x.startswith("oge ")), None))
        self.assertTrue(oge, oku(masaustu))
        ad, yol = oge.split()
        e = dict(self.ortam, DBUS_SESSION_BUS_ADDRESS=next(
            x[6:] for x in oku(masaustu).splitlines() if x.startswith("adres ")))
        baslik = lambda: subprocess.run([SAHTE, "baslik", ad, yol], env=e, capture_output=True,
                                        text=True, timeout=10).stdout.strip()
        self.assertTrue(bekle(lambda: baslik() == "QUENDA — 3 okunmamış ileti"), baslik())
        # The window's own title carries the count, for desktops whose tray shows no title.
        pencere_adi = lambda: subprocess.run(["xdotool", "getwindowname", self.pencere_kimligi("QUENDA")],
                                             env=self.ortam, capture_output=True, text=True,
                                             timeout=10).stdout.strip()
        self.assertTrue(bekle(lambda: pencere_adi() == "QUENDA (3)"), pencere_adi())

        # The frame has no bridge, and nothing it tries reaches the launcher.
        self.assertTrue(self.olay_bekle("cerceve:bitti"), self.olaylar())
        self.assertIn("cerceve:kopru:yok:yok", self.olaylar())
        self.assertIn("cerceve:ust:engellendi", self.olaylar())
        # The pop-up of the application's own page has a bridge of its own: its call is
        # answered there, while its title counts for nothing.
        self.assertTrue(self.olay_bekle("acilir-surum:"), self.olaylar())
        cevap = next(o for o in self.olaylar() if o.startswith("acilir-surum:"))
        self.assertIn('"urun":"quenda"', cevap)
        self.assertTrue(self.pencere_kimligi("Kasa"), "the pop-up's window did not appear")
        # So does one opened without a way back to its opener; its close closes only itself.
        self.assertTrue(self.olay_bekle("acilir2-surum:"), self.olaylar())
        time.sleep(1.5)
        self.assertIsNone(s.poll(), "a frame closed the window")
        self.assertEqual(baslik(), "QUENDA — 3 okunmamış ileti")
        durum = oku(os.path.join(self.veri, "durum.json"))
        self.assertNotIn("tam_ekran_baslat", durum)
        surumler = [o for o in self.olaylar() if o.startswith("surum:")]
        self.assertTrue(surumler and all('"urun":"quenda"' in o for o in surumler), surumler)
        self.ekran_goruntusu("pencere-cerceve-acilir.png")
        self.assertEqual(subprocess.run([SAHTE, "menu", ad, yol, "Çıkış"], env=e, timeout=10).returncode, 0)
        self.assertEqual(self.bitmesini_bekle(s), 0)

    def test_a_frame_of_another_site_gets_no_bridge_through_the_window_or_a_pop_up(self):
        # What a frame of another local server tries without a click: sending the window to a
        # page of its own server (another port is another site), or opening the application's
        # own page as a pop-up (that site's window, whatever it shows). Neither page finds the
        # bridge or the product's descriptor, and nothing it asks, through the bridge's own
        # listener either, is answered or changes a setting.
        diger = self.ikinci_sunucu()
        ic = lambda adres: urllib.parse.quote(adres, safe="")
        durumlar = [
            ("ust", f"http://127.0.0.1:{diger}/cerceve?ust=" + ic(f"http://127.0.0.1:{diger}/kasa?ic=ust")),
            ("yacilir", f"http://127.0.0.1:{diger}/cerceve?sayfa=" +
             ic(f"http://127.0.0.1:{self.port}/kasa?ic=yacilir")),
        ]
        for ad, cerceve in durumlar:
            with self.subTest(ad):
                self.veri = tempfile.mkdtemp(prefix="veri-", dir=self.gecici)
                s = self.baslat("?cerceve=" + ic(cerceve))
                self.assertTrue(self.olay_bekle(ad + "-bitti"), self.olaylar())
                self.assertIn(ad + "-kopru:yok:yok", self.olaylar())
                self.assertFalse([o for o in self.olaylar() if o.startswith(ad + "-yanit")], self.olaylar())
                self.assertNotIn("tam_ekran_baslat", oku(os.path.join(self.veri, "durum.json")))
                self.assertNotIn("ayar: tam ekranda", self.gunluk())
                self.assertIsNone(s.poll())
                if ad == "yacilir":
                    self.ekran_goruntusu("pencere-yabanci-acilir.png")
                os.kill(self.launcher(s), signal.SIGTERM)
                self.bitmesini_bekle(s)
                with open(self.kayit, "w"):
                    pass

    @unittest.skipUnless(os.path.exists(SAHTE), "needs the stand-in window manager's close")
    def test_pop_ups_that_are_not_the_applications_neither_speak_nor_print_without_a_dialog(self):
        # A second server on another port: another site, on 127.0.0.1 like every local server.
        diger = self.ikinci_sunucu()
        e = dict(os.environ, DISPLAY=self.ekran.ad)
        yabanci = urllib.parse.quote(f"http://127.0.0.1:{diger}/kasa?ic=yabanci", safe="")
        cerceve = urllib.parse.quote(f"http://127.0.0.1:{diger}/cerceve?acilir=1", safe="")
        # (case, what the kiosk window's page opens, the event that says it asked to print): a
        # pop-up of another site, a blank pop-up that a frame of another site writes, and the
        # application's own page that a frame of another site opens (that site's window).
        kendi = urllib.parse.quote(f"http://127.0.0.1:{self.port}/kasa?ic=yabanci", safe="")
        acan = urllib.parse.quote(f"http://127.0.0.1:{diger}/cerceve?sayfa={kendi}", safe="")
        durumlar = [("site", "yabanci=" + yabanci, "yabanci-yazdiriliyor"),
                    ("cerceve", "cerceve=" + cerceve, "cerceve:acilir:yazdiriliyor"),
                    ("acan", "cerceve=" + acan, "yabanci-yazdiriliyor")]
        for durum, sorgu, olay in durumlar:
            with self.subTest(durum):
                self.veri = tempfile.mkdtemp(prefix="veri-", dir=self.gecici)
                dosya = os.path.join(self.veri, "sayfa.pdf")
                s = self.baslat("?" + sorgu, argumanlar=["--kiosk"], ortam={"VORLEK_YAZDIRMA_DOSYASI": dosya})
                self.assertTrue(self.olay_bekle(olay), self.olaylar())
                # Its print asks, though the kiosk window has a printer; closed, it prints nothing.
                dialog = self.pencere_kimligi("^(Yazdır|Print)$", 20)
                self.assertTrue(dialog, self.gunluk())
                self.assertIn("uygulamanın sayfası olmayan bir sayfa yazdırmak istedi", self.gunluk())
                subprocess.run([SAHTE, "kapat", dialog], env=e, timeout=10)
                self.assertTrue(bekle(lambda: not self.pencere_kimligi("^(Yazdır|Print)$", 0.5), 15))
                time.sleep(2.0)
                self.assertFalse(os.path.exists(dosya))
                self.assertNotIn("varsayılan yazıcıya gönderiliyor", self.gunluk())
                # The other site's pop-up finds neither the bridge's script nor an answer.
                if durum in ("site", "acan"):
                    self.assertIn("yabanci-kopru:yok", self.olaylar())
                    self.assertFalse([o for o in self.olaylar() if o.startswith("yabanci-surum")], self.olaylar())
                self.assertIsNone(s.poll())
                os.kill(self.launcher(s), signal.SIGTERM)
                self.bitmesini_bekle(s)
                with open(self.kayit, "w"):
                    pass

    def test_pages_draw_with_webgl_and_webgl2(self):
        # The window renders without hardware acceleration; a page that asks for a GL
        # context still gets one that draws: a red triangle over a blue ground.
        s = self.baslat(ortam={"VORLEK_BULUT_ADRES": f"http://127.0.0.1:{self.port}/webgl"})
        self.assertTrue(self.olay_bekle("webgl", kac=2), self.olaylar())
        for tur in ("webgl", "webgl2"):
            sonuc = next((o for o in self.olaylar() if o.split(" ")[0] == tur), None)
            self.assertEqual(sonuc, f"{tur} merkez=255,0,0 kose=0,0,255 hata=0", self.olaylar())

        # And the window shows both drawings: red and blue pixels of two 64 x 64 canvases.
        def renkler():
            cikti = subprocess.run(["convert", self.ekran_goruntusu("pencere-webgl.png"), "-format", "%c",
                                    "histogram:info:-"], capture_output=True, text=True, timeout=30).stdout
            say = {"#FF0000": 0, "#0000FF": 0}
            for satir in cikti.splitlines():
                for renk in say:
                    if renk in satir.upper():
                        say[renk] += int(satir.split(":")[0])
            return say
        self.assertTrue(bekle(lambda: min(renkler().values()) > 2 * 400, 10, 0.5), renkler())
        os.kill(self.launcher(s), signal.SIGTERM)
        self.bitmesini_bekle(s)

    def test_the_gl_driver_is_loaded_only_for_a_page_that_asks_for_gl(self):
        # The first start learns what the EGL display answers (and loads the driver as ever);
        # later starts of a plain page go without it, and a WebGL page still draws.
        def web_sureci(s):
            return bekle(lambda: next((p for p in alt_surecler(self.launcher(s))
                                       if komut(p).endswith("WebKitWebProcess")), None), 10)

        def surucu_yuklu(pid):
            with open(f"/proc/{pid}/maps") as f:
                return any(a in satir for satir in f for a in ("_dri.so", "libgallium", "libLLVM"))

        for baslangic, yuklu in (("ilk", True), ("sonraki", False)):
            with self.subTest(baslangic):
                s = self.baslat()
                self.assertTrue(self.olay_bekle("yuklendi"), self.olaylar())
                sayfa = web_sureci(s)
                if yuklu:
                    # The display may be set up after the load event on a busy machine.
                    self.assertTrue(bekle(lambda: surucu_yuklu(sayfa)))
                else:
                    self.assertFalse(surucu_yuklu(sayfa))
                os.kill(self.launcher(s), signal.SIGTERM)
                self.assertEqual(self.bitmesini_bekle(s), 0)
                with open(self.kayit, "w"):
                    pass
        s = self.baslat(ortam={"VORLEK_BULUT_ADRES": f"http://127.0.0.1:{self.port}/webgl"})
        self.assertTrue(self.olay_bekle("webgl", kac=2), self.olaylar())
        self.assertEqual(sorted(o for o in self.olaylar() if o.startswith("webgl")),
                         ["webgl merkez=255,0,0 kose=0,0,255 hata=0",
                          "webgl2 merkez=255,0,0 kose=0,0,255 hata=0"])
        sayfa = web_sureci(s)
        self.assertTrue(bekle(lambda: surucu_yuklu(sayfa)))
        os.kill(self.launcher(s), signal.SIGTERM)
        self.bitmesini_bekle(s)

        # EGL settings of the user's own are left to Mesa's vendor as they are.
        s = self.baslat(ortam={"__EGL_VENDOR_LIBRARY_DIRS": "/usr/share/glvnd/egl_vendor.d"})
        self.assertTrue(self.olay_bekle("yuklendi"), self.olaylar())
        with open(f"/proc/{web_sureci(s)}/environ", "rb") as f:
            ortam = f.read().split(b"\0")
        self.assertNotIn("__EGL_VENDOR_LIBRARY_FILENAMES", b" ".join(ortam).decode(errors="replace"))
        os.kill(self.launcher(s), signal.SIGTERM)
        self.bitmesini_bekle(s)

    def test_without_the_vendor_library_the_web_process_keeps_mesas_vendor(self):
        # A program folder without the library (a copy of the executable alone): nothing is
        # put in front of Mesa's vendor, and WebGL draws as it always did.
        klasor = tempfile.mkdtemp(prefix="program-", dir=self.gecici)
        program = os.path.join(klasor, "brenza")
        shutil.copy(PROGRAM, program)
        s = self.baslat(program=program,
                        ortam={"VORLEK_BULUT_ADRES": f"http://127.0.0.1:{self.port}/webgl"})
        self.assertTrue(self.olay_bekle("webgl", kac=2), self.olaylar())
        self.assertEqual(sorted(o for o in self.olaylar() if o.startswith("webgl")),
                         ["webgl merkez=255,0,0 kose=0,0,255 hata=0",
                          "webgl2 merkez=255,0,0 kose=0,0,255 hata=0"])
        web = bekle(lambda: next((p for p in alt_surecler(self.launcher(s))
                                  if komut(p).endswith("WebKitWebProcess")), None), 10)
        with open(f"/proc/{web}/environ", "rb") as f:
            self.assertNotIn(b"__EGL_VENDOR_LIBRARY_FILENAMES=", f.read())
        self.assertFalse(os.path.exists(os.path.join(self.veri, ".cache", "vorlek", "egl-surucu")))
        os.kill(self.launcher(s), signal.SIGTERM)
        self.bitmesini_bekle(s)

    def ornek_uygulamayi_kur(self):
        """The sample application set up for a shop, as the setup screen would do it."""
        istek = {"kip": "masaustu", "urun": "orbeno", "firma": "Deneme Market", "ad": "Ayşe Yılmaz",
                 "eposta": "ayse@ornek.com.tr", "parola": "Gizli-Parola-1", "telefon": "05551112233"}
        os.makedirs(os.path.join(self.veri, "depo"), exist_ok=True)
        kur = subprocess.run(["php", os.path.join(KAYNAK, "app", "cli", "masaustu.php"), "kur"],
                             input=json.dumps(istek), capture_output=True, text=True, timeout=60,
                             cwd=os.path.join(KAYNAK, "app"),
                             env=dict(os.environ, TULVIK_CONFIG=os.path.join(self.veri, "config.php"),
                                      TULVIK_DEPO=os.path.join(self.veri, "depo"), TULVIK_URUN="orbeno"))
        self.assertTrue(json.loads(kur.stdout.strip().splitlines()[-1])["ok"], kur.stdout + kur.stderr)

    def php_ortami(self):
        """What the launcher gives the application's PHP: its configuration, storage and product."""
        return dict(os.environ, TULVIK_CONFIG=os.path.join(self.veri, "config.php"),
                    TULVIK_DEPO=os.path.join(self.veri, "depo"), TULVIK_URUN="orbeno")

    def kasa_ayarla(self, ayarlar):
        """Stores the till's settings through the application's own code, as its settings
        screen does once it is saved."""
        betik = ("require 'lib/kasa.php'; $vt = vtAc(); semaHazirla($vt);"
                 "echo json_encode(ayarlariYaz($vt, json_decode(stream_get_contents(STDIN), true)));")
        r = subprocess.run(["php", "-r", betik], input=json.dumps(ayarlar), capture_output=True, text=True,
                           timeout=60, cwd=os.path.join(KAYNAK, "app"), env=self.php_ortami())
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def uygulama_gunlugu(self):
        klasor = os.path.join(self.veri, "depo", "logs")
        return "".join(oku(os.path.join(klasor, ad)) for ad in sorted(os.listdir(klasor))) \
            if os.path.isdir(klasor) else ""

    def satislar(self):
        """The sales that the till recorded: (receipt number, total) from its log."""
        sonuc = []
        for satir in self.uygulama_gunlugu().splitlines():
            parca = satir.split(" satış ", 1)
            if len(parca) == 2 and ": " in parca[1]:
                no, geri = parca[1].split(": ", 1)
                sonuc.append((no, geri.split(" TL", 1)[0]))
        return sonuc

    def yaz(self, pencere, *tuslar, metin=None, gecikme=12):
        """Keys (xdotool names) or typed text, sent to the window itself."""
        e = dict(os.environ, DISPLAY=self.ekran.ad)
        if metin is not None:
            subprocess.run(["xdotool", "type", "--window", pencere, "--delay", str(gecikme), metin],
                           env=e, timeout=30)
        if tuslar:
            subprocess.run(["xdotool", "key", "--window", pencere, "--delay", "150", *tuslar],
                           env=e, timeout=30)

    def kasayi_ac(self, argumanlar, ortam):
        """Starts ORBENO on the sample till, set to print receipts on the system's printer,
        signs the administrator in when the till asks for a login, and returns the launcher's
        process and its window."""
        self.ornek_uygulamayi_kur()
        self.kasa_ayarla({"yazici": "sistem", "kagit": "80", "fis_basligi": "Atatürk Cad. 12 Kadıköy"})
        s = self.baslat(program=os.path.join(DERLEME, "orbeno"), argumanlar=argumanlar, ortam=ortam)
        self.assertTrue(bekle(lambda: "uygulama açıldı http://127.0.0.1:" in self.gunluk()), self.gunluk())
        adres = next(x for x in self.gunluk().splitlines() if "uygulama açıldı http://" in x).split()[-1]
        pencere = self.pencere_kimligi("ORBENO", 30)
        self.assertTrue(pencere, "no till window")
        time.sleep(3.0)  # the till's page and its scripts
        with urllib.request.urlopen(adres, timeout=10) as y:
            sayfa = y.read().decode()
        if 'id="giris"' in sayfa:
            # The sign-in's fields are typed slowly, so that they are not taken for a scan. A
            # key lost on its way (X delivers these as sent events) fails an attempt, which the
            # application's log tells; the next one types both fields again.
            for deneme in range(3):
                if deneme:
                    self.yaz(pencere, "shift+Tab", "ctrl+a")
                self.yaz(pencere, metin="ayse@ornek.com.tr", gecikme=90)
                self.yaz(pencere, "Tab")
                self.yaz(pencere, metin="Gizli-Parola-1", gecikme=90)
                self.yaz(pencere, "Return")
                if bekle(lambda: "kasiyer girişi: ayse@ornek.com.tr" in self.uygulama_gunlugu()
                         or self.uygulama_gunlugu().count("hatalı giriş denemesi") > deneme, 15):
                    if "kasiyer girişi" in self.uygulama_gunlugu():
                        break
            self.assertIn("kasiyer girişi: ayse@ornek.com.tr", self.uygulama_gunlugu())
            time.sleep(2.0)  # the till's page after the sign-in
        return s, pencere

    def sat(self, pencere, kac=1):
        """Sells a loaf of bread as a cashier does by hand: F2, its name typed into search,
        Enter, then F9 completes the sale (paid in cash). Returns the sale's (receipt number,
        total)."""
        for _ in range(2):  # keys that came before the page was ready are typed again
            self.yaz(pencere, "F2")
            self.yaz(pencere, metin="ekmek", gecikme=90)
            self.yaz(pencere, "Return", "F9")
            if bekle(lambda: len(self.satislar()) >= kac, 10):
                break
        if len(self.satislar()) != kac:
            self.ekran_goruntusu("pencere-kasa-satilamadi.png")
        self.assertEqual(len(self.satislar()), kac, self.uygulama_gunlugu())
        return self.satislar()[-1]

    def pdf_metni(self, yol):
        r = subprocess.run(["pdftotext", "-layout", yol, "-"], capture_output=True, text=True, timeout=30)
        return r.stdout if r.returncode == 0 else ""

    def sayfa_boyu(self, yol):
        """The first page's width and height in points, rounded."""
        r = subprocess.run(["pdfinfo", yol], capture_output=True, text=True, timeout=30)
        satir = next((x for x in r.stdout.splitlines() if x.startswith("Page size:")), "")
        parca = satir.split()
        return (round(float(parca[2])), round(float(parca[4]))) if len(parca) >= 5 else None

    def fis_dosyalari(self, ad):
        return sorted(x for x in os.listdir(CIKTI) if x.startswith(ad))

    @unittest.skipUnless(shutil.which("pdftotext"), "needs pdftotext (poppler-utils)")
    def test_the_till_prints_its_receipts_in_kiosk_mode_without_a_dialog(self):
        # The printer: GTK's file printer writing into the build's output folder, and the
        # default printer of a print server of the test's own (CUPS, root only).
        yazicilar = ["dosya"]
        if shutil.which("cupsd") and shutil.which("lpadmin") and os.geteuid() == 0:
            yazicilar.append("cups")
        for yazici in yazicilar:
            with self.subTest(yazici):
                self.veri = tempfile.mkdtemp(prefix="veri-", dir=self.gecici)
                with open(self.kayit, "w"):
                    pass
                self.kiosk_fisleri(yazici)

    def kiosk_fisleri(self, yazici):
        ortam = {}
        if yazici == "dosya":
            for eski in self.fis_dosyalari("fis-kiosk"):
                os.remove(os.path.join(CIKTI, eski))
            ortam["VORLEK_YAZDIRMA_DOSYASI"] = os.path.join(CIKTI, "fis-kiosk.pdf")
            basilanlar = lambda: [os.path.join(CIKTI, ad) for ad in ("fis-kiosk.pdf", "fis-kiosk (1).pdf")
                                  if os.path.exists(os.path.join(CIKTI, ad))]
            yazici_gunlugu = str
        else:
            sunucu = YaziciSunucusu(os.path.join(self.veri, "cups"))
            self.addCleanup(sunucu.kapat)
            ortam.update(sunucu.ortam)
            basilanlar = sunucu.isler
            yazici_gunlugu = sunucu.gunlukler
        s, pencere = self.kasayi_ac(["--kiosk"], ortam)
        no, toplam = self.sat(pencere)

        def basildi(kac):
            yollar = basilanlar()
            if len(yollar) < kac:
                return None
            metin = self.pdf_metni(yollar[kac - 1])
            return metin if no in metin and "TOPLAM" in metin else None
        # The sale's receipt pop-up prints itself on the printer, with no dialog to answer.
        metin = bekle(lambda: basildi(1), 30)
        self.assertTrue(metin, (basilanlar(), self.gunluk(), yazici_gunlugu()))
        for parca in ("Deneme Market", "Atatürk Cad. 12 Kadıköy", "Ekmek", toplam + " ₺", "Teşekkür ederiz"):
            self.assertIn(parca, metin)
        self.assertIn("sayfa iletişim kutusu olmadan varsayılan yazıcıya gönderiliyor", self.gunluk())
        self.assertIsNone(self.pencere_kimligi("^(Yazdır|Print)$", sure=1))
        # On the receipt printer's own paper (80 mm, 226.8 pt wide), not on A4.
        if yazici == "cups":
            self.assertEqual(self.sayfa_boyu(basilanlar()[0]), (227, 567))

        # "Son fişi yazdır" prints the same receipt again (the file printer into a new file
        # beside the first). Escape closes the sale's dialog, F2 puts the focus in search, and
        # steps back over the header's buttons after it (as the page's template has them)
        # reach the button.
        with open(os.path.join(KAYNAK, "app", "sayfalar", "kasa.php"), encoding="utf-8") as f:
            ust = f.read().split('<header class="ust">', 1)[1].split("</header>", 1)[0]
        geri = ust.split('id="son-fis"', 1)[1].count("<button") + 1
        for _ in range(2):  # once more when a key was lost on its way
            self.yaz(pencere, "Escape", "F2", *["shift+Tab"] * geri, "Return")
            metin = bekle(lambda: basildi(2), 20)
            if metin:
                break
        self.assertTrue(metin, (basilanlar(), self.gunluk()))
        self.assertIn("Ekmek", metin)
        self.assertEqual(len(basilanlar()), 2)
        self.assertEqual(len(self.satislar()), 1)
        self.assertNotIn("yazdırma başarısız", self.gunluk())
        os.kill(self.launcher(s), signal.SIGTERM)
        self.assertEqual(self.bitmesini_bekle(s), 0)

    @unittest.skipUnless(os.path.exists(SAHTE), "needs the stand-in window manager's close")
    def test_the_till_at_the_desk_asks_before_it_prints_a_receipt(self):
        for eski in self.fis_dosyalari("fis-masa"):
            os.remove(os.path.join(CIKTI, eski))
        dosya = os.path.join(CIKTI, "fis-masa.pdf")
        s, pencere = self.kasayi_ac([], {"VORLEK_YAZDIRMA_DOSYASI": dosya})
        no, _ = self.sat(pencere)
        # The receipt's pop-up opens with the print dialog over it, and nothing is printed
        # until the cashier answers it.
        self.assertTrue(self.pencere_kimligi("^Fiş " + no + "$"), "no receipt window")
        dialog = self.pencere_kimligi("^(Yazdır|Print)$")
        self.assertTrue(dialog, "no print dialog")
        e = dict(os.environ, DISPLAY=self.ekran.ad)
        subprocess.run(["xdotool", "windowmove", dialog, "560", "40"], env=e, timeout=10)
        time.sleep(1.0)
        self.ekran_goruntusu("pencere-fis-yazdir.png")
        self.assertEqual(self.fis_dosyalari("fis-masa"), [])
        # Closed as a window manager's close button closes it, it prints nothing, and the
        # receipt's window closes with it (WebKit tells a page "afterprint" only once it has
        # printed: the receipt closes itself once print() is back).
        subprocess.run([SAHTE, "kapat", dialog], env=e, timeout=10)
        self.assertTrue(bekle(lambda: not self.pencere_kimligi("^(Yazdır|Print)$", 0.5), 15), "the dialog stayed")
        self.assertTrue(bekle(lambda: not self.pencere_kimligi("^Fiş ", 0.5), 15), "the receipt window stayed")
        time.sleep(1.0)
        self.assertEqual(self.fis_dosyalari("fis-masa"), [])
        self.assertNotIn("varsayılan yazıcıya gönderiliyor", self.gunluk())
        self.assertTrue(self.pencere_kimligi("ORBENO"), "the till's window is gone")
        os.kill(self.launcher(s), signal.SIGTERM)
        self.assertEqual(self.bitmesini_bekle(s), 0)

    def surec_ortami(self, pid):
        with open(f"/proc/{pid}/environ", "rb") as f:
            return dict(x.decode(errors="replace").partition("=")[::2] for x in f.read().split(b"\0") if x)

    def test_local_product_shows_the_sample_application(self):
        self.ornek_uygulamayi_kur()
        s = self.baslat(program=os.path.join(DERLEME, "orbeno"))
        self.assertTrue(bekle(lambda: "yerleşik pencere açıldı (WebKitGTK)" in self.gunluk()), self.gunluk())
        self.assertIn("uygulama açıldı http://127.0.0.1:", self.gunluk())
        self.assertTrue(self.pencere_kimligi("ORBENO"))
        time.sleep(2.0)  # the application's first page
        self.ekran_goruntusu("pencere-orbeno.png")
        # WebKit's processes start with WebKit's own libraries first in their load order, and
        # nothing they would not load; the PHP server starts without them.
        cocuklar = {p: komut(p) for p in alt_surecler(self.launcher(s))}
        webkit = [p for p, k in cocuklar.items() if k.endswith(("WebKitWebProcess", "WebKitNetworkProcess"))]
        self.assertEqual(len(webkit), 2, cocuklar)
        for p in webkit:
            once = self.surec_ortami(p).get("LD_PRELOAD", "").split(":")
            self.assertIn("libflite_cmu_time_awb.so.1", " ".join(once))
            with open(f"/proc/{p}/maps") as f:
                eslenen = {satir.split()[-1] for satir in f if "/" in satir}
            for yol in once:
                # Mapped from its one file: put first, not loaded a second time by its name.
                ayni = {os.path.realpath(e) for e in eslenen
                        if os.path.basename(os.path.realpath(e)) == os.path.basename(os.path.realpath(yol))}
                self.assertEqual(ayni, {os.path.realpath(yol)}, yol)
        php = [p for p, k in cocuklar.items() if "php" in os.path.basename(k.split()[0])]
        self.assertTrue(php, cocuklar)
        for p in php:
            self.assertNotIn("LD_PRELOAD", self.surec_ortami(p))
        os.kill(self.launcher(s), signal.SIGTERM)
        self.assertEqual(self.bitmesini_bekle(s), 0)
        self.assertIn("pencere kapatıldı", self.gunluk())
        self.assertFalse(os.path.exists(os.path.join(self.veri, "yerlesik.calisiyor")))

    def test_a_users_own_preload_reaches_the_web_processes_as_it_is(self):
        kendi = "/lib/x86_64-linux-gnu/libz.so.1"
        s = self.baslat(ortam={"LD_PRELOAD": kendi})
        self.assertTrue(self.olay_bekle("yuklendi"), self.olaylar())
        web = bekle(lambda: next((p for p in alt_surecler(self.launcher(s))
                                  if komut(p).endswith("WebKitWebProcess")), None), 10)
        self.assertEqual(self.surec_ortami(web).get("LD_PRELOAD"), kendi)
        os.kill(self.launcher(s), signal.SIGTERM)
        self.assertEqual(self.bitmesini_bekle(s), 0)

    def test_a_page_handed_to_a_running_browser_is_served_until_that_browser_goes(self):
        # A browser left open by a launcher that died takes the next start's page over.
        self.ornek_uygulamayi_kur()
        s = self.baslat(program=os.path.join(DERLEME, "orbeno"), tarayici="devreden",
                        ortam={"VORLEK_TARAYICI": "1"})
        self.assertTrue(bekle(lambda: oku(self.tarayici_kayit)), "the browser was not started")
        adres = oku(self.tarayici_kayit).strip()
        port = int(adres.split(":")[2].split("/")[0])
        time.sleep(3.0)
        self.assertIsNone(s.poll(), self.gunluk())
        self.assertTrue(port_acik(port), "the local server stopped while the browser shows its page")
        self.assertIn("tarayıcı sayfayı açık olan tarayıcıya devretti; o kapanana kadar bekleniyor",
                      self.gunluk())
        # The user closes that browser: the run ends as after a closed window.
        os.kill(int(oku(self.tarayici_kayit + ".tutan")), signal.SIGKILL)
        self.assertEqual(self.bitmesini_bekle(s), 0)
        self.assertTrue(bekle(lambda: not port_acik(port), 10), "the local server outlived the run")

    def test_window_close_from_the_page_ends_the_run(self):
        s = self.baslat("?kapat=1")
        self.assertEqual(self.bitmesini_bekle(s), 0)
        self.assertIn("yuklendi?kapat=1", self.olaylar())
        for ad in ("yerlesik.calisiyor", "yerlesik.cokme", "yerlesik.kapali"):
            self.assertFalse(os.path.exists(os.path.join(self.veri, ad)), ad)

    def test_two_kills_turn_the_embedded_window_off(self):
        for kez in (1, 2):
            with open(self.kayit, "w"):
                pass
            s = self.baslat()
            self.assertTrue(self.olay_bekle("yuklendi"), f"run {kez}")
            if kez == 2:
                self.assertIn("yerleşik pencere önceki açılışta düzgün kapanmadı (1. kez)", self.gunluk())
            os.kill(self.launcher(s), signal.SIGKILL)
            self.bitmesini_bekle(s)
            self.assertTrue(os.path.exists(os.path.join(self.veri, "yerlesik.calisiyor")))
        # The third open finds the second unclean end and opens the browser instead.
        s = self.baslat(tarayici="kaydedici")
        self.assertTrue(bekle(lambda: oku(self.tarayici_kayit)), "the browser was not started")
        self.assertIn("düzgün kapanmadı (2. kez)", self.gunluk())
        self.assertEqual(oku(os.path.join(self.veri, "yerlesik.cokme")), "2")
        self.assertEqual(oku(os.path.join(self.veri, "yerlesik.kapali")), "art arda beklenmedik kapanma\n")
        argumanlar = oku(self.tarayici_kayit).splitlines()
        self.assertEqual(argumanlar[0], "--app=" + self.adres())
        self.assertEqual(argumanlar[1], "--user-data-dir=" + os.path.join(self.veri, "pencere-uygulama"))
        self.assertIn("--class=BRENZA", argumanlar)
        # The browser closed by the user ends the launcher as a normal close.
        for p in alt_surecler(self.launcher(s)):
            os.kill(p, signal.SIGTERM)
        self.assertEqual(self.bitmesini_bekle(s), 0)

    def test_browser_fallback_with_debian_chromium(self):
        if not os.path.exists("/usr/bin/chromium"):
            self.skipTest("no chromium")
        s = self.baslat(tarayici="chromium", ortam={"VORLEK_TARAYICI": "1"})
        self.assertTrue(self.olay_bekle("yuklendi", 60), self.olaylar())
        satir = next(x for x in oku(self.kayit).splitlines() if x.startswith("yuklendi"))
        self.assertIn("Chrome/", satir)
        self.assertNotIn("VorlekMasaustu", satir)  # an ordinary browser page, without the bridge
        self.assertFalse(os.path.exists(os.path.join(self.veri, "yerlesik.calisiyor")))
        time.sleep(1.0)
        self.ekran_goruntusu("pencere-tarayici.png")
        os.killpg(s.pid, signal.SIGKILL)
        s.wait(10)

    def test_no_display_falls_back_to_the_browser(self):
        s = self.baslat(tarayici="kaydedici", ortam={"DISPLAY": "", "WAYLAND_DISPLAY": ""})
        self.assertTrue(bekle(lambda: oku(self.tarayici_kayit)), "the browser was not started")
        # The log names the browser it opens (the stand-in is "chromium" on PATH).
        self.assertIn("yerleşik pencere açılamadı, Chromium uygulama kipine geçiliyor", self.gunluk())
        self.assertFalse(os.path.exists(os.path.join(self.veri, "yerlesik.cokme")))
        for p in alt_surecler(self.launcher(s)):
            os.kill(p, signal.SIGTERM)
        self.assertEqual(self.bitmesini_bekle(s), 0)


if __name__ == "__main__":
    unittest.main()
