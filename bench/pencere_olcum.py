#!/usr/bin/env python3
"""Start-up time and memory of the launcher's window against Debian's chromium --app.

Run by hand on an X display (DISPLAY, else a private Xvfb):
    bench/pencere_olcum.py [--yazitipsiz] [--egl-soguk] [runs] [brenza|orbeno ...]
(default: 7 runs of both products). As on a machine with the Linux package installed, both
programs see its font aliases (paket/linux/yazitipi.conf, which the package puts among the
system's fontconfig files) through a configuration that includes the system's and then it;
--yazitipsiz measures a machine without them.
The launcher's EGL vendor library (egl/) answers the web process's start from a cache of what
Mesa said at an earlier start, which a user's home keeps: the launcher's runs share one cache
folder, filled once before the runs as the first start on a machine fills it;
--egl-soguk gives every launcher run an empty one (the first start on a machine).

BRENZA, a cloud product, opens a plain loopback page (bench/pencere_sunucu.php). ORBENO, a
local product, starts its own PHP server on the sample application and opens its till;
chromium --app then opens the same till from a PHP server started beforehand, so the
launcher's PHP start counts against it (bench/pencere_kasa.php adds the reporting script to
the application's pages). The launcher's summed PSS includes its PHP server.

All runs share one session bus, as programs on a desktop do. For each of the interleaved
runs, both programs open the same loopback page with a fresh profile and home folder; the page
reports its load event (and in the launcher the bridge's first reply) to the page's server,
which stamps the arrival. Two seconds after the load the summed PSS of each program with
all its processes is read from /proc/*/smaps_rollup, and the launcher's own private dirty
memory. Then three launcher runs time the bridge's cagir("surum") in the page: 40 blocks of
50 calls one after the other (WebKit's clock in the page has a 1 ms resolution), giving the
median and the largest of the blocks' mean time per call. Medians are printed per product
with the goals: time ratio <= 0.8, PSS ratio <= 0.5, the launcher's private dirty <= 25 MB,
the round trip's median under 1 ms. The machine's load average is printed with them.
"""

import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

BURASI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(BURASI, "../tests/ortak"))
from programlar import DERLEME, OzelEkran, alt_surecler, bekle, bos_port, port_acik  # noqa: E402



def agac(pid):
    """pid and all its descendants."""
    hepsi, sira = [], [pid]
    while sira:
        p = sira.pop()
        hepsi.append(p)
        sira += alt_surecler(p)
    return hepsi


def rollup(pid, alan):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for satir in f:
                if satir.startswith(alan + ":"):
                    return int(satir.split()[1])  # kB
    except OSError:
        pass
    return 0


UYGULAMA = os.path.abspath(os.path.join(BURASI, "../app"))


def kasa_hazirla(gecici):
    """A set-up ORBENO data folder to copy for each run and an application folder whose
    router is the measuring one; returns (template data folder, application folder)."""
    sablon = os.path.join(gecici, "sablon")
    os.makedirs(os.path.join(sablon, "depo"))
    istek = {"kip": "masaustu", "urun": "orbeno", "firma": "Ölçüm Market", "ad": "Ayşe Yılmaz",
             "eposta": "ayse@ornek.com.tr", "parola": "Olcum-Parola-1", "telefon": "05551112233"}
    e = dict(os.environ, TULVIK_CONFIG=os.path.join(sablon, "config.php"),
             TULVIK_DEPO=os.path.join(sablon, "depo"), TULVIK_URUN="orbeno")
    cikti = subprocess.run(["php", os.path.join(UYGULAMA, "cli", "masaustu.php"), "kur"],
                           input=json.dumps(istek), capture_output=True, text=True, env=e,
                           cwd=UYGULAMA, timeout=60)
    if '"ok":true' not in cikti.stdout.replace(" ", ""):
        sys.exit("the sample application could not be set up: " + cikti.stdout + cikti.stderr)
    uyg = os.path.join(gecici, "uygulama")
    os.makedirs(uyg)
    shutil.copy(os.path.join(BURASI, "pencere_kasa.php"), os.path.join(uyg, "tulvik-router.php"))
    os.symlink(os.path.join(UYGULAMA, "cli"), os.path.join(uyg, "cli"))
    return sablon, uyg


