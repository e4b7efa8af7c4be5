#!/usr/bin/env python3
"""A certificate authority for one test, made with the real openssl command, and a server
certificate it signs for one host name.

Usage: make_test_ca.py FOLDER HOST ANSWER
Writes ca.pem, server.pem and server.key into FOLDER (made if missing), then "made" into the
file ANSWER, or openssl's complaint: a program started from Wine cannot hand its standard output
back to the Windows program that started it. The answer is written aside, then renamed.
"""
import os
import subprocess
import sys

OPENSSL = "/usr/bin/openssl"


def make(folder, host):
    os.makedirs(folder, exist_ok=True)
    path = lambda name: os.path.join(folder, name)  # noqa: E731
    with open(path("ext.cnf"), "w") as f:
        f.write("subjectAltName=DNS:%s\nbasicConstraints=CA:FALSE\n" % host)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    steps = [
        [OPENSSL, "req", "-x509", *ec, "-keyout", path("ca.key"), "-out", path("ca.pem"), "-days", "2",
         "-subj", "/CN=Test CA " + host, "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign,cRLSign"],
        [OPENSSL, "req", *ec, "-keyout", path("server.key"), "-out", path("server.csr"), "-subj", "/CN=" + host],
        [OPENSSL, "x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
         "-CAcreateserial", "-out", path("server.pem"), "-days", "2", "-extfile", path("ext.cnf")],
    ]
    for step in steps:
        done = subprocess.run(step, capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if done.returncode != 0:
            return "openssl failed: " + done.stdout + done.stderr
    return "made"


def main(folder, host, answer):
    text = make(folder, host)
    with open(answer + ".part", "w") as f:
        f.write(text + "\n")
    os.replace(answer + ".part", answer)
    return 0 if text == "made" else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
