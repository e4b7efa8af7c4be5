#!/usr/bin/env python3
"""The controller's end-to-end scenarios against a Windows build under Wine.

Usage: scenarios.py BUILD_BIN_DIR [--other-bin OTHER_BIN_DIR] [SCENARIO...]
Runs the named scenarios, or all of them. BUILD_BIN_DIR holds txcontroller.exe, txsend.exe and
the stand-in programs of tests/wine: the shipped 32-bit build runs as a WoW64 process, a 64-bit
one natively. OTHER_BIN_DIR is the build of the other bitness, whose stand-ins the scenarios of
programs of both kinds take; without it those scenarios fail, saying so.

One fresh Wine prefix for the run (removed at the end), booted headless; each scenario starts
from an empty C:\\talvex and no settings. Every Wine process runs under `timeout`, and the
next one starts only after `wineserver -w` has seen the last one's end where the order
matters. The peers are real: an HTTP server on loopback serves the updater and the notice
image, and moto's S3 server takes the log upload at the bucket's host name, which the
prefix's hosts file points at it. Prints one line per scenario and "N passed, N failed"; a
name that names no scenario fails the run before it starts, and a run in which no scenario ran
fails too.
"""
import argparse
import datetime
import functools
import http.client
import http.server
import os
import random
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback

from product_scenarios import PRODUCT_SCENARIOS

WINE = "/usr/lib/wine/wine64"
WINE_TIMEOUT = 60
TIMED_OUT = 124  # timeout(1)'s status
STARTS = 3
WINDOW = "txcontroller_V30"
BUCKET_HOST = "txcontroller-dev-logs.s3.ap-northeast-2.amazonaws.com"


def program_name(path):
    """The file name of a program given by a Unix or a Windows path."""
    return path.replace("\\", "/").rsplit("/", 1)[-1]


