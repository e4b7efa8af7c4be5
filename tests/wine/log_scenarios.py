"""The daily log files under Wine.
"""
import datetime
import os

from harness import Controller

LOG_ROTATE_SIZE = 3 * 1024 * 1024
MARKER = b"old records of the day\r\n"


def daily_log_of_3_mib_is_discarded_at_the_first_record(wine, peers):
    # The day's file is checked once, at the first record after the start: from 3 MiB on it is
    # deleted and the day starts again; one byte short, it is kept and written on.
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


def daily_log_of_2_gib_or_more_is_discarded_at_the_first_record(wine, peers):
    # The day's file is measured as a whole 64-bit size: 2 GiB is beyond a 32-bit file offset,
    # and 4 GiB + 100 has a low part of 100. Both are discarded like any file from 3 MiB on.
    # The files are sparse on the host, so they take no room.
    day = datetime.datetime.now().day
    path = "C:\\talvex\\log\\conlog\\Log_%02d.log" % day
    host = wine.host(path)

    class BigLogController(Controller):
        def log(self):
            # A day file still this large was kept: it is never read whole.
            if os.path.exists(host) and os.path.getsize(host) >= LOG_ROTATE_SIZE:
                return ""
            return super().log()

    for size in (1 << 31, (1 << 32) + 100):
        wine.write(path, MARKER)
        os.truncate(host, size)
        assert os.stat(host).st_blocks <= 2048, "the prefix's file system made no sparse file"
        try:
            controller = BigLogController(wine)
        except AssertionError:
            raise AssertionError("size %d: the day file was kept, now %d bytes" % (size, os.path.getsize(host)))
        try:
            text = wine.read(path)
            assert not text.startswith(MARKER), "size %d: the old records are still there" % size
            assert b"execute new!!" in text
        finally:
            controller.stop()


SCENARIOS = [daily_log_of_3_mib_is_discarded_at_the_first_record,
             daily_log_of_2_gib_or_more_is_discarded_at_the_first_record]
