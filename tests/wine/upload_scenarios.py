"""The log upload under Wine, through WinINet and CNG: the archive arrives in moto's bucket
whole, and S3's refusals and clock are handled.

The log bucket's host name is pointed, for one scenario, at the S3 stand-in
tests/support/s3_stub.py instead of moto: S3 refusing a request before it has read the whole
body must be the upload's outcome (one request, no retries), also when a write fails because
S3 closed with the body unread, and a clock-skew answer must make the client sign again with
S3's time and succeed. The archive is bigger than the sockets' buffers, so the refusal comes
while the body is still being written.
"""
import datetime
import io
import os
import subprocess
import sys
import time
import urllib.parse
import zipfile

from harness import BUCKET_HOST, Controller, upload_archive_key
from peers import free_loopback_address, s3_request

HERE = os.path.dirname(os.path.abspath(__file__))
STUB = os.path.join(HERE, "..", "support", "s3_stub.py")
SETTINGS = "[config]\r\nhospitalid=H0042\r\nchartcode=7\r\n"
KEY_PATH = "/H0042/"


def log_upload_to_moto(wine, peers):
    address = peers["moto_address"]
    wine.write("C:\\talvex\\bin\\txconfig.ini", "[config]\r\nhospitalid=H0042\r\nchartcode=7\r\n")
    controller = Controller(wine)
    try:
        key = upload_archive_key(controller, address, "H0042")
        assert key.endswith("_00007.zip"), key
    finally:
        controller.stop()


def log_upload_archive_holds_the_log_folder(wine, peers):
    # The archive that arrives in S3 holds every file of the log folder under the staging
    # folder's name, names in the ANSI code page (949) with backslashes, each file's last write
    # time as local time, and nothing whose name starts with a dot.
    address = peers["moto_address"]
    korean = b"\xC1\xF8\xB7\xE1".decode("cp949")
    written = 1710074096  # 2024-03-10 12:34:56 UTC: an even second, as DOS times keep them
    files = {  # path below C:\talvex\log: bytes, or None for what must stay out
        "app.log": b"first record\r\n",
        korean + ".log": b"named in code page 949\r\n",
        "sub\\deep.bin": bytes(range(256)),
        ".hidden": None,
        ".cache\\inner.log": None,
    }
    for name, data in files.items():
        wine.write("C:\\talvex\\log\\" + name, data if data is not None else b"left out")
        os.utime(wine.host("C:\\talvex\\log\\" + name), (written, written))
    wine.write("C:\\talvex\\bin\\txconfig.ini", "[config]\r\nhospitalid=H0077\r\nchartcode=7\r\n")
    controller = Controller(wine)
    try:
        key = upload_archive_key(controller, address, "H0077")
        status, body = s3_request(address, "GET", "/" + urllib.parse.quote(key), host=BUCKET_HOST)
        assert status == 200, status
    finally:
        controller.stop()

    archive = zipfile.ZipFile(io.BytesIO(body))
    # Names without the UTF-8 flag are read as code page 437, which gives back every byte.
    entries = {info.orig_filename.encode("cp437"): info for info in archive.infolist()}
    day = datetime.datetime.now().day
    expected = {b"bulogzip\\", b"bulogzip\\conlog\\", b"bulogzip\\conlog\\Log_%02d.log" % day,
                b"bulogzip\\sub\\"}
    expected |= {b"bulogzip\\" + name.encode("cp949") for name, data in files.items() if data is not None}
    assert set(entries) == expected, sorted(entries)
    local = time.localtime(written)[:6]
    for name, data in files.items():
        if data is None:
            continue
        info = entries[b"bulogzip\\" + name.encode("cp949")]
        assert info.flag_bits & 0x800 == 0, "%s: names are not marked UTF-8" % name
        assert archive.read(info) == data, name
        assert info.date_time == local, "%s: %r, not the local %r" % (name, info.date_time, local)


def point_bucket_at(wine, old, new):
    """Rewrites both hosts files in place (the Unix one is bind-mounted over /etc/hosts)."""
    for path in (os.path.join(wine.prefix, "unix-hosts"),
                 os.path.join(wine.prefix, "drive_c", "windows", "system32", "drivers", "etc", "hosts")):
        with open(path, newline="") as f:
            text = f.read()
        with open(path, "w", newline="") as f:
            f.write(text.replace(old + " ", new + " "))


def stub_requests(log):
    try:
        with open(log) as f:
            return [line.split()[1] for line in f if line.startswith(KEY_PATH)]
    except FileNotFoundError:
        return []


def upload_against_stub(wine, peers, answers, check):
    address = free_loopback_address()
    log = os.path.join(wine.prefix, "stub-%s.log" % address)
    stub = subprocess.Popen([sys.executable, STUB, address, log, *answers], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    point_bucket_at(wine, peers["moto_address"], address)
    try:
        wine.write("C:\\talvex\\log\\app.log", os.urandom(24 * 1024 * 1024))
        wine.write("C:\\talvex\\bin\\txconfig.ini", SETTINGS)
        controller = Controller(wine)
        try:
            assert wine.txsend("post", "2425").returncode == 0
            # Jobs run one at a time: when the next one starts, the upload has ended.
            assert wine.txsend("copydata", "16", "after-upload").returncode == 0
            controller.wait_for_log("[_ThreadProc]Start Job[0] data[after-upload]", limit=120)
            check(stub_requests(log), controller)
        finally:
            controller.stop()
    finally:
        point_bucket_at(wine, address, peers["moto_address"])
        stub.kill()
        stub.wait()


def refused_once(requests, controller):
    assert requests == ["early"], "one request, not retried: %r; log:\n%s" % (requests, controller.log())


def upload_refused_early_is_the_outcome(wine, peers):
    upload_against_stub(wine, peers, ["early:403", "200"], refused_once)


def upload_refused_with_the_body_unread_is_the_outcome(wine, peers):
    # S3 closes with the rest of the body unread: the write fails, the answer is there.
    upload_against_stub(wine, peers, ["early:403:close", "200"], refused_once)


def upload_corrects_a_skewed_clock(wine, peers):
    def check(requests, controller):
        assert len(requests) == 2 and requests[0] == requests[1] != "early", \
            "refused as skewed, then signed again with S3's time: %r" % requests
    upload_against_stub(wine, peers, ["clock:3600"], check)


SCENARIOS = [log_upload_to_moto, log_upload_archive_holds_the_log_folder,
             upload_refused_early_is_the_outcome, upload_refused_with_the_body_unread_is_the_outcome,
             upload_corrects_a_skewed_clock]
