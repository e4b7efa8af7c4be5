"""The update job under Wine: the updater fetched and started (also to a target path of 259
characters), a running updater (of either bitness) skipped, and the download's failure rules.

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
import shutil
import struct

from harness import Controller
from peers import HttpPeer, closed_port

TARGET = "C:\\talvex\\tx_updater.exe"
# Not a program: the update job's start of the target fails, so one controller runs every case.
OLD_TARGET = b"the previous updater, kept while no whole new one arrives\r\n"
FAILED_START = "[TXCreateProcess]Createprocess Failed["


def update_fetches_and_starts_the_updater(wine, peers):
    fetches_and_starts(wine, peers, "tx_updater.exe")


def update_with_a_target_path_of_259_characters(wine, peers):
    # The longest target path Windows allows leaves no room for the target's name + ".part":
    # the download takes a short temporary name in the same folder, and the updater arrives
    # whole and starts.
    name = "tx_updater_" + "u" * (259 - len("C:\\talvex\\tx_updater_.exe")) + ".exe"
    assert len("C:\\talvex\\" + name) == 259
    fetches_and_starts(wine, peers, name)


def fetches_and_starts(wine, peers, name):
    """The update job fetches the served updater `name` into C:\\talvex, starts it and ends the
    controller, leaving no temporary file."""
    served = peers["served"]
    target = "C:\\talvex\\" + name
    shutil.copy(wine.exe("wine_updater.exe"), os.path.join(served, name))
    url = "http://127.0.0.1:%d/%s" % (peers["http"].server_address[1], name)
    wine.write("C:\\talvex\\bin\\txconfig.ini", "[config]\r\nupdatefilepath=%s\r\n" % url)
    controller = Controller(wine)
    try:
        assert wine.txsend("post", "2424").returncode == 0
        assert controller.wait_for_exit(60) == 0
        log = controller.log()
        with open(wine.exe("wine_updater.exe"), "rb") as f:
            assert wine.read(target) == f.read(), "the updater arrived whole"
        controller.wait_until(lambda: os.path.exists(wine.host("C:\\talvex\\updater-started")), "exit")
        assert "[TXCreateProcess]Createprocess Success[%s]" % target in log, log
        assert "[_ThreadProc]Exit Controller Process" in log, log
        assert sorted(os.listdir(wine.host("C:\\talvex"))) == sorted(["bin", "log", name, "updater-started"]), \
            "a temporary file was left: %s" % os.listdir(wine.host("C:\\talvex"))
    finally:
        controller.stop()


def update_skips_an_updater_that_already_runs(wine, peers):
    # A process of the updater's file name already runs (from another folder: the name alone
    # counts): the update job only logs, fetches nothing, starts nothing, and the controller
    # goes on.
    skips_a_running_updater(wine, peers, wine.exe("wine_sleeper.exe"))


def update_skips_an_updater_of_the_other_bitness(wine, peers):
    # On a deployed machine the 32-bit controller runs on 64-bit Windows, where an updater may
    # well be a 64-bit program: its process is in the 32-bit controller's snapshot all the same
    # (CreateToolhelp32Snapshot lists every process of the session), and the job skips it.
    other = peers.get("other_bin")
    assert other, "needs the other build's bin folder (scenarios.py --other-bin)"
    sleeper = os.path.join(other, "wine_sleeper.exe")
    controller_bits, sleeper_bits = pe_bits(wine.exe("txcontroller.exe")), pe_bits(sleeper)
    assert controller_bits != sleeper_bits, "both programs are %d-bit" % controller_bits
    print("  a %d-bit updater seen by the %d-bit controller" % (sleeper_bits, controller_bits))
    skips_a_running_updater(wine, peers, sleeper)


def pe_bits(path):
    """32 or 64, from the machine field of a Windows program's file header."""
    with open(path, "rb") as f:
        image = f.read(4096)
    header = struct.unpack_from("<I", image, 0x3C)[0]
    assert image[header:header + 4] == b"PE\0\0", path
    machine = struct.unpack_from("<H", image, header + 4)[0]
    return {0x014C: 32, 0x8664: 64}[machine]


def skips_a_running_updater(wine, peers, sleeper):
    served = peers["served"]
    shutil.copy(wine.exe("wine_updater.exe"), os.path.join(served, "tx_updater.exe"))
    url = "http://127.0.0.1:%d/tx_updater.exe" % peers["http"].server_address[1]
    wine.write("C:\\talvex\\bin\\txconfig.ini", "[config]\r\nupdatefilepath=%s\r\n" % url)
    wine.write("C:\\talvex\\busy\\tx_updater.exe", open(sleeper, "rb").read())
    busy_started = wine.host("C:\\talvex\\busy\\sleeper-started")
    busy = wine.start("C:\\talvex\\busy\\tx_updater.exe", started=lambda: os.path.exists(busy_started))
    controller = None
    try:
        assert os.path.exists(busy_started) and busy.poll() is None, "the running updater did not start"
        controller = Controller(wine)
        assert wine.txsend("post", "2424").returncode == 0
        controller.wait_for_log("[_ThreadProc]Alread Excuted Update Process[tx_updater]")
        # Jobs run one at a time: once the next one has started, the update job is over.
        assert wine.txsend("copydata", "7", "nextjob").returncode == 0
        controller.wait_for_log("[_ThreadProc]Start Job[0] data[nextjob]")
        assert not os.path.exists(wine.host("C:\\talvex\\tx_updater.exe")), "the updater was fetched"
        assert not os.path.exists(wine.host("C:\\talvex\\updater-started")), "the updater was started"
        assert controller.process.poll() is None, "the controller ended"
    finally:
        # The stand-in goes first: the controller's stop waits for every Wine process. timeout
        # passes SIGTERM on to the Wine process it runs.
        busy.terminate()
        busy.wait()
        if controller:
            controller.stop()


def pattern(n):
    block = bytes(range(256))
    return (block * (n // 256 + 1))[:n]


def update_url(peer, route):
    """The peer's route as an update address: the update job names the target after the
    address's last part, and the query keeps the route's own."""
    return "http://127.0.0.1:%d/%s?/tx_updater.exe" % (peer.port, route)


def download_failures_keep_the_target(wine, peers):
    peer = HttpPeer()
    cases = [
        ("a 404 page", update_url(peer, "notfound")),
        ("an S3 error document", update_url(peer, "s3error/403")),
        ("a body cut under its Content-Length", update_url(peer, "short/300000")),
        ("a reset in mid-body", update_url(peer, "drop/300000")),
        ("an empty 200 body", update_url(peer, "empty")),
        ("an unreachable host", "http://127.0.0.1:%d/tx_updater.exe" % closed_port()),
    ]
    wine.write(TARGET, OLD_TARGET)
    controller = Controller(wine)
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
        update(update_url(peer, "chunked-cut/300000"), "a chunked body without its last chunk")
        if wine.read(TARGET) != OLD_TARGET:
            print("  known divergence: WinINet under Wine ends a chunked body cut before its last chunk "
                  "like a whole one, and the download stores it")
            wine.write(TARGET, OLD_TARGET)
        update(update_url(peer, "chunked/25000"), "a whole chunked body")
        assert wine.read(TARGET) == pattern(25000), "a whole chunked body is stored"
    finally:
        controller.stop()
        peer.stop()


SCENARIOS = [update_fetches_and_starts_the_updater, update_with_a_target_path_of_259_characters,
             update_skips_an_updater_that_already_runs, update_skips_an_updater_of_the_other_bitness,
             download_failures_keep_the_target]
