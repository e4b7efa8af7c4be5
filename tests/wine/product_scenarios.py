"""Product behaviours the Windows build shows under Wine, beside the scenarios of scenarios.py.

Each scenario takes the run's Wine prefix and peers, as scenarios.py's own do, and starts from
an empty C:\\talvex. scenarios.py adds PRODUCT_SCENARIOS to its list.
"""
import datetime
import io
import os
import random
import shutil
import struct
import time
import urllib.parse
import zipfile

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
    from scenarios import Controller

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


def settings_registry_first_then_file_with_garbage(wine, peers):
    # The hospital id and the chart code come from the registry when it holds a usable value:
    # an empty text, a text over 1024 bytes, a number of 0 or data wider than 4 bytes send the
    # lookup to the settings file, whose chart code is read as atoi reads it. The log upload's
    # object key shows both.
    from scenarios import Controller

    key = r"HKCU\Software\talvex_v30"
    long_id = "L" * 2000
    cases = [  # registry values (name, type, data), settings file text, hospital id, chart code
        ([("hospitalid", "REG_SZ", ""), ("chartcode", "REG_DWORD", "7")],
         "[config]\r\nhospitalid=FILE-HOSP\r\nchartcode=42\r\n", "FILE-HOSP", 7),
        ([("hospitalid", "REG_SZ", long_id), ("chartcode", "REG_BINARY", "0102030405060708")],
         "[config]\r\nhospitalid=FILE-HOSP\r\nchartcode=12ab\r\n", "FILE-HOSP", 12),
        ([("hospitalid", "REG_SZ", "REG-HOSP"), ("chartcode", "REG_DWORD", "0")],
         "[config]\r\nhospitalid=FILE-HOSP\r\nchartcode=  3030\r\n", "REG-HOSP", 3030),
        ([], "\x00\xff garbage\r\n[config\r\nchartcode=9\r\n[config]\r\nhospitalid=FILE-HOSP\r\nchartcode=junk\r\n",
         "FILE-HOSP", 0),
    ]
    for values, settings, hospital, chart in cases:
        shutil.rmtree(wine.host("C:\\talvex"), ignore_errors=True)
        for name, kind, data in values:
            wine.reg_add(key, name, kind, data)
        wine.write("C:\\talvex\\bin\\txconfig.ini", settings.encode("latin-1"))
        controller = Controller(wine)
        try:
            assert wine.txsend("post", "2425").returncode == 0
            controller.wait_for_log("[OnExcuteV30]data[%s/" % hospital, limit=60)
            assert "_%05d.zip]" % chart in controller.log(), "chart code %d for %r" % (chart, values)
        finally:
            controller.stop()
            wine.run("reg", "delete", key, "/f")
            wine.server_wait()


def log_upload_archive_holds_the_log_folder(wine, peers):
    # The archive that arrives in S3 holds every file of the log folder under the staging
    # folder's name, names in the ANSI code page (949) with backslashes, each file's last write
    # time as local time, and nothing whose name starts with a dot.
    from scenarios import Controller, s3_request, upload_archive_key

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
        status, body = s3_request(address, "GET", "/" + urllib.parse.quote(key))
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


PRODUCT_SCENARIOS = [settings_registry_first_then_file_with_garbage, daily_log_of_3_mib_is_discarded_at_the_first_record, notice_is_shown_only_when_its_time_is_newer,
                     update_skips_an_updater_that_already_runs, update_skips_an_updater_of_the_other_bitness,
                     log_upload_archive_holds_the_log_folder]
