"""Settings under Wine: the registry's values before the settings file's, read by the 32-bit
program through the 64-bit view, and garbage in either.
"""
import shutil

from harness import Controller


def settings_registry_first_then_file(wine, peers):
    # The registry's hospital id wins over the file's; the chart code comes from the file here.
    wine.reg_add(r"HKCU\Software\talvex_v30", "hospitalid", "REG_SZ", "REG-HOSP")
    wine.write("C:\\talvex\\bin\\txconfig.ini", "[config]\r\nhospitalid=FILE-HOSP\r\nchartcode=42\r\n")
    controller = Controller(wine)
    try:
        assert wine.txsend("post", "2425").returncode == 0
        controller.wait_for_log("[OnExcuteV30]data[REG-HOSP/", limit=60)
    finally:
        controller.stop()
        wine.run("reg", "delete", r"HKCU\Software\talvex_v30", "/f")
        wine.server_wait()


def settings_registry_first_then_file_with_garbage(wine, peers):
    # The hospital id and the chart code come from the registry when it holds a usable value:
    # an empty text, a text over 1024 bytes, a number of 0 or data wider than 4 bytes send the
    # lookup to the settings file, whose chart code is read as atoi reads it. The log upload's
    # object key shows both.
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


SCENARIOS = [settings_registry_first_then_file, settings_registry_first_then_file_with_garbage]
