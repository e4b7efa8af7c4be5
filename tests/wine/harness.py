"""The Wine harness of the scenarios and the conformance cases: the Wine driver and the
controller under Wine.

One fresh Wine prefix for a run (removed at the end), booted headless. Every Wine process runs
under `timeout`, and the next one starts only after `wineserver -w` has seen the last one's end
where the order matters. The log bucket's host name points at moto's S3 server through the
prefix's hosts file and the run's private /etc/hosts.
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from peers import bucket_keys, create_bucket, start_moto  # noqa: E402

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


def upload_archive_key(controller, address, hospital_id):
    """Asks the running controller for a log upload and answers the key its archive arrived
    under in the bucket, waiting up to a minute for it."""
    assert controller.wine.txsend("post", "2425").returncode == 0
    deadline = time.monotonic() + 60
    keys = []
    while time.monotonic() < deadline and not keys:
        keys = [k for k in bucket_keys(address, BUCKET_HOST) if k.startswith(hospital_id + "/")]
        time.sleep(0.5)
    assert keys, "no archive arrived in the bucket; log:\n" + controller.log()
    return keys[0]


def start_bucket(wine):
    """moto's S3 server with the log bucket, its host name given to the prefix:
    (process, address)."""
    server, address = start_moto()
    try:
        create_bucket(address, BUCKET_HOST, "ap-northeast-2")
    except RuntimeError:
        server.kill()
        raise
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
