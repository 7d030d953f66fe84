"""What the whole-program tests and the window benchmark share: where the build is, waiting,
the processes and ports of a running launcher, its log, and a private X display.

Import it after putting this folder on sys.path:
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../ortak"))
"""

import os
import re
import signal
import socket
import stat
import subprocess
import time

_BURASI = os.path.dirname(os.path.abspath(__file__))
KAYNAK = os.environ.get("VORLEK_KAYNAK", os.path.join(_BURASI, "../.."))
DERLEME = os.environ.get("VORLEK_DERLEME", os.path.join(KAYNAK, "build", "linux"))
CIKTI = os.environ.get("VORLEK_TEST_CIKTI", os.path.join(KAYNAK, "build", "test-ciktilari"))


def bekle(kosul, sure=30.0, aralik=0.1):
    """Returns the first true value of kosul() within sure seconds, or None."""
    son = time.monotonic() + sure
    while time.monotonic() < son:
        deger = kosul()
        if deger:
            return deger
        time.sleep(aralik)
    return None


def oku(yol):
    """The file's text, or "" when it cannot be read."""
    try:
        with open(yol, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return ""


def betik_yaz(yol, metin):
    """Writes an executable script (a stand-in program on PATH)."""
    with open(yol, "w") as f:
        f.write(metin)
    os.chmod(yol, stat.S_IRWXU)


def gunluk(veri):
    """All of the launcher's monthly logs in the data folder veri, oldest first."""
    klasor = os.path.join(veri, "gunluk")
    if not os.path.isdir(klasor):
        return ""
    return "".join(oku(os.path.join(klasor, ad)) for ad in sorted(os.listdir(klasor)))


def alt_surecler(pid):
    """Children of every thread of pid (a child belongs to the thread that forked it)."""
    sonuc = []
    try:
        gorevler = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return sonuc
    for g in gorevler:
        try:
            with open(f"/proc/{pid}/task/{g}/children") as f:
                sonuc += [int(x) for x in f.read().split()]
        except OSError:
            pass
    return sonuc


def komut_satiri(pid):
    """The process's arguments as bytes, or [] once it is gone."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().split(b"\0")
    except OSError:
        return []


def dinlenen_portlar(pid):
    """Loopback TCP ports on which the process itself listens."""
    inodelar = set()
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                hedef = os.readlink(f"/proc/{pid}/fd/{fd}")
            except OSError:
                continue
            m = re.fullmatch(r"socket:\[(\d+)\]", hedef)
            if m:
                inodelar.add(m.group(1))
    except OSError:
        return []
    portlar = []
    with open("/proc/net/tcp") as f:
        for satir in f.readlines()[1:]:
            alan = satir.split()
            yerel, durum, inode = alan[1], alan[3], alan[9]
            if durum == "0A" and inode in inodelar and yerel.startswith("0100007F:"):
                portlar.append(int(yerel.split(":")[1], 16))
    return portlar


def port_acik(port):
    """Whether something accepts connections on 127.0.0.1:port."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.3):
            return True
    except OSError:
        return False


def bos_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def surecleri_bitir(surecler):
    """Ends the processes as a session end does (SIGTERM), killing any that stay."""
    for p in surecler:
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(10)


class OzelEkran:
    """An Xvfb display of its own, and with oturum a session bus of its own too; ortam holds
    the variables that put a program on them. kapat() ends both."""

    def __init__(self, oturum=False, boyut="1600x1000"):
        no = 150 + os.getpid() % 300
        while os.path.exists(f"/tmp/.X11-unix/X{no}") or os.path.exists(f"/tmp/.X{no}-lock"):
            no += 1
        self.ad = f":{no}"
        self.xvfb = subprocess.Popen(["Xvfb", self.ad, "-screen", "0", boyut + "x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not bekle(lambda: os.path.exists(f"/tmp/.X11-unix/X{no}"), 20, 0.05):
            self.xvfb.kill()
            self.xvfb.wait(10)
            raise RuntimeError("Xvfb did not start")
        self.ortam = {"DISPLAY": self.ad}
        self.dbus = None
        if oturum:
            veri = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                                   "--print-pid=1"], capture_output=True, text=True, timeout=30,
                                  check=True).stdout.split()
            self.ortam["DBUS_SESSION_BUS_ADDRESS"] = veri[0]
            self.dbus = int(veri[1])

    def kapat(self):
        if self.dbus:
            try:
                os.kill(self.dbus, signal.SIGTERM)
            except OSError:
                pass
        self.xvfb.terminate()
        self.xvfb.wait(10)
