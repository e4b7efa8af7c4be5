"""The controller's window under Wine: one instance, requests by every message form, and the
title other programs find it by.
"""
from harness import WINDOW, Controller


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


SCENARIOS = [single_instance_and_requests, window_title_is_the_full_name]
