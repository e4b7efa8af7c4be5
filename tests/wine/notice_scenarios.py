"""The notice job under Wine: the image fetched and shown, and only when its time is newer.
"""
import os
import random
import shutil

from harness import Controller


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


def notice_is_shown_only_when_its_time_is_newer(wine, peers):
    # The stored last time is compared with the published one as byte strings: the notice is
    # shown when the last time sorts strictly first, or when either is missing. The previous
    # image goes first, shown or not.
    served = peers["served"]
    image = bytes(random.Random(11).getrandbits(8) for _ in range(4096))
    with open(os.path.join(served, "notice-time.jpg"), "wb") as f:
        f.write(image)
    url = "http://127.0.0.1:%d/notice-time.jpg" % peers["http"].server_address[1]
    published = "20261210120000"
    cases = [  # stored last time (None: no such key), shown
        ("20261201090000", True),
        (published, False),
        ("20261211000000", False),
        ("2026121012", True),  # a prefix of the published time sorts first
        ("202612101200000", False),  # the published time is a prefix of it
        (None, True),
    ]
    for last, shown in cases:
        shutil.rmtree(wine.host("C:\\talvex"), ignore_errors=True)
        wine.write("C:\\talvex\\bin\\txnotice.exe", open(wine.exe("wine_notice_viewer.exe"), "rb").read())
        wine.write("C:\\talvex\\notification_00.jpg", b"the previous notice")
        settings = "[config]\r\nnoticefilepath=%s\r\nnoticefiletime=%s\r\n" % (url, published)
        if last is not None:
            settings += "noticelasttime=%s\r\n" % last
        wine.write("C:\\talvex\\bin\\txconfig.ini", settings)
        controller = Controller(wine)
        try:
            assert wine.txsend("post", "2426").returncode == 0
            if shown:
                controller.wait_until(lambda: os.path.exists(wine.host("C:\\talvex\\viewer-saw.jpg")),
                                      "notice shown for last time %r" % last)
                assert wine.read("C:\\talvex\\viewer-saw.jpg") == image
            else:
                controller.wait_for_log("compare notification time current[%s] lasttime[%s]" % (published, last))
                # Jobs run one at a time: once the next one has started, the notice job is over.
                assert wine.txsend("copydata", "7", "nextjob").returncode == 0
                controller.wait_for_log("[_ThreadProc]Start Job[0] data[nextjob]")
                assert not os.path.exists(wine.host("C:\\talvex\\viewer-saw.jpg")), "shown for last time %r" % last
                assert not os.path.exists(wine.host("C:\\talvex\\notification_00.jpg")), "the previous image stayed"
        finally:
            controller.stop()


SCENARIOS = [notice_is_fetched_and_shown, notice_is_shown_only_when_its_time_is_newer]
