#!/usr/bin/env python3
"""Start-up time and memory of the launcher's window against Debian's chromium --app.

Run by hand on an X display (DISPLAY, else a private Xvfb):  bench/pencere_olcum.py [runs]

All runs share one session bus, as programs on a desktop do. For each of the interleaved
runs, both programs open the same loopback page with a fresh profile and home folder; the page
reports its load event (and in the launcher the bridge's first reply) to the page's server,
which stamps the arrival. Two seconds after the load the summed PSS of each program with
all its processes is read from /proc/*/smaps_rollup, and the launcher's own private dirty
memory. Then three launcher runs time the bridge's cagir("surum") in the page: 40 blocks of
50 calls one after the other (WebKit's clock in the page has a 1 ms resolution), giving the
median and the largest of the blocks' mean time per call. Medians are printed with the goals: time ratio <= 0.9, PSS ratio
<= 0.6, the launcher's private dirty < 40 MB, the round trip's median under 1 ms.
"""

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
from programlar import DERLEME, OzelEkran, alt_surecler, bekle, bos_port  # noqa: E402

PROGRAM = os.path.join(DERLEME, "brenza")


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


def main():
    kosu = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    gecici = tempfile.mkdtemp(prefix="vorlek-olcum-")
    xvfb = None if os.environ.get("DISPLAY") else OzelEkran()
    ekran = xvfb.ad if xvfb else os.environ["DISPLAY"]
    kayit = os.path.join(gecici, "olaylar.txt")
    port = bos_port()
    php = subprocess.Popen(["php", "-S", f"127.0.0.1:{port}", os.path.join(BURASI, "pencere_sunucu.php")],
                           env=dict(os.environ, PENCERE_KAYIT=kayit),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)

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

    sonuc = {"vorlek": [], "kopru": [], "chromium": [], "pss_v": [], "pss_c": [], "ozel_v": [],
             "gidis_med": [], "gidis_en": []}
    taban = {k: v for k, v in os.environ.items() if not k.startswith(("VORLEK_", "DBUS_"))}
    taban["DISPLAY"] = ekran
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
    try:
        for i in range(kosu):
            for tur in ("vorlek", "chromium"):
                k = f"{tur}{i}"
                adres = f"http://127.0.0.1:{port}/kasa?k={k}"
                veri = os.path.join(gecici, k)
                os.makedirs(veri)
                if tur == "vorlek":
                    e = dict(taban, VORLEK_VERI=veri, VORLEK_BULUT_ADRES=adres, HOME=veri)
                    arg = [PROGRAM]
                else:
                    e = dict(taban, HOME=veri)
                    arg = ["/usr/bin/chromium", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                           "--disable-component-update", "--no-first-run", "--no-default-browser-check",
                           f"--user-data-dir={veri}/profil", f"--app={adres}"]
                bas = time.time()
                p = subprocess.Popen(arg, env=e, start_new_session=True,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    yuk = bekle(lambda: olay(k, "yuklendi"), 30, 0.02)
                    if yuk is None:
                        print(f"{k}: the page did not load", open(kayit).read() if os.path.exists(kayit) else "", file=sys.stderr)
                        continue
                    sonuc[tur].append((yuk - bas) * 1000)
                    if tur == "vorlek":
                        kp = bekle(lambda: olay(k, "kopru"), 10, 0.02)
                        if kp:
                            sonuc["kopru"].append((kp - bas) * 1000)
                    time.sleep(2)
                    kok = p.pid
                    if kok:
                        pss = sum(rollup(x, "Pss") for x in agac(kok)) / 1024
                        sonuc["pss_v" if tur == "vorlek" else "pss_c"].append(pss)
                        if tur == "vorlek":
                            sonuc["ozel_v"].append(rollup(kok, "Private_Dirty") / 1024)
                finally:
                    os.killpg(p.pid, signal.SIGKILL)
                    p.wait(10)
        # The bridge's round trip: three launcher runs whose page times 40 x 50 calls each.
        for i in range(3):
            k = f"gidis{i}"
            veri = os.path.join(gecici, k)
            os.makedirs(veri)
            e = dict(taban, VORLEK_VERI=veri, HOME=veri,
                     VORLEK_BULUT_ADRES=f"http://127.0.0.1:{port}/kasa?k={k}&gidis=1")
            p = subprocess.Popen([PROGRAM], env=e, start_new_session=True,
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
        if oturum_pid:
            os.kill(oturum_pid, signal.SIGTERM)
        if xvfb:
            xvfb.kapat()
        shutil.rmtree(gecici, ignore_errors=True)

    def med(ad):
        return statistics.median(sonuc[ad]) if sonuc[ad] else float("nan")

    print(f"runs: {kosu} each, interleaved; medians")
    print(f"start to load event   launcher {med('vorlek'):7.0f} ms   chromium --app {med('chromium'):7.0f} ms"
          f"   ratio {med('vorlek') / med('chromium'):.2f} (goal <= 0.90)")
    print(f"start to bridge reply launcher {med('kopru'):7.0f} ms")
    print(f"summed PSS            launcher {med('pss_v'):7.0f} MB   chromium --app {med('pss_c'):7.0f} MB"
          f"   ratio {med('pss_v') / med('pss_c'):.2f} (goal <= 0.60)")
    print(f"launcher private dirty {med('ozel_v'):6.1f} MB (goal < 40)")
    print(f"bridge round trip of cagir('surum'), per call in blocks of 50: median {med('gidis_med'):.3f} ms"
          f" (goal < 1 ms), slowest block {max(sonuc['gidis_en'], default=float('nan')):.3f} ms")


if __name__ == "__main__":
    main()