class Wine:
    def __init__(self, bin_dir):
        self.bin_dir = bin_dir
        self.prefix = tempfile.mkdtemp(prefix="tx-wine-")
        # Wine links the prefix's shell folders (the desktop among them) into $HOME and adds
        # menu entries there: a home of the run's own keeps all of it inside the run.
        self.home = os.path.join(self.prefix, "home")
        os.mkdir(self.home)
        self.started_programs = 0
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINELOADER=WINE, WINEDEBUG="-all", HOME=self.home,
                        # no Mono or Gecko installer prompts, no menu entries
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                        LANG="ko_KR.UTF-8", LC_ALL="ko_KR.UTF-8")  # ANSI code page 949, as deployed
        self.env.pop("DISPLAY", None)

    def command(self, *args, limit=WINE_TIMEOUT):
        return ["timeout", str(limit), WINE, *args]

    def started_again(self, name, attempt):
        """Calls attempt() up to STARTS times, until it answers (outcome, None); answers the last
        outcome. attempt() answers the status instead of None when its Wine process met the
        start-up fault that ended_before_the_program_ran() describes; each such end is reported."""
        for number in range(1, STARTS + 1):
            outcome, fault = attempt()
            if fault is None:
                break
            print("    %s: Wine ended before the program ran (status %d, attempt %d of %d)" %
                  (program_name(name), fault, number, STARTS), flush=True)
        return outcome

    @staticmethod
    def ended_before_the_program_ran(status, output):
        # Now and then wine64 ends at once, with status 1 and not a word, before the program
        # runs at all (once in 154 starts of a CI run, once in 36 starts of one case here).
        # The programs run here print something whenever they fail, so such an end says
        # nothing about them: they are started again, and the retry is reported.
        return status not in (0, TIMED_OUT) and not output

    def run(self, *args, limit=WINE_TIMEOUT):
        def attempt():
            result = subprocess.run(self.command(*args, limit=limit), env=self.env, capture_output=True, text=True,
                                    errors="replace")
            fault = self.ended_before_the_program_ran(result.returncode, result.stdout + result.stderr)
            return result, result.returncode if fault else None

        return self.started_again(args[0], attempt)

    def start(self, *args, started, limit=WINE_TIMEOUT, wait=30):
        """Starts a program under Wine and waits up to `wait` seconds for started() to hold.

        A process that ends first in the way ended_before_the_program_ran() describes, without
        started() holding, is started again, as run() does. The program's output goes to a file
        of the run (the process's output_path), never to a pipe that nobody reads."""
        def attempt():
            self.started_programs += 1
            output_path = os.path.join(self.prefix, "output-%03d-%s.txt" % (self.started_programs,
                                                                             program_name(args[0])))
            with open(output_path, "wb") as output:
                process = subprocess.Popen(self.command(*args, limit=limit), env=self.env, stdin=subprocess.DEVNULL,
                                           stdout=output, stderr=subprocess.STDOUT)
            process.output_path = output_path
            deadline = time.monotonic() + wait
            while process.poll() is None and not started() and time.monotonic() < deadline:
                time.sleep(0.2)
            if process.poll() is None or started():
                return process, None
            with open(output_path, "rb") as output:
                fault = self.ended_before_the_program_ran(process.returncode, output.read())
            return process, process.returncode if fault else None

        return self.started_again(args[0], attempt)

    def server_wait(self):
        subprocess.run(["timeout", str(WINE_TIMEOUT), "wineserver", "-w"], env=self.env, check=False)

    def boot(self):
        started = time.monotonic()
        result = self.run("wineboot", "--init", limit=180)
        if result.returncode != 0:
            raise RuntimeError("wineboot failed: " + result.stdout + result.stderr)
        self.server_wait()
        # Without a display driver window creation fails (error 1400); the null driver gives
        # hidden windows.
        self.run("reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Graphics", "/d", "null", "/f")
        self.server_wait()
        # A Windows desktop is a folder of its own, not a link to the home.
        for user in os.listdir(os.path.join(self.prefix, "drive_c", "users")):
            desktop = os.path.join(self.prefix, "drive_c", "users", user, "Desktop")
            if os.path.islink(desktop):
                os.unlink(desktop)
                os.mkdir(desktop)
        return time.monotonic() - started

    def kill(self):
        subprocess.run(["timeout", "30", "wineserver", "-k"], env=self.env, check=False)
        shutil.rmtree(self.prefix, ignore_errors=True)

    def host(self, windows_path):
        """The host path of a C: path in the prefix (names as written: the tests create them)."""
        assert windows_path[:3].upper() == "C:\\"
        return os.path.join(self.prefix, "drive_c", *windows_path[3:].split("\\"))

    def write(self, windows_path, data):
        path = self.host(windows_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())

    def read(self, windows_path):
        with open(self.host(windows_path), "rb") as f:
            return f.read()

    def exe(self, name):
        return os.path.join(self.bin_dir, name)

    def txsend(self, *args, limit=WINE_TIMEOUT):
        return self.run(self.exe("txsend.exe"), *args, limit=limit)

    def reg_add(self, key, name, kind, data):
        result = self.run("reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f")
        assert result.returncode == 0, result.stdout + result.stderr
        self.server_wait()