def olc(urun, kosu, gecici, taban, kayit, olay, soguk=False):
    """Interleaved runs of the product's launcher and chromium --app; returns the samples."""
    sonuc = {"vorlek": [], "kopru": [], "chromium": [], "pss_v": [], "pss_c": [], "ozel_v": [],
             "gidis_med": [], "gidis_en": []}
    program = os.path.join(DERLEME, urun)
    port = bos_port()
    sunucu_ortam = dict(os.environ, PENCERE_KAYIT=kayit)
    if urun == "orbeno":
        sablon, uyg = kasa_hazirla(os.path.join(gecici, urun))
        sunucu_ortam.update(PENCERE_UYGULAMA=UYGULAMA, TULVIK_CONFIG=os.path.join(sablon, "config.php"),
                            TULVIK_DEPO=os.path.join(sablon, "depo"), TULVIK_URUN="orbeno")
        router, kok = os.path.join(uyg, "tulvik-router.php"), UYGULAMA
        yol = "/"
    else:
        router, kok = os.path.join(BURASI, "pencere_sunucu.php"), BURASI
        yol = "/kasa"
    php = subprocess.Popen(["php", "-S", f"127.0.0.1:{port}", router], env=sunucu_ortam, cwd=kok,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    bekle(lambda: port_acik(port), 10, 0.05)

    def launcher(k, veri, gidis):
        """The launcher's command and environment for the run k."""
        e = dict(taban, VORLEK_VERI=veri, HOME=veri)
        if "XDG_CACHE_HOME" in taban and soguk:
            e["XDG_CACHE_HOME"] = os.path.join(veri, "onbellek")
        if urun == "orbeno":
            shutil.copytree(sablon, veri, dirs_exist_ok=True)
            e.update(VORLEK_UYGULAMA=uyg, PENCERE_UYGULAMA=UYGULAMA, PENCERE_KAYIT=kayit,
                     PENCERE_KIMLIK=k, PENCERE_GIDIS="1" if gidis else "0")
        else:
            e["VORLEK_BULUT_ADRES"] = f"http://127.0.0.1:{port}{yol}?k={k}" + ("&gidis=1" if gidis else "")
        return [program], e

    try:
        for i in range(kosu):
            for tur in ("vorlek", "chromium"):
                k = f"{urun}-{tur}{i}"
                veri = os.path.join(gecici, k)
                os.makedirs(veri)
                if tur == "vorlek":
                    arg, e = launcher(k, veri, False)
                else:
                    e = dict(taban, HOME=veri)
                    arg = ["/usr/bin/chromium", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                           "--disable-component-update", "--no-first-run", "--no-default-browser-check",
                           f"--user-data-dir={veri}/profil", f"--app=http://127.0.0.1:{port}{yol}?k={k}"]
                bas = time.time()
                p = subprocess.Popen(arg, env=e, start_new_session=True,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    yuk = bekle(lambda: olay(k, "yuklendi"), 30, 0.02)
                    if yuk is None:
                        print(f"{k}: the page did not load", file=sys.stderr)
                        continue
                    sonuc[tur].append((yuk - bas) * 1000)
                    if tur == "vorlek":
                        kp = bekle(lambda: olay(k, "kopru"), 10, 0.02)
                        if kp:
                            sonuc["kopru"].append((kp - bas) * 1000)
                    time.sleep(2)
                    pss = sum(rollup(x, "Pss") for x in agac(p.pid)) / 1024
                    sonuc["pss_v" if tur == "vorlek" else "pss_c"].append(pss)
                    if tur == "vorlek":
                        sonuc["ozel_v"].append(rollup(p.pid, "Private_Dirty") / 1024)
                finally:
                    os.killpg(p.pid, signal.SIGKILL)
                    p.wait(10)
        # The bridge's round trip: three launcher runs whose page times 40 x 50 calls each.
        for i in range(3):
            k = f"{urun}-gidis{i}"
            veri = os.path.join(gecici, k)
            os.makedirs(veri)
            arg, e = launcher(k, veri, True)
            p = subprocess.Popen(arg, env=e, start_new_session=True,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                g = bekle(lambda: olay(k, "gidis:", onek=True), 60, 0.05)
                if g:
                    _, orta, en = g.split(":")
                    sonuc["gidis_med"].append(float(orta))
                    sonuc["gidis_en"].append(float(en))
                else:
                    print(f"{k}: no round-trip report", file=sys.stderr)
            finally:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait(10)
    finally:
        php.terminate()
        php.wait(10)
    return sonuc


def yaz(urun, kosu, sonuc):
    def med(ad):
        return statistics.median(sonuc[ad]) if sonuc[ad] else float("nan")

    print(f"{urun.upper()}: {kosu} runs each, interleaved; medians")
    print(f"  start to load event   launcher {med('vorlek'):7.0f} ms   chromium --app {med('chromium'):7.0f} ms"
          f"   ratio {med('vorlek') / med('chromium'):.2f} (goal <= 0.80)")
    print(f"  start to bridge reply launcher {med('kopru'):7.0f} ms")
    print(f"  summed PSS            launcher {med('pss_v'):7.0f} MB   chromium --app {med('pss_c'):7.0f} MB"
          f"   ratio {med('pss_v') / med('pss_c'):.2f} (goal <= 0.50)")
    print(f"  launcher private dirty {med('ozel_v'):6.1f} MB (goal <= 25)")
    print(f"  bridge round trip of cagir('surum'), per call in blocks of 50: median {med('gidis_med'):.3f} ms"
          f" (goal < 1 ms), slowest block {max(sonuc['gidis_en'], default=float('nan')):.3f} ms")


def main():
    arg = sys.argv[1:]
    yazitipi = "--yazitipsiz" not in arg
    soguk = "--egl-soguk" in arg
    arg = [a for a in arg if a not in ("--yazitipsiz", "--egl-soguk")]
    kosu = int(arg[0]) if arg else 7
    urunler = arg[1:] or ["brenza", "orbeno"]
    gecici = tempfile.mkdtemp(prefix="vorlek-olcum-")
    xvfb = None if os.environ.get("DISPLAY") else OzelEkran()
    ekran = xvfb.ad if xvfb else os.environ["DISPLAY"]
    kayit = os.path.join(gecici, "olaylar.txt")

    def olay(k, ne, onek=False):
        """The arrival time of the page's event ne, or with onek the event's whole text."""
        try:
            with open(kayit) as f:
                for satir in f:
                    zaman, kim, ad = satir.split()
                    if kim == k and (ad.startswith(ne) if onek else ad == ne):
                        return ad if onek else float(zaman)
        except (OSError, ValueError):
            pass
        return None

    taban = {k: v for k, v in os.environ.items() if not k.startswith(("VORLEK_", "DBUS_", "PENCERE_"))}
    taban["DISPLAY"] = ekran
    if yazitipi:
        fc = os.path.join(gecici, "fonts.conf")
        with open(fc, "w") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                    "<fontconfig>\n  <include>/etc/fonts/fonts.conf</include>\n"
                    f"  <include>{os.path.join(BURASI, '../paket/linux/yazitipi.conf')}</include>\n"
                    "</fontconfig>\n")
        taban["FONTCONFIG_FILE"] = fc
    # One session bus for all runs, as on a desktop, where the session's bus (and the
    # accessibility bus that GTK programs join) already run when a program starts.
    oturum = subprocess.run(["dbus-launch", "--sh-syntax"], capture_output=True, text=True,
                            env=taban).stdout
    oturum_pid = None
    for satir in oturum.splitlines():
        ad, _, deger = satir.partition("=")
        deger = deger.split(";")[0].strip("'")
        if ad == "DBUS_SESSION_BUS_ADDRESS":
            taban[ad] = deger
        elif ad == "DBUS_SESSION_BUS_PID":
            oturum_pid = int(deger)
    # The EGL cache of a home where the product has started before (chromium does not read it).
    taban["XDG_CACHE_HOME"] = os.path.join(gecici, "onbellek")
    yokla = os.path.join(DERLEME, "tests/egl/egl_yokla")
    json_ = os.path.join(DERLEME, "vorlek_egl.json")
    if not soguk and os.path.exists(yokla) and os.path.exists(json_):
        mesa = "/usr/share/glvnd/egl_vendor.d/50_mesa.json"
        subprocess.run([yokla, "--cizme"], env=dict(taban, __EGL_VENDOR_LIBRARY_FILENAMES=json_ + ":" + mesa),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    yuk_bas = os.getloadavg()
    sonuclar = {}
    try:
        for urun in urunler:
            sonuclar[urun] = olc(urun, kosu, gecici, taban, kayit, olay, soguk)
    finally:
        if oturum_pid:
            os.kill(oturum_pid, signal.SIGTERM)
        if xvfb:
            xvfb.kapat()
        shutil.rmtree(gecici, ignore_errors=True)
    yuk_son = os.getloadavg()
    print("font aliases of the package: " + ("on" if yazitipi else "off"))
    print("EGL cache of the launcher's vendor library: " + ("empty at every start" if soguk else "filled"))
    print(f"load average (1 min) at the start {yuk_bas[0]:.1f}, at the end {yuk_son[0]:.1f}"
          f" on {os.cpu_count()} CPUs")
    for urun, sonuc in sonuclar.items():
        yaz(urun, kosu, sonuc)


if __name__ == "__main__":
    main()
