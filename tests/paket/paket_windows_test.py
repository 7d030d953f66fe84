"""The NSIS setup programs under Wine, in the test prefix: the pages on screen (saved as
screenshots), the silent installation of every product, the update started as the program
starts it ("/S" "/GUNCELLEME") while a stand-in of the product runs, a failed update, and the
silent uninstallation that keeps the data folder. The tests run in order and build on each
other's installation."""

import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../ortak"))
from programlar import CIKTI, DERLEME, KAYNAK, OzelEkran, bekle, gunluk, oku  # noqa: E402

SURUM = "3.2.0"
PAKETLER = os.path.join(DERLEME, "paketler")
PREFIX = os.environ.get("WINEPREFIX", os.path.join(DERLEME, "wine"))
PROGRAM_FILES = os.path.join(PREFIX, "drive_c", "Program Files", "Vorlek")
BASLAT = os.path.join(PREFIX, "drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu",
                      "Programs")
MASAUSTU = os.path.join(PREFIX, "drive_c", "users", "Public", "Desktop")
KALDIR = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorlek-"
# file name: (display name, code, local product)
URUNLER = {
    "ORBENO": ("ORBENO", "orbeno", True),
    "TULVIK": ("TULVIK Masaüstü", "tulvik", True),
    "BRENZA": ("BRENZA Kasa", "brenza", False),
    "QUENDA": ("QUENDA", "quenda", False),
}


def kisayol(yol):
    """The strings of a shell link (.lnk) file: its description ("ad"), relative path, working
    folder, arguments and icon, by the flags in its header, and the target's local path from
    its link information."""
    with open(yol, "rb") as f:
        v = f.read()
    bayrak = int.from_bytes(v[20:24], "little")
    i = 76
    if bayrak & 0x1:  # HasLinkTargetIDList
        i += 2 + int.from_bytes(v[i:i + 2], "little")
    hedef = ""
    if bayrak & 0x2:  # HasLinkInfo
        bilgi = v[i:i + int.from_bytes(v[i:i + 4], "little")]
        if int.from_bytes(bilgi[8:12], "little") & 0x1:  # VolumeIDAndLocalBasePath
            bas = int.from_bytes(bilgi[16:20], "little")
            hedef = bilgi[bas:bilgi.index(b"\0", bas)].decode("latin-1")
        i += len(bilgi)
    alanlar = {"hedef": hedef}
    genis = bool(bayrak & 0x80)  # IsUnicode
    for bit, ad in ((0x4, "ad"), (0x8, "goreli"), (0x10, "klasor"), (0x20, "argumanlar"),
                    (0x40, "ikon")):
        if bayrak & bit:
            n = int.from_bytes(v[i:i + 2], "little")
            i += 2
            boy = n * 2 if genis else n
            # Wine counts a terminating NUL in the length; Windows does not.
            alanlar[ad] = v[i:i + boy].decode("utf-16-le" if genis else "latin-1").rstrip("\0")
            i += boy
    return alanlar


def kurulum(dosya):
    return os.path.join(PAKETLER, f"{dosya}-{SURUM}-kurulum.exe")


def kurulu(dosya, *ic):
    return os.path.join(PROGRAM_FILES, dosya, *ic)


