#!/usr/bin/env python3
"""The controller's end-to-end scenarios against a Windows build under Wine.

Usage: scenarios.py BUILD_BIN_DIR [--other-bin OTHER_BIN_DIR] [SCENARIO...]
Runs the named scenarios, or all of them. BUILD_BIN_DIR holds txcontroller.exe, txsend.exe and
the stand-in programs of tests/wine: the shipped 32-bit build runs as a WoW64 process, a 64-bit
one natively. OTHER_BIN_DIR is the build of the other bitness, whose stand-ins the scenarios of
programs of both kinds take; without it those scenarios fail, saying so.

The Wine driver and the controller wrapper are harness.py's; the scenarios live in a module per
area, each with its SCENARIOS list, and each starts from an empty C:\\talvex and no settings.
The peers are real: an HTTP server on loopback serves the updater and the notice image, and
moto's S3 server takes the log upload at the bucket's host name (tests/support/peers.py).
Prints one line per scenario and "N passed, N failed"; a name that names no scenario fails the
run before it starts, and a run in which no scenario ran fails too.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time
import traceback

import notice_scenarios
import log_scenarios
import settings_scenarios
import shortcut_scenarios
import update_scenarios
import upload_scenarios
import window_scenarios
from harness import Wine, start_bucket
from peers import file_server

AREAS = [window_scenarios, settings_scenarios, update_scenarios, notice_scenarios, upload_scenarios,
         shortcut_scenarios, log_scenarios]
SCENARIOS = [scenario for area in AREAS for scenario in area.SCENARIOS]


def main():
    # Its own mount namespace, so that the bind mount over /etc/hosts is this run's alone.
    if os.environ.get("TX_WINE_NAMESPACE") != "1":
        os.environ["TX_WINE_NAMESPACE"] = "1"
        os.execvp("unshare", ["unshare", "--mount", "--propagation", "private", sys.executable, *sys.argv])
    arguments = argparse.ArgumentParser(description="The controller's scenarios under Wine.")
    arguments.add_argument("bin_dir")
    arguments.add_argument("--other-bin", help="the bin folder of the build of the other bitness")
    arguments.add_argument("scenarios", nargs="*")
    options = arguments.parse_intermixed_args()
    chosen = options.scenarios
    unknown = sorted(set(chosen) - {s.__name__ for s in SCENARIOS})
    if unknown:
        print("scenarios: no such scenario: %s" % ", ".join(unknown))
        return 1
    wine = Wine(os.path.abspath(options.bin_dir))
    served = tempfile.mkdtemp(prefix="tx-served-")
    moto = None
    passed = failed = 0
    try:
        print("wineboot: %.1f s" % wine.boot(), flush=True)
        moto, address = start_bucket(wine)
        peers = {"served": served, "http": file_server(served), "moto_address": address,
                 "other_bin": options.other_bin and os.path.abspath(options.other_bin)}
        for scenario in [s for s in SCENARIOS if not chosen or s.__name__ in chosen]:
            shutil.rmtree(wine.host("C:\\talvex"), ignore_errors=True)
            started = time.monotonic()
            try:
                scenario(wine, peers)
                passed += 1
                print("PASS %s (%.1f s)" % (scenario.__name__, time.monotonic() - started), flush=True)
            except Exception:
                failed += 1
                print("FAIL %s (%.1f s)" % (scenario.__name__, time.monotonic() - started), flush=True)
                traceback.print_exc()
    finally:
        if moto:
            moto.kill()
            moto.wait()
        wine.kill()
        shutil.rmtree(served, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    if not passed + failed:
        print("scenarios: no scenario ran")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