class Controller:
    """One controller process under Wine, found by its window."""

    def __init__(self, wine):
        self.wine = wine
        # A message sent while the first GUI process of the prefix is still starting can hang
        # for good under Wine: the window is asked for only once the controller has logged.
        self.process = wine.start(wine.exe("txcontroller.exe"), started=lambda: "execute new!!" in self.log())
        self.wait_for_log("execute new!!")
        self.wait_until(lambda: wine.txsend("send", "0", limit=10).returncode == 0, "the controller's window")

    def log(self):
        day = datetime.datetime.now().day
        try:
            return self.wine.read("C:\\talvex\\log\\conlog\\Log_%02d.log" % day).decode("cp949", "replace")
        except FileNotFoundError:
            return ""

    def wait_until(self, done, what, limit=30):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if done():
                return
            if self.process.poll() is not None and what != "exit":
                break
            time.sleep(0.2)
        raise AssertionError("no %s; log:\n%s%s" % (what, self.log(), self.output()))

    def output(self):
        """What the controller printed, if anything, for a failure's message."""
        with open(self.process.output_path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        return "\noutput:\n" + text if text else ""

    def wait_for_log(self, text, limit=30):
        self.wait_until(lambda: text in self.log(), "log record " + repr(text), limit)

    def wait_for_exit(self, limit=30):
        try:
            return self.process.wait(limit)
        except subprocess.TimeoutExpired:
            raise AssertionError("the controller did not exit; log:\n" + self.log())

    def stop(self):
        if self.process.poll() is None:
            self.wine.txsend("close")
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.wine.server_wait()


class Files(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def file_server(folder):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Files, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# --- scenarios ---------------------------------------------------------------------------

def single_instance_and_requests(wine, peers):
    controller = Controller(wine)
    try:
        second = wine.run(wine.exe("txcontroller.exe"))
        assert second.returncode == 0, second.returncode
        controller.wait_for_log("already Run!!")
        sent = wine.txsend("copydata", "7", "abcdefg")
        assert sent.returncode == 0 and sent.stdout.strip() == "0", sent.stdout + sent.stderr
        controller.wait_for_log("[_ThreadProc]Start Job[0] data[abcdefg]")
        assert wine.txsend("command", "4242").returncode == 0
        assert wine.txsend("copydata", "9", "last").returncode == 0
        controller.wait_for_log("[_ThreadProc]Start Job[0] data[last]")
        log = controller.log()
        assert log.count("execute new!!") == 1, "exactly one instance started:\n" + log
        # The daily file's records: "[PREFIX + tag]" then the text, each ended by CR LF.
        assert "] already Run!!\r\n" in log and "[TXCOWRN]" in log, log
        closed = wine.txsend("close")
        assert closed.returncode == 0, closed.stdout + closed.stderr
        assert controller.wait_for_exit() == 0
    finally:
        controller.stop()


def window_title_is_the_full_name(wine, peers):
    # Other programs find the controller by class and title, both "txcontroller_V30".
    controller = Controller(wine)
    try:
        found = wine.run(wine.exe("txsend.exe"), "--window", WINDOW, "send", "0")
        assert found.returncode == 0, "FindWindowA(class, title) misses the window: " + found.stderr.strip()
    finally:
        controller.stop()


def settings_registry_first_then_file(wine, peers):
    # The registry's hospital id wins over the file's; the chart code comes from the file here.
    wine.reg_add(r"HKCU\Software\talvex_v30", "hospitalid", "REG_SZ", "REG-HOSP")
    wine.write("C:\\talvex\\bin\\txconfig.ini", "[config]\r\nhospitalid=FILE-HOSP\r\nchartcode=42\r\n")
    controller = Controller(wine)
    try:
        assert wine.txsend("post", "2425").returncode == 0
        controller.wait_for_log("[OnExcuteV30]data[REG-HOSP/", limit=60)
    finally:
        controller.stop()
        wine.run("reg", "delete", r"HKCU\Software\talvex_v30", "/f")
        wine.server_wait()


def log_upload_to_moto(wine, peers):
    address = peers["moto_address"]
    wine.write("C:\\talvex\\bin\\txconfig.ini", "[config]\r\nhospitalid=H0042\r\nchartcode=7\r\n")
    controller = Controller(wine)
    try:
        key = upload_archive_key(controller, address, "H0042")
        assert key.endswith("_00007.zip"), key
    finally:
        controller.stop()


def update_fetches_and_starts_the_updater(wine, peers):
    served = peers["served"]
    shutil.copy(wine.exe("wine_updater.exe"), os.path.join(served, "tx_updater.exe"))
    url = "http://127.0.0.1:%d/tx_updater.exe" % peers["http"].server_address[1]
    wine.write("C:\\talvex\\bin\\txconfig.ini", "[config]\r\nupdatefilepath=%s\r\n" % url)
    controller = Controller(wine)
    try:
        assert wine.txsend("post", "2424").returncode == 0
        assert controller.wait_for_exit(60) == 0
        log = controller.log()
        with open(wine.exe("wine_updater.exe"), "rb") as f:
            assert wine.read("C:\\talvex\\tx_updater.exe") == f.read(), "the updater arrived whole"
        controller.wait_until(lambda: os.path.exists(wine.host("C:\\talvex\\updater-started")), "exit")
        assert "[TXCreateProcess]Createprocess Success[C:\\talvex\\tx_updater.exe]" in log, log
        assert "[_ThreadProc]Exit Controller Process" in log, log
    finally:
        controller.stop()


def notice_is_fetched_and_shown(wine, peers):
    served = peers["served"]
    image = bytes(random.Random(7).getrandbits(8) for _ in range(25000))
    with open(os.path.join(served, "notice.jpg"), "wb") as f:
        f.write(image)
    wine.write("C:\\talvex\\bin\\txnotice.exe", open(wine.exe("wine_notice_viewer.exe"), "rb").read())
    url = "http://127.0.0.1:%d/notice.jpg" % peers["http"].server_address[1]
    wine.write("C:\\talvex\\bin\\txconfig.ini",
               "[config]\r\nnoticefilepath=%s\r\nnoticefiletime=20261210120000\r\n"
               "noticelasttime=20261201090000\r\n" % url)
    controller = Controller(wine)
    try:
        assert wine.txsend("post", "2426").returncode == 0
        controller.wait_until(lambda: os.path.exists(wine.host("C:\\talvex\\viewer-saw.jpg")), "notice shown")
        assert wine.read("C:\\talvex\\viewer-saw.jpg") == image
        controller.wait_for_log("compare notification time current[20261210120000] lasttime[20261201090000]")
    finally:
        controller.stop()


LINK_NAME = b"\xC5\xBB\xBA\xA4\xBD\xBA  \xBF\xF8\xB0\xDD\xC1\xF6\xBF\xF8.lnk".decode("cp949")
WEB_SHORTCUT_NAME = b"\xC5\xBB\xBA\xA4\xBD\xBA \xBA\xB4\xBF\xF8\xB0\xFC\xB8\xAE\xC0\xDA.url".decode("cp949")
LINK_FIELDS = ("Local path", "Working directory", "Icon location")


def link_fields(path):
    """The fields of lnkinfo's report that the shortcut sets, by name, and the show command.

    The show command is read from the ShellLinkHeader itself ([MS-SHLLINK] 2.1: ShowCommand, a
    32-bit value at offset 60): Debian's lnkinfo 20181227 prints the FileSize field as its
    "Show Window value"."""
    report = subprocess.run(["lnkinfo", path], capture_output=True, text=True, errors="replace", check=True).stdout
    fields = {}
    for line in report.splitlines():
        name, _, value = line.partition(":")
        if name.strip() in LINK_FIELDS:
            fields[name.strip()] = value.strip()
    with open(path, "rb") as f:
        header = f.read(76)
    fields["ShowCommand"] = struct.unpack_from("<I", header, 60)[0]
    return fields


def show_command_as_read(stored):
    """The show command a reader takes from a link: the format knows SW_SHOWNORMAL 1,
    SW_SHOWMAXIMIZED 3 and SW_SHOWMINNOACTIVE 7, and every other value MUST be treated as 1."""
    return stored if stored in (3, 7) else 1


def our_layers_link(posix_bin):
    """The remote-support link that the POSIX build writes through our layer for the same inputs."""
    machine = tempfile.mkdtemp(prefix="tx-machine-")
    try:
        env = dict(os.environ, TX_MACHINE=machine)
        program = os.path.join(machine, "drive_c", "talvex", "bin", "TeamViewerQS.exe")
        os.makedirs(os.path.dirname(program))
        with open(program, "wb") as f:
            f.write(b"MZ stand-in")  # an empty program counts as missing and would be fetched
        controller = subprocess.Popen([os.path.join(posix_bin, "txcontroller")], env=env)
        desktop = None
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and desktop is None:
            for root, _, names in os.walk(os.path.join(machine, "drive_c")):
                if LINK_NAME in names and os.path.getsize(os.path.join(root, LINK_NAME)) > 0:
                    desktop = root
            time.sleep(0.2)
        subprocess.run([os.path.join(posix_bin, "txsend"), "close"], env=env, capture_output=True, timeout=20)
        controller.wait(20)
        assert desktop, "our layer wrote no link"
        return link_fields(os.path.join(desktop, LINK_NAME))
    finally:
        shutil.rmtree(machine, ignore_errors=True)


def desktop_shortcuts_by_the_shell(wine, peers):
    # With the remote-support program in place the link is made without a download.
    wine.write("C:\\talvex\\bin\\TeamViewerQS.exe", open(wine.exe("wine_updater.exe"), "rb").read())
    controller = Controller(wine)
    try:
        controller.wait_for_log("[_ThreadProc]Create Shortcut[")
        desktops = [os.path.join(root) for root, _, names in os.walk(os.path.join(wine.prefix, "drive_c", "users"))
                    if LINK_NAME in names]
        listing = [os.path.join(root, name) for root, _, names in os.walk(os.path.join(wine.prefix, "drive_c", "users"))
                   for name in names if "Desktop" in root]
        assert desktops, "no link on a desktop: %r; log:\n%s" % (listing, controller.log())
        link = os.path.join(desktops[0], LINK_NAME)
        web = os.path.join(desktops[0], WEB_SHORTCUT_NAME)
        if os.path.exists(web):
            with open(web, "rb") as f:
                text = f.read().decode("ascii", "replace")
            assert "URL=https://www.talvex.test/hospital" in text, text
            assert "IconFile=C:\\talvex\\bin\\favicon.ico" in text and "IconIndex=0" in text, text
        else:
            # Known divergence, kept visible: Wine's Internet shortcut object offers no
            # IShellLinkA, which the web shortcut is written through (docs/windows-build.md).
            print("  known Wine divergence: no web shortcut (the Internet shortcut has no IShellLinkA)")
        fields = link_fields(link)
        assert fields.get("Local path") == "C:\\talvex\\bin\\TeamViewerQS.exe", fields
        posix_bin = os.environ.get("TX_POSIX_BIN")
        if posix_bin:
            ours = our_layers_link(posix_bin)
            # The format allows a writer only 1, 3 and 7 ([MS-SHLLINK] 2.1, ShowCommand), which is
            # what our layer stores for SW_SHOW; Wine stores the SW_SHOW itself. Both read as normal.
            wine_show, our_show = fields.pop("ShowCommand"), ours.pop("ShowCommand")
            assert show_command_as_read(wine_show) == show_command_as_read(our_show), (wine_show, our_show)
            if wine_show != our_show:
                print("  known Wine divergence: the link stores show command %d, ours %d (both read as %d)"
                      % (wine_show, our_show, show_command_as_read(our_show)))
            # Windows paths compare without regard to case (Wine names the folder C:\users).
            assert {k: v.lower() for k, v in ours.items()} == {k: v.lower() for k, v in fields.items()}, \
                "Wine's shell link %r, our layer's %r" % (fields, ours)
            print("  lnkinfo: Wine's shell link and our layer's agree on %s" % ", ".join(sorted(fields)))
    finally:
        controller.stop()


SCENARIOS = [single_instance_and_requests, window_title_is_the_full_name, settings_registry_first_then_file, update_fetches_and_starts_the_updater,
             notice_is_fetched_and_shown, log_upload_to_moto, desktop_shortcuts_by_the_shell]
# The product behaviours of tests/wine/product_scenarios.py.
SCENARIOS += PRODUCT_SCENARIOS



# --- moto ---------------------------------------------------------------------------------

def free_loopback_address():
    while True:
        address = "127.%d.%d.%d" % (random.randint(1, 254), random.randint(0, 255), random.randint(1, 254))
        with socket.socket() as s:
            try:
                s.bind((address, 80))
                return address
            except OSError:
                continue


def s3_request(address, method, path, body=None):
    connection = http.client.HTTPConnection(address, 80, timeout=10)
    connection.request(method, path, body=body, headers={"Host": BUCKET_HOST})
    answer = connection.getresponse()
    data = answer.read()
    connection.close()
    return answer.status, data


def bucket_keys(address):
    status, data = s3_request(address, "GET", "/?list-type=2")
    if status != 200:
        return []
    import xml.etree.ElementTree as tree
    namespace = {"s3": "http://s3.amazonaws.com/doc/2006-03-01/"}
    return [e.text for e in tree.fromstring(data).findall("s3:Contents/s3:Key", namespace)]


def upload_archive_key(controller, address, hospital_id):
    """Asks the running controller for a log upload and answers the key its archive arrived
    under in the bucket, waiting up to a minute for it."""
    assert controller.wine.txsend("post", "2425").returncode == 0
    deadline = time.monotonic() + 60
    keys = []
    while time.monotonic() < deadline and not keys:
        keys = [k for k in bucket_keys(address) if k.startswith(hospital_id + "/")]
        time.sleep(0.5)
    assert keys, "no archive arrived in the bucket; log:\n" + controller.log()
    return keys[0]


def start_moto(wine):
    address = free_loopback_address()
    server = subprocess.Popen([shutil.which("moto_server"), "-H", address, "-p", "80"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    while True:
        try:
            configuration = ("<CreateBucketConfiguration><LocationConstraint>ap-northeast-2</LocationConstraint>"
                             "</CreateBucketConfiguration>")
            status, _ = s3_request(address, "PUT", "/", configuration)
            if status == 200:
                break
        except OSError:
            pass
        if time.monotonic() > deadline:
            server.kill()
            raise RuntimeError("moto_server did not start")
        time.sleep(0.3)
    # Windows reads its hosts file before DNS: the bucket's name goes into the prefix's
    # C:\windows\system32\drivers\etc\hosts. Wine 8 does not read that file but asks the host's
    # resolver (docs/windows-build.md), so the name also goes into this run's private /etc/hosts.
    hosts = os.path.join(wine.prefix, "drive_c", "windows", "system32", "drivers", "etc", "hosts")
    os.makedirs(os.path.dirname(hosts), exist_ok=True)
    with open(hosts, "a", newline="") as f:
        f.write("\r\n%s %s\r\n" % (address, BUCKET_HOST))
    private_hosts = os.path.join(wine.prefix, "unix-hosts")
    with open("/etc/hosts") as f:
        text = f.read()
    with open(private_hosts, "w") as f:
        f.write(text + "\n%s %s\n" % (address, BUCKET_HOST))
    subprocess.run(["mount", "--bind", private_hosts, "/etc/hosts"], check=True)
    return server, address


# The download and upload scenarios keep files of their own, beside this one.
import download_scenarios  # noqa: E402
import upload_scenarios  # noqa: E402
SCENARIOS += download_scenarios.scenarios(Controller) + upload_scenarios.scenarios(Controller, free_loopback_address)


def main():
    # Its own mount namespace, so that the bind mount over /etc/hosts is this run's alone.
    if os.environ.get("TX_WINE_NAMESPACE") != "1":
        os.environ["TX_WINE_NAMESPACE"] = "1"
        os.execvp("unshare", ["unshare", "--mount", "--propagation", "private", sys.executable, *sys.argv])
    arguments = argparse.ArgumentParser(description="The controller's scenarios under Wine.")
    arguments.add_argument("bin_dir")
    arguments.add_argument("--other-bin", help="the bin folder of the build of the other bitness")
    arguments.add_argument("scenarios", nargs="*")
    options = arguments.parse_intermixed_args()
    chosen = options.scenarios
    unknown = sorted(set(chosen) - {s.__name__ for s in SCENARIOS})
    if unknown:
        print("scenarios: no such scenario: %s" % ", ".join(unknown))
        return 1
    bin_dir = os.path.abspath(options.bin_dir)
    wine = Wine(bin_dir)
    served = tempfile.mkdtemp(prefix="tx-served-")
    moto = None
    passed = failed = 0
    try:
        print("wineboot: %.1f s" % wine.boot(), flush=True)
        moto, address = start_moto(wine)
        peers = {"served": served, "http": file_server(served), "moto_address": address,
                 "other_bin": options.other_bin and os.path.abspath(options.other_bin)}
        for scenario in [s for s in SCENARIOS if not chosen or s.__name__ in chosen]:
            shutil.rmtree(wine.host("C:\\talvex"), ignore_errors=True)
            started = time.monotonic()
            try:
                scenario(wine, peers)
                passed += 1
                print("PASS %s (%.1f s)" % (scenario.__name__, time.monotonic() - started), flush=True)
            except Exception:
                failed += 1
                print("FAIL %s (%.1f s)" % (scenario.__name__, time.monotonic() - started), flush=True)
                traceback.print_exc()
    finally:
        if moto:
            moto.kill()
            moto.wait()
        wine.kill()
        shutil.rmtree(served, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    if not passed + failed:
        print("scenarios: no scenario ran")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
