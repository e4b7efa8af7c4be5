"""Download scenarios of the Windows build under Wine, appended to scenarios.py's list.

WinINet itself decides here how a broken body ends, and Wine's ends every one of them (a reset,
a close before the Content-Length, a chunked body without its last chunk) with TRUE and 0
bytes, as a whole body ends. These show that the download's own checks hold on Windows: a 404
page, an S3 error document, a body cut short under a longer Content-Length, a reset in
mid-body, an empty 200 body and an unreachable host each leave the target as it was, and a
whole chunked body replaces it. A chunked body cut before its last chunk announces no length
to check against, so WinINet's word is all there is: that case is a known divergence, printed
and not failed. The peer is tests/support/http_peer.py on loopback.
"""
import os
import socket
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(HERE, "..", "support", "http_peer.py")
TARGET = "C:\\talvex\\tx_updater.exe"
# Not a program: the update job's start of the target fails, so one controller runs every case.
OLD_TARGET = b"the previous updater, kept while no whole new one arrives\r\n"
FAILED_START = "[TXCreateProcess]Createprocess Failed["


def pattern(n):
    block = bytes(range(256))
    return (block * (n // 256 + 1))[:n]


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class HttpPeer:
    def __init__(self):
        self.process = subprocess.Popen([sys.executable, PEER], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True)
        self.port = int(self.process.stdout.readline())

    def url(self, route):
        # The update job names the target after the address's last part; the query keeps the
        # route's own.
        return "http://127.0.0.1:%d/%s?/tx_updater.exe" % (self.port, route)

    def stop(self):
        self.process.kill()
        self.process.wait()


def scenarios(controller_class):
    def download_failures_keep_the_target(wine, peers):
        peer = HttpPeer()
        cases = [
            ("a 404 page", peer.url("notfound")),
            ("an S3 error document", peer.url("s3error/403")),
            ("a body cut under its Content-Length", peer.url("short/300000")),
            ("a reset in mid-body", peer.url("drop/300000")),
            ("an empty 200 body", peer.url("empty")),
            ("an unreachable host", "http://127.0.0.1:%d/tx_updater.exe" % closed_port()),
        ]
        wine.write(TARGET, OLD_TARGET)
        controller = controller_class(wine)
        jobs = [0]

        def update(url, what):
            wine.write("C:\\talvex\\bin\\txconfig.ini", "[config]\r\nupdatefilepath=%s\r\n" % url)
            assert wine.txsend("post", "2424").returncode == 0
            jobs[0] += 1
            controller.wait_until(lambda: controller.log().count(FAILED_START) == jobs[0], "end of the job for " + what,
                                  limit=90)
            assert not os.path.exists(wine.host(TARGET + ".part")), what + " left its part file"

        try:
            for what, url in cases:
                update(url, what)
                assert wine.read(TARGET) == OLD_TARGET, what + " changed the target"
            update(peer.url("chunked-cut/300000"), "a chunked body without its last chunk")
            if wine.read(TARGET) != OLD_TARGET:
                print("  known divergence: WinINet under Wine ends a chunked body cut before its last chunk "
                      "like a whole one, and the download stores it")
                wine.write(TARGET, OLD_TARGET)
            update(peer.url("chunked/25000"), "a whole chunked body")
            assert wine.read(TARGET) == pattern(25000), "a whole chunked body is stored"
        finally:
            controller.stop()
            peer.stop()

    return [download_failures_keep_the_target]