class KurulumProgrami(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ekran = OzelEkran()
        cls.gecici = tempfile.mkdtemp(prefix="vorlek-kurulum-")
        cls.veri = os.path.join(cls.gecici, "veri")
        os.makedirs(cls.veri)
        # No menu entries on this machine's own desktop from the shortcuts Wine sees made.
        cls.ortam = dict(os.environ, **cls.ekran.ortam, WINEPREFIX=PREFIX, WINEDEBUG="-all",
                         WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                         VORLEK_VERI="Z:" + cls.veri.replace("/", "\\"))
        if not os.path.exists(os.path.join(PREFIX, "system.reg")):
            subprocess.run(["wineboot", "-i"], env=cls.ortam, capture_output=True, timeout=300)
        cls.yerine = os.path.join(cls.gecici, "yerine")
        os.makedirs(cls.yerine)
        for dosya in ("ORBENO", "TULVIK"):
            shutil.copy(os.environ["VORLEK_URUN_YERINE"], os.path.join(cls.yerine, f"{dosya}.exe"))
        cls.surecler = []

    @classmethod
    def tearDownClass(cls):
        cls.urunleri_bitir()
        for p in cls.surecler:
            if p.poll() is None:
                p.kill()
                p.wait(10)
        cls.ekran.kapat()
        shutil.rmtree(cls.gecici, ignore_errors=True)

    @staticmethod
    def prefix_surecleri():
        """The processes of this prefix, as (process id, command line)."""
        for yol in glob.glob("/proc/[0-9]*"):
            try:
                with open(os.path.join(yol, "cmdline"), "rb") as f:
                    komut = f.read().decode("utf-8", "replace")
                with open(os.path.join(yol, "environ"), "rb") as f:
                    ortam = f.read().split(b"\0")
            except OSError:
                continue
            if ("WINEPREFIX=" + PREFIX).encode() in ortam:
                yield int(os.path.basename(yol)), komut

    @classmethod
    def komut_satirinda(cls, program, arguman):
        """True when a process of this prefix runs `program` with `arguman` on its command line."""
        return any(program in k and arguman in k for _, k in cls.prefix_surecleri())

    @classmethod
    def urunleri_bitir(cls):
        """Ends the products the setup programs started (and only those: other tests may run
        programs in the same prefix)."""
        # A process that Wine started from a Windows one shows its Windows path.
        for pid, komut in cls.prefix_surecleri():
            if "\\Program Files\\Vorlek\\" in komut or komut.startswith(PROGRAM_FILES + "/"):
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass

    def wine(self, *komut, sure=120, **ortam):
        return subprocess.run(["wine", *komut], env=dict(self.ortam, **ortam), capture_output=True,
                              timeout=sure)

    def kur(self, *komut, **ortam):
        """Runs a setup program or uninstaller and returns its exit code. No pipes: the product
        it starts would hold them open."""
        return subprocess.run(["wine", *komut], env=dict(self.ortam, **ortam),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=150).returncode

    def baslat(self, *komut, **ortam):
        p = subprocess.Popen(["wine", *komut], env=dict(self.ortam, **ortam),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.surecler.append(p)
        return p

    def kayit(self, anahtar, ad):
        """A registry value as reg.exe prints it, or None."""
        sonuc = self.wine("reg", "query", anahtar, "/v", ad, sure=60)
        for satir in sonuc.stdout.decode("utf-8", "replace").splitlines():
            parca = satir.strip().split(None, 2)
            if len(parca) == 3 and parca[0] == ad:
                return parca[2].strip()
        return None

    def yerine_calistir(self, dosya, kod, sure_ms, **ortam):
        hazir = os.path.join(self.gecici, f"{dosya}.hazir")
        if os.path.exists(hazir):
            os.remove(hazir)
        p = self.baslat(os.path.join(self.yerine, f"{dosya}.exe"), kod, str(sure_ms), hazir,
                        **ortam)
        self.assertTrue(bekle(lambda: os.path.exists(hazir), 60), "the stand-in did not start")
        return p

    def ekran_resmi(self, ad):
        os.makedirs(CIKTI, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(CIKTI, f"kurulum-{ad}.png")],
                       env=dict(os.environ, **self.ekran.ortam), timeout=60, check=True)

    def tusla(self, baslik, tus="Return"):
        pencereler = subprocess.run(["xdotool", "search", "--name", baslik], capture_output=True,
                                    text=True, env=dict(os.environ, **self.ekran.ortam),
                                    timeout=30).stdout.split()
        for p in pencereler:
            subprocess.run(["xdotool", "key", "--window", p, tus], capture_output=True,
                           env=dict(os.environ, **self.ekran.ortam), timeout=30)
        return bool(pencereler)

    def test_1_sayfalar(self):
        """The pages of the setup on screen, clicked through with the keyboard."""
        p = self.baslat(kurulum("ORBENO"))
        self.assertTrue(bekle(lambda: self.tusla("ORBENO Kurulumu", "shift"), 60))
        time.sleep(1.5)
        self.ekran_resmi("1-karsilama")
        self.tusla("ORBENO Kurulumu")  # "Kur"
        self.assertTrue(bekle(lambda: os.path.exists(kurulu("ORBENO", "kaldir.exe")) and
                              not os.path.exists(kurulu("ORBENO") + ".yeni"), 60))
        time.sleep(1.5)
        self.ekran_resmi("2-kuruluyor")
        self.tusla("ORBENO Kurulumu")  # "İleri"
        time.sleep(1.5)
        self.ekran_resmi("3-bitti")

        def kapandi():
            self.tusla("ORBENO Kurulumu")  # "Bitir"
            return p.poll() is not None

        self.assertTrue(bekle(kapandi, 30, 1.0))
        self.assertEqual(p.wait(10), 0)

    def test_2_sessiz_kurulum(self):
        for dosya, (ad, kod, yerel) in URUNLER.items():
            with self.subTest(urun=dosya):
                # The setup program's version information names the product in Turkish.
                with open(kurulum(dosya), "rb") as f:
                    govde = f.read()
                for metin in ("CompanyName", "Vorlek", "FileDescription", f"{ad} kurulumu",
                              "ProductVersion", SURUM):
                    self.assertIn((metin + "\0").encode("utf-16-le"), govde, metin)
                self.assertEqual(self.kur(kurulum(dosya), "/S"), 0)
                self.assertTrue(os.path.isfile(kurulu(dosya, f"{dosya}.exe")))
                self.assertTrue(os.path.isfile(kurulu(dosya, "kaldir.exe")))
                self.assertEqual(os.path.isfile(kurulu(dosya, "app", "public", "kasa.js")), yerel)
                self.assertFalse(os.path.exists(kurulu(dosya) + ".yeni"))
                self.assertFalse(os.path.exists(kurulu(dosya) + ".eski"))
                self.assertTrue(os.path.isfile(os.path.join(BASLAT, f"{ad}.lnk")))
                self.assertTrue(os.path.isfile(os.path.join(MASAUSTU, f"{ad}.lnk")))
                # The service panel beside the product in the Start menu, not on the desktop.
                servis = kisayol(os.path.join(BASLAT, f"{ad} Servis paneli.lnk"))
                self.assertEqual(servis.get("argumanlar"), "--servis")
                self.assertEqual(servis.get("ad"), f"{ad} için yedek, veri aktarımı, veritabanı "
                                                   "denetimi, günlükler ve güncellemeler")
                self.assertTrue(servis["hedef"].lower().endswith(
                    rf"\program files\vorlek\{dosya}\{dosya}.exe".lower()), servis)
                self.assertEqual(kisayol(os.path.join(BASLAT, f"{ad}.lnk")).get("argumanlar", ""), "")
                self.assertFalse(os.path.exists(os.path.join(MASAUSTU, f"{ad} Servis paneli.lnk")))
                anahtar = KALDIR + kod
                self.assertEqual(self.kayit(anahtar, "DisplayVersion"), SURUM)
                self.assertEqual(self.kayit(anahtar, "Publisher"), "Vorlek")
                self.assertEqual(self.kayit(anahtar, "InstallLocation"),
                                 rf"C:\Program Files\Vorlek\{dosya}")
                self.assertEqual(self.kayit(anahtar, "UninstallString"),
                                 rf'"C:\Program Files\Vorlek\{dosya}\kaldir.exe"')
                self.assertEqual(self.kayit(anahtar, "DisplayIcon"),
                                 rf"C:\Program Files\Vorlek\{dosya}\{dosya}.exe,0")
                self.assertGreater(int(self.kayit(anahtar, "EstimatedSize"), 16), 1000)
                surum = self.wine(rf"C:\Program Files\Vorlek\{dosya}\{dosya}.exe", "--surum", sure=60)
                self.assertEqual(surum.stdout.decode("utf-8"), f"{ad} {SURUM}\n")
        # QUENDA answers "mailto:" links.
        sonuc = self.wine("reg", "query", r"HKLM\Software\Classes\Vorlek.QUENDA.mailto\shell\open\command",
                          sure=60).stdout.decode("utf-8", "replace")
        self.assertIn(r'"C:\Program Files\Vorlek\QUENDA\QUENDA.exe" "%1"', sonuc)
        self.assertEqual(self.kayit(r"HKLM\Software\RegisteredApplications", "QUENDA"),
                         r"Software\Clients\Mail\QUENDA\Capabilities")
        self.assertEqual(self.kayit(r"HKLM\Software\Clients\Mail\QUENDA\Capabilities\URLAssociations",
                                    "mailto"), "Vorlek.QUENDA.mailto")
        self.assertIsNone(self.kayit(r"HKLM\Software\RegisteredApplications", "ORBENO"))

    def test_2b_bilesenler(self):
        """A build that carries the WebView2 loader and a PHP package puts them in place, and
        its uninstaller takes them away again (checked with the others below)."""
        nsh = os.path.join(DERLEME, "paket", "tulvik", "urun.nsh")
        cikti = os.path.join(self.gecici, "TULVIK-bilesenli.exe")
        yukleyici = os.path.join(self.gecici, "WebView2Loader.dll")
        shutil.copy(os.environ["VORLEK_URUN_YERINE"], yukleyici)  # any PE file will do
        php = os.path.join(self.gecici, "php-8.3.14-nts-Win32-vs16-x64.zip")
        with open(php, "wb") as f:
            f.write(b"PK\x05\x06" + bytes(18))  # an empty ZIP archive
        tanimlar = [s for s in oku(nsh).splitlines() if not s.startswith("!define CIKTI ")]
        tanimlar += [f'!define CIKTI "{cikti}"', f'!define WEBVIEW2 "{yukleyici}"',
                     f'!define PHP_PAKETI "{php}"']
        yeni_nsh = os.path.join(self.gecici, "urun.nsh")
        with open(yeni_nsh, "w") as f:
            f.write("\n".join(tanimlar) + "\n")
        subprocess.run(["makensis", "-V1", "-INPUTCHARSET", "UTF8", f"-DURUN_NSH={yeni_nsh}",
                        os.path.join(KAYNAK, "paket", "windows", "kurulum.nsi")], check=True,
                       timeout=300)
        self.assertEqual(self.kur(cikti, "/S"), 0)
        self.assertTrue(os.path.isfile(kurulu("TULVIK", "WebView2Loader.dll")))
        self.assertEqual(os.listdir(kurulu("TULVIK", "bilesen")), [os.path.basename(php)])
        self.assertTrue(os.path.isfile(kurulu("TULVIK", "app", "public", "kasa.js")))

    def eskit(self):
        """Marks the installed version, so that its replacement shows."""
        with open(kurulu("ORBENO", "app", "README.md"), "w") as f:
            f.write("ESKI")

    def test_3_guncelleme_urunu_bekler(self):
        self.eskit()
        baslangic = len(gunluk(self.veri))
        urun = self.yerine_calistir("ORBENO", "orbeno", 4000)
        p = self.baslat(kurulum("ORBENO"), "/S", "/GUNCELLEME")
        time.sleep(2)
        # The product still runs: nothing is replaced yet.
        self.assertIsNone(urun.poll())
        self.assertIsNone(p.poll())
        self.assertEqual(oku(kurulu("ORBENO", "app", "README.md")), "ESKI")
        self.assertEqual(p.wait(120), 0)
        self.assertEqual(urun.wait(10), 0)  # it ended by itself, not closed
        self.assertEqual(oku(kurulu("ORBENO", "app", "README.md")),
                         oku(os.path.join(KAYNAK, "app", "README.md")))
        yeni = lambda: gunluk(self.veri)[baslangic:]  # noqa: E731
        self.assertIn("güncelleme kuruldu 3.2.0\n", yeni())
        self.assertNotIn("kapanmadı", yeni())
        # The new version was started again, as the user who started the update.
        self.assertTrue(bekle(lambda: "ORBENO 3.2.0 başlatıldı" in yeni(), 60), yeni())
        self.urunleri_bitir()

    def test_3b_ekranda_acik_urun_icin_sorar(self):
        """On screen the setup asks to close the running product; Vazgeç leaves all as it was."""
        self.eskit()
        urun = self.yerine_calistir("ORBENO", "orbeno", 120000)
        p = self.baslat(kurulum("ORBENO"))
        self.assertTrue(bekle(lambda: self.tusla("ORBENO Kurulumu", "shift"), 60))
        time.sleep(1.5)
        self.ekran_resmi("0-program-acik")
        self.tusla("ORBENO Kurulumu", "Escape")  # "İptal"
        self.assertEqual(p.wait(30), 1)
        self.assertIsNone(urun.poll())
        self.assertEqual(oku(kurulu("ORBENO", "app", "README.md")), "ESKI")
        urun.kill()

    def test_4_kapanmayan_urunu_kapatir(self):
        baslangic = len(gunluk(self.veri))
        urun = self.yerine_calistir("ORBENO", "orbeno", 120000)
        baska = self.yerine_calistir("TULVIK", "tulvik", 120000)
        self.assertEqual(self.kur(kurulum("ORBENO"), "/S", "/GUNCELLEME",
                                  VORLEK_GUNCELLEME_BEKLEME="2"), 0)
        self.assertEqual(urun.wait(30), 7)  # closed through its window, as a user would
        self.assertIsNone(baska.poll())  # another product's window of the same class stays
        yeni = gunluk(self.veri)[baslangic:]
        self.assertIn("güncelleme: program 2 saniyede kapanmadı, kapatılıyor\n", yeni)
        self.assertIn("güncelleme kuruldu 3.2.0\n", yeni)
        baska.kill()
        self.urunleri_bitir()

    def test_4a_cikis_istegiyle_kapatir_ve_oldugu_gibi_acar(self):
        baslangic = len(gunluk(self.veri))
        for ad in ("bildirim", "yeniden.arg", "cikis.istek", "guncelleme.istek"):
            if os.path.exists(os.path.join(self.veri, ad)):
                os.remove(os.path.join(self.veri, ad))
        urun = self.yerine_calistir("ORBENO", "orbeno", 120000,
                                    VORLEK_URUN_YERINE_VERI=self.ortam["VORLEK_VERI"])
        self.assertEqual(self.kur(kurulum("ORBENO"), "/S", "/GUNCELLEME",
                                  VORLEK_GUNCELLEME_BEKLEME="1"), 0)
        # Told the seconds at once, then ended on the exit request: no window closed, no
        # process ended by force.
        self.assertEqual(urun.wait(30), 8)
        self.assertEqual(oku(os.path.join(self.veri, "bildirim")).strip(), "1")
        yeni = lambda: gunluk(self.veri)[baslangic:]  # noqa: E731
        self.assertNotIn("kapanmadı", yeni())
        self.assertIn("güncelleme kuruldu 3.2.0\n", yeni())
        # Started again as it ran, in kiosk mode.
        self.assertTrue(bekle(lambda: "ORBENO 3.2.0 başlatıldı" in yeni(), 60), yeni())
        self.assertTrue(bekle(lambda: self.komut_satirinda("ORBENO.exe", "--kiosk"), 30))
        self.assertFalse(os.path.exists(os.path.join(self.veri, "yeniden.arg")))
        self.urunleri_bitir()

    def test_4b_askida_kalan_urunu_bitirir(self):
        baslangic = len(gunluk(self.veri))
        urun = self.yerine_calistir("ORBENO", "orbeno", -120000)
        self.assertEqual(self.kur(kurulum("ORBENO"), "/S", "/GUNCELLEME",
                                  VORLEK_GUNCELLEME_BEKLEME="1"), 0)
        self.assertEqual(urun.wait(30), 1)  # ended by the setup after its window did not close
        self.assertIn("güncelleme kuruldu 3.2.0\n", gunluk(self.veri)[baslangic:])
        self.urunleri_bitir()

    def test_5_basarisiz_guncelleme_eskiyi_birakir(self):
        self.eskit()
        baslangic = len(gunluk(self.veri))
        engel = kurulu("ORBENO") + ".yeni"  # a file where the new files' folder must go
        with open(engel, "w") as f:
            f.write("engel")
        try:
            sonuc = self.kur(kurulum("ORBENO"), "/S", "/GUNCELLEME")
        finally:
            os.remove(engel)
        self.assertEqual(sonuc, 3)
        self.assertEqual(oku(kurulu("ORBENO", "app", "README.md")), "ESKI")
        self.assertTrue(os.path.isfile(kurulu("ORBENO", "ORBENO.exe")))
        yeni = lambda: gunluk(self.veri)[baslangic:]  # noqa: E731
        self.assertIn("güncelleme kurulamadı: yeni dosyalar yazılamadı, eski sürüm yerinde\n", yeni())
        # The version left in place runs again.
        self.assertTrue(bekle(lambda: "ORBENO 3.2.0 başlatıldı" in yeni(), 60), yeni())
        self.urunleri_bitir()
        # The next update goes through.
        self.assertEqual(self.kur(kurulum("ORBENO"), "/S"), 0)
        self.assertNotEqual(oku(kurulu("ORBENO", "app", "README.md")), "ESKI")

    def ekranda_kaldir(self, dosya, ad):
        """Uninstalls on screen, saving its pages."""
        self.baslat(kurulu(dosya, "kaldir.exe"))
        self.assertTrue(bekle(lambda: self.tusla(ad, "shift"), 60))
        time.sleep(1.5)
        self.ekran_resmi("4-kaldirma")
        self.tusla(ad)  # "Kaldır"
        self.assertTrue(bekle(lambda: not os.path.exists(kurulu(dosya, f"{dosya}.exe")), 60))
        time.sleep(1.5)
        self.ekran_resmi("5-kaldirildi")
        self.assertTrue(bekle(lambda: not self.tusla(ad), 30, 1.0))  # "Kapat"

    def test_6_sessiz_kaldirma_verileri_birakir(self):
        kullanici = [d for d in glob.glob(os.path.join(PREFIX, "drive_c", "users", "*"))
                     if os.path.basename(d) != "Public"]
        self.assertTrue(kullanici)
        for dosya, (ad, kod, _) in URUNLER.items():
            with self.subTest(urun=dosya):
                veri = os.path.join(kullanici[0], "AppData", "Local", "Vorlek", dosya, "depo")
                os.makedirs(veri, exist_ok=True)
                with open(os.path.join(veri, "veritabani.sqlite"), "w") as f:
                    f.write("dükkânın verisi")
                if dosya == "BRENZA":
                    self.ekranda_kaldir(dosya, ad)
                else:
                    self.assertEqual(self.kur(kurulu(dosya, "kaldir.exe"), "/S"), 0)
                # The uninstaller goes on from a copy of itself: wait for its work.
                self.assertTrue(bekle(lambda: not os.path.exists(kurulu(dosya)), 60),
                                os.listdir(kurulu(dosya)) if os.path.exists(kurulu(dosya)) else "")
                self.assertTrue(bekle(lambda: self.kayit(KALDIR + kod, "DisplayVersion") is None, 30))
                self.assertFalse(os.path.exists(os.path.join(BASLAT, f"{ad}.lnk")))
                self.assertFalse(os.path.exists(os.path.join(BASLAT, f"{ad} Servis paneli.lnk")))
                self.assertFalse(os.path.exists(os.path.join(MASAUSTU, f"{ad}.lnk")))
                self.assertEqual(oku(os.path.join(veri, "veritabani.sqlite")), "dükkânın verisi")
        self.assertIsNone(self.kayit(r"HKLM\Software\RegisteredApplications", "QUENDA"))
        self.assertFalse(os.path.exists(PROGRAM_FILES))


if __name__ == "__main__":
    unittest.main()
