"""The daily log files under Wine.
"""
import datetime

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


SCENARIOS = [daily_log_of_3_mib_is_discarded_at_the_first_record]
