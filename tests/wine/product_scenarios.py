"""Product behaviours the Windows build shows under Wine, beside the scenarios of scenarios.py.

Each scenario takes the run's Wine prefix and peers, as scenarios.py's own do, and starts from
an empty C:\\talvex. scenarios.py adds PRODUCT_SCENARIOS to its list.
"""
import datetime
import os
import random
import shutil

LOG_ROTATE_SIZE = 3 * 1024 * 1024
MARKER = b"old records of the day\r\n"


def daily_log_of_3_mib_is_discarded_at_the_first_record(wine, peers):
    # The day's file is checked once, at the first record after the start: from 3 MiB on it is
    # deleted and the day starts again; one byte short, it is kept and written on.
    from scenarios import Controller  # the harness, loaded once the run has started

    day = datetime.datetime.now().day
    path = "C:\\talvex\\log\\conlog\\Log_%02d.log" % day
    for size, kept in ((LOG_ROTATE_SIZE, False), (LOG_ROTATE_SIZE - 1, True)):
        wine.write(path, MARKER + b"x" * (size - len(MARKER)))
        controller = Controller(wine)
        try:
            controller.wait_for_log("execute new!!")
            text = wine.read(path)
            assert text.startswith(MARKER) == kept, "size %d: kept %s" % (size, text.startswith(MARKER))
            assert (len(text) > size) == kept, "size %d: now %d bytes" % (size, len(text))
        finally:
            controller.stop()


def notice_is_shown_only_when_its_time_is_newer(wine, peers):
    # The stored last time is compared with the published one as byte strings: the notice is
    # shown when the last time sorts strictly first, or when either is missing. The previous
    # image goes first, shown or not.
    from scenarios import Controller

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


PRODUCT_SCENARIOS = [daily_log_of_3_mib_is_discarded_at_the_first_record, notice_is_shown_only_when_its_time_is_newer]
