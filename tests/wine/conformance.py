#!/usr/bin/env python3
"""The platform layer's conformance cases, built for Windows, under Wine.

Usage: conformance.py BUILD_BIN_DIR [GTEST_FILTER]
BUILD_BIN_DIR holds conformance_tests.exe (tests/conformance) and its test-helpers\\.

One fresh prefix for the run (harness.py). Every case runs in a Wine
process of its own, with drive C: pointed at a fresh folder tree: the prefix's Windows and
program folders linked in, the user's profile linked in but for an empty desktop. The case
therefore starts on an empty C:, as a POSIX case starts on an empty machine folder, and leaves
nothing for the next one. Each case's standing is read from the marks beside it
(tests/conformance/standing.py): a case marked @posix-only is not run, one marked
@wine-divergence is expected to fail, one marked @wine-skip may skip for the reason given
there; any other case must pass, and a mark that names no case of the program fails the run.
Prints one line per case (a skip with its reason) and a summary; exits non-zero on any
unexpected outcome, and when no case ran at all.
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Wine  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "conformance"))
import standing  # noqa: E402

CASE_TIMEOUT = 120


def list_cases(wine, exe, negative):
    listed = wine.run(exe, "--gtest_list_tests", "--gtest_filter=" + negative)
    if listed.returncode != 0:
        raise RuntimeError("cannot list the cases: " + listed.stdout + listed.stderr)
    cases, suite = [], None
    for line in listed.stdout.splitlines():
        if not line.strip() or line.startswith("Running main"):
            continue
        if not line.startswith(" "):
            suite = line.split()[0]
        else:
            cases.append(suite + line.split()[0])
    return cases


class FreshDriveC:
    """C: of the prefix pointed at a new folder tree for one case, and back afterwards."""

    def __init__(self, wine):
        self.drive_c = os.path.join(wine.prefix, "drive_c")
        self.link = os.path.join(wine.prefix, "dosdevices", "c:")

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="tx-drive-c-")
        # The Windows folder is a folder of its own whose entries link to the prefix's, so a
        # file a case writes there (a profile file named without a folder) goes with the case.
        for name in os.listdir(self.drive_c):
            if name == "windows":
                os.mkdir(os.path.join(self.root, name))
                for entry in os.listdir(os.path.join(self.drive_c, name)):
                    os.symlink(os.path.join(self.drive_c, name, entry), os.path.join(self.root, name, entry))
            elif name != "users":
                os.symlink(os.path.join(self.drive_c, name), os.path.join(self.root, name))
        users = os.path.join(self.drive_c, "users")
        for user in os.listdir(users):
            profile = os.path.join(self.root, "users", user)
            os.makedirs(profile)
            for entry in os.listdir(os.path.join(users, user)):
                if entry != "Desktop":
                    os.symlink(os.path.join(users, user, entry), os.path.join(profile, entry))
            os.mkdir(os.path.join(profile, "Desktop"))
        os.unlink(self.link)
        os.symlink(self.root, self.link)
        return self

    def __exit__(self, *exc):
        os.unlink(self.link)
        os.symlink("../drive_c", self.link)
        shutil.rmtree(self.root, ignore_errors=True)


def skip_reason(output):
    """GoogleTest prints "FILE:LINE: Skipped", then the reason, up to the "[  SKIPPED ]" line."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.rstrip().endswith(": Skipped"):
            reason = []
            for follower in lines[i + 1:]:
                if follower.startswith("[  SKIPPED ]"):
                    break
                reason.append(follower.strip())
            return " ".join(part for part in reason if part) or "(no reason given)"
    return "(no reason given)"


def run_case(wine, exe, case):
    with FreshDriveC(wine):
        result = wine.run(exe, "--gtest_filter=" + case, limit=CASE_TIMEOUT)
    output = result.stdout + result.stderr
    if result.returncode == 0 and "[  SKIPPED ]" in output:
        return "skipped", output
    if result.returncode != 0:
        output += "\nexit status %d\n" % result.returncode
    return ("passed" if result.returncode == 0 else "failed"), output


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    exe = os.path.join(bin_dir, "conformance_tests.exe")
    marks = standing.read(SOURCE_DIR)
    divergences, wine_skips = marks.divergences, marks.wine_skips
    posix_only = ":".join(sorted(marks.posix_only))
    chosen = sys.argv[2] if len(sys.argv) > 2 else "*"
    wine = Wine(bin_dir)
    wine.env["TX_FRESH_DRIVE_C"] = "1"
    # Where the cases' host programs (python3, lnkinfo) and their files are: tests/support/host_tools.h.
    wine.env["TX_HOST_DRIVE"] = "Z:"
    wine.env["TX_SOURCE_DIR"] = SOURCE_DIR
    wine.env["TX_HOST_DRIVE_C"] = FreshDriveC(wine).link
    counts = {"passed": 0, "skipped": 0, "known divergence": 0, "failed": 0}
    started = time.monotonic()
    try:
        print("wineboot: %.1f s" % wine.boot(), flush=True)
        cases = list_cases(wine, exe, chosen + ("-" + posix_only if posix_only else ""))
        if chosen == "*":
            for case in sorted((set(divergences) | set(wine_skips)) - set(cases)):
                counts["failed"] += 1
                print("FAILED           %s: marked beside a case, but the program has no such case" % case)
        for case in cases:
            case_started = time.monotonic()
            outcome, output = run_case(wine, exe, case)
            expected_failure = case in divergences
            reason = skip_reason(output) if outcome == "skipped" else None
            if outcome == "skipped" and not (case in wine_skips and wine_skips[case][0] in reason):
                outcome = "failed"
                output = "skipped (%s), and not marked @wine-skip for that reason\n" % reason
            elif expected_failure and outcome == "failed":
                outcome = "known divergence"
            elif expected_failure:
                outcome = "failed"
                output += "\nmarked @wine-divergence (%s) but no longer fails: take the mark off\n" % \
                    divergences[case].where
            counts[outcome] += 1
            print("%-16s %s (%.1f s)" % (outcome.upper(), case, time.monotonic() - case_started), flush=True)
            if outcome == "failed":
                print(output, flush=True)
            elif outcome == "skipped":
                print("    reason: %s\n    expected: %s" % (reason, wine_skips[case][1]), flush=True)
            elif outcome == "known divergence":
                print("    Windows: %s\n    source: %s" % (divergences[case].windows, divergences[case].source),
                      flush=True)
    finally:
        wine.kill()
    print("%d passed, %d skipped, %d known divergences, %d failed (%.1f s)" %
          (counts["passed"], counts["skipped"], counts["known divergence"], counts["failed"],
           time.monotonic() - started))
    if counts["failed"]:
        return 1
    if not counts["passed"] + counts["known divergence"]:
        print("conformance: no case ran (filter %r)" % chosen)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
