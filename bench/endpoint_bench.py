#!/usr/bin/env python3
"""How the controller's window answers real requests while hostile peers of the same user work
on its endpoint, and what it holds meanwhile.

    bench/endpoint_bench.py [--build build] [--peer PROGRAM] [--seconds 10] [--requests 40]

Starts build/bin/txcontroller in a machine folder of its own and runs one attack after another
with the test peer build/bin/test-helpers/tx_hostile_peer (tests/helpers/tx_hostile_peer.cpp;
--peer names another build's, to measure a controller built without the tests):
no attack, 256 connections holding half a frame header, a flood of 3000 connections, 16
announced 64 MiB payloads trickled a byte a second, and 16 payloads sent all but their last
byte. Each attack runs for --seconds while one txsend reading standard input sends requests at
random moments; for each attack it prints the time from writing a request's line to reading its
answer (median, p99, max), the answers that failed, and the controller's peak resident size and
open descriptors during the attack.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

WINDOW = "txcontroller_V30"
ATTACKS = [
    ("none", None, 0),
    ("256 half headers", "hold", 256),
    ("flood of 3000", "flood", 3000),
    ("16 announced 64 MiB", "announce", 16),
    ("16 stalled 64 MiB", "stall", 16),
]


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Peak:
    """The largest resident size and the most descriptors of a process, sampled every 20 ms."""

    def __init__(self, pid):
        self.pid, self.kib, self.descriptors, self.done = pid, 0, 0, False
        self.thread = threading.Thread(target=self.watch)
        self.thread.start()

    def watch(self):
        while not self.done:
            try:
                self.kib = max(self.kib, resident_kib(self.pid))
                self.descriptors = max(self.descriptors, len(os.listdir(f"/proc/{self.pid}/fd")))
            except OSError:
                pass
            time.sleep(0.02)

    def stop(self):
        self.done = True
        self.thread.join()


def run_attack(bin_dir, peer_program, env, controller, label, mode, count, seconds, requests):
    peer = None
    if mode:
        ready = os.path.join(env["TX_MACHINE"], "ready")
        if os.path.exists(ready):
            os.unlink(ready)
        peer = subprocess.Popen([peer_program, mode, WINDOW, str(count), str(seconds), ready], env=env,
                                stdout=subprocess.DEVNULL)
        while not os.path.exists(ready):
            time.sleep(0.01)
    peak = Peak(controller.pid)
    sender = subprocess.Popen([os.path.join(bin_dir, "txsend"), "-"], env=env, stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    latencies, failed = [], 0
    end = time.monotonic() + seconds - 0.5
    try:
        for n in range(requests):
            if time.monotonic() >= end:
                break
            time.sleep(random.uniform(0.0, 2.0 * (seconds - 0.5) / requests))
            sent = time.monotonic()
            sender.stdin.write(f"copydata 16 bench{n:06d}\n")
            sender.stdin.flush()
            if sender.stdout.readline().strip() == "error":
                failed += 1
            else:
                latencies.append(1000 * (time.monotonic() - sent))
    finally:
        sender.stdin.close()
        sender.wait()
    if peer:
        peer.wait()
    peak.stop()
    if latencies:
        print(f"{label}: {len(latencies)} answered, {failed} failed: median {percentile(latencies, 50):.1f} ms, "
              f"p99 {percentile(latencies, 99):.1f} ms, max {max(latencies):.1f} ms; "
              f"peak resident {peak.kib} kB, descriptors {peak.descriptors}", flush=True)
    else:
        print(f"{label}: nothing answered, {failed} failed", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--peer")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--requests", type=int, default=40)
    args = parser.parse_args()
    bin_dir = os.path.join(args.build, "bin")
    peer_program = args.peer or os.path.join(bin_dir, "test-helpers", "tx_hostile_peer")
    machine = tempfile.mkdtemp(prefix="txbench-")
    env = dict(os.environ, TX_MACHINE=machine)
    controller = subprocess.Popen([os.path.join(bin_dir, "txcontroller")], env=env)
    try:
        for _ in range(500):
            if subprocess.run([os.path.join(bin_dir, "txsend"), "send", "0"], env=env,
                              capture_output=True).returncode == 0:
                break
            time.sleep(0.01)
        time.sleep(1)
        for label, mode, count in ATTACKS:
            run_attack(bin_dir, peer_program, env, controller, label, mode, count, int(args.seconds), args.requests)
            time.sleep(3)  # the last attack's frames reach their deadline
    finally:
        controller.kill()
        controller.wait()
        shutil.rmtree(machine, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
