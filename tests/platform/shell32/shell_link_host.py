#!/usr/bin/env python3
"""The host side of the shell link cases: independent readers of the files they write, and
the host's own refusal of writes into a folder.

Usage: shell_link_host.py lnk FOLDER ANSWER   lnkinfo's report of the one shell link in FOLDER
       shell_link_host.py url FILE ANSWER   what Python's configparser reads in an Internet shortcut
       shell_link_host.py deny-writes FOLDER ANSWER   takes the write bits off FOLDER

The answer goes into the file ANSWER, whole at once (written aside, then renamed), also when
the reader fails: a program started from Wine cannot hand its standard output back to the
Windows program that started it, and that program waits for the answer to appear.
"""
import configparser
import os
import stat
import subprocess
import sys


def lnk(folder):
    # The link is named by its folder: a name outside ASCII would not survive the command line
    # of a Windows program, whose code page is not the host's.
    links = [name for name in os.listdir(folder) if name.endswith(".lnk")]
    if len(links) != 1:
        return "not one link in %s: %r\n" % (folder, links)
    report = subprocess.run(["/usr/bin/lnkinfo", os.path.join(folder, links[0])], capture_output=True, text=True)
    if report.returncode != 0:
        return "lnkinfo failed (%d): %s%s" % (report.returncode, report.stdout, report.stderr)
    return "name=%s\n%s" % (links[0], report.stdout)


def url(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.read(path)
    section = parser["InternetShortcut"]
    return "%s %s %s %s\n" % (section["URL"], section.get("IconFile"), section.get("IconIndex"), "ShowCommand" in section)


def deny_writes(path):
    os.chmod(path, stat.S_IMODE(os.stat(path).st_mode) & ~stat.S_IWUSR & ~stat.S_IWGRP & ~stat.S_IWOTH)
    return "done\n"


def main(kind, path, answer):
    try:
        text = {"lnk": lnk, "url": url, "deny-writes": deny_writes}[kind](path)
    except Exception as problem:  # the reader's failure is the answer, so the case need not wait
        text = "%s failed: %r\n" % (kind, problem)
    with open(answer + ".part", "w") as out:
        out.write(text)
    os.replace(answer + ".part", answer)


if __name__ == "__main__":
    main(*sys.argv[1:4])
