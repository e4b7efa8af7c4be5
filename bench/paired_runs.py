"""Runs the sides of a benchmark in turn and gives each side's median: the sides alternate in
every round (the order turns round by round), so a machine whose speed drifts weighs on all of
them alike, and one round before the counted ones warms the caches and is thrown away.

A side is a function of the round number that does its work and returns a Run: the seconds
it measured and the peak resident size of its process.
"""
import dataclasses
import statistics
import subprocess
import tempfile
import time


@dataclasses.dataclass
class Run:
    seconds: float
    peak_kib: int


def timed_process(argv, env=None, check=None):
    """Runs argv to its end: wall seconds from start to end, and the peak resident size GNU
    time reports for it. (The kernel's figure for a child of this interpreter would start
    from the interpreter's own size, which a fork hands on; GNU time's is far smaller than
    any program measured here.) Its output is returned for check(output), which raises when
    the run did not do its work."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.monotonic()
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        seconds = time.monotonic() - start
        text = done.stdout.decode(errors="replace")
        if done.returncode != 0:
            raise RuntimeError(f"{argv[0]} exited with {done.returncode}:\n{text}")
        peak = int(report.read().split()[-1])
    if check:
        check(text)
    return Run(seconds, peak), text


def alternate(sides, rounds=5, between=None):
    """sides: {name: function(round) -> Run}. Returns {name: [Run per counted round]}.
    between(), when given, runs untimed after every run (for example to flush written data)."""
    names = list(sides)
    runs = {name: [] for name in names}
    for number in range(rounds + 1):
        turn = number % len(names)
        for name in names[turn:] + names[:turn]:
            run = sides[name](number)
            if between:
                between()
            if number > 0:
                runs[name].append(run)
    return runs


def median_seconds(runs):
    return statistics.median(run.seconds for run in runs)


def peak_kib(runs):
    return max(run.peak_kib for run in runs)


def ratios(ours, theirs):
    """The rounds' throughput ratios (ours / theirs), round by round, as "median (min-max)":
    a wide range says the machine was noisy."""
    each = [t.seconds / o.seconds for o, t in zip(ours, theirs)]
    return f"{statistics.median(each):5.2f} ({min(each):.2f}-{max(each):.2f})"
