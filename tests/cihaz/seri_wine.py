"""Drives the COM port tests of the Windows edition under Wine.

Makes a private Wine prefix, maps COM9 to a pseudo-terminal through the prefix's dosdevices
link and the SERIALCOMM value (and lists a COM10 with a USB converter's device name and no
device), then runs the test program while playing the device on the master side: every
chunk that arrives goes back in upper case, and "AKIS?" is answered with whether the terminal
has RTS/CTS flow control set.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import threading

program = sys.argv[1]
kok = tempfile.mkdtemp(prefix="vorlek-seri-wine-")
ortam = dict(os.environ, WINEPREFIX=os.path.join(kok, "wine"), WINEDEBUG="-all",
             WINEDLLOVERRIDES="mscoree,mshtml=")
ana, yan = os.openpty()
pts = os.ttyname(yan)
dur = threading.Event()
kapandi = threading.Event()


def cihaz():
    while not dur.is_set():
        r, _, _ = select.select([ana], [], [], 0.1)
        if not r:
            continue
        try:
            veri = os.read(ana, 4096)
        except OSError:
            return
        if veri == b"AKIS?\r\n":
            # What the driver made of the port's flow control, as the line settings show it.
            akis = termios.tcgetattr(ana)[2] & termios.CRTSCTS
            os.write(ana, b"AKIS=1\r\n" if akis else b"AKIS=0\r\n")
            continue
        if veri == b"KOP\r\n":
            # The device goes away: both sides of the terminal close.
            os.close(ana)
            os.close(yan)
            kapandi.set()
            return
        os.write(ana, veri.upper())


def wine(*arg, **kw):
    return subprocess.run(["wine", *arg], env=ortam, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=120, **kw)


kod = 1
try:
    subprocess.run(["wineboot", "-i"], env=ortam, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=180)
    # The SERIALCOMM key is volatile: the server stays up from here to the end.
    subprocess.run(["wineserver", "-p"], env=ortam, timeout=30)
    os.symlink(pts, os.path.join(ortam["WINEPREFIX"], "dosdevices", "com9"))
    anahtar = r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM"
    wine("reg", "add", anahtar, "/v", r"\Device\Serial9", "/t", "REG_SZ", "/d", "COM9", "/f")
    wine("reg", "add", anahtar, "/v", r"\Device\FTDIBUS_VCP0", "/t", "REG_SZ", "/d", "COM10", "/f")
    gorev = threading.Thread(target=cihaz, daemon=True)
    gorev.start()
    kod = subprocess.run(["wine", program], env=dict(ortam, VORLEK_TEST_COM="COM9"),
                         timeout=240).returncode
finally:
    dur.set()
    subprocess.run(["wineserver", "-k"], env=ortam, timeout=30)
    if not kapandi.is_set():
        os.close(ana)
        os.close(yan)
    shutil.rmtree(kok, ignore_errors=True)
sys.exit(kod)
