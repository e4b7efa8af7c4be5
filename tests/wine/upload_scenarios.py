"""Upload scenarios of the Windows build under Wine (its WinINet transport), appended to
scenarios.py's list.

The log bucket's host name is pointed, for one scenario, at the S3 stand-in
tests/support/s3_stub.py instead of moto: S3 refusing a request before it has read the whole
body must be the upload's outcome (one request, no retries), also when a write fails because
S3 closed with the body unread, and a clock-skew answer must make the client sign again with
S3's time and succeed. The archive is bigger than the sockets' buffers, so the refusal comes
while the body is still being written.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
STUB = os.path.join(HERE, "..", "support", "s3_stub.py")
SETTINGS = "[config]\r\nhospitalid=H0042\r\nchartcode=7\r\n"
KEY_PATH = "/H0042/"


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


def scenarios(controller_class, free_loopback_address):
    def upload_against_stub(wine, peers, answers, check):
        address = free_loopback_address()
        log = os.path.join(wine.prefix, "stub-%s.log" % address)
        stub = subprocess.Popen([sys.executable, STUB, address, log, *answers], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        point_bucket_at(wine, peers["moto_address"], address)
        try:
            wine.write("C:\\talvex\\log\\app.log", os.urandom(24 * 1024 * 1024))
            wine.write("C:\\talvex\\bin\\txconfig.ini", SETTINGS)
            controller = controller_class(wine)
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

    return [upload_refused_early_is_the_outcome, upload_refused_with_the_body_unread_is_the_outcome,
            upload_corrects_a_skewed_clock]
