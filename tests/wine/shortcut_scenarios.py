"""The desktop shortcuts under Wine: the link that Wine's shell link object writes, read with
lnkinfo, and compared with the one our layer writes for the same inputs when TX_POSIX_BIN names
the POSIX build's bin folder.
"""
import os
import shutil
import struct
import subprocess
import tempfile
import time

from harness import Controller


LINK_NAME = b"\xC5\xBB\xBA\xA4\xBD\xBA  \xBF\xF8\xB0\xDD\xC1\xF6\xBF\xF8.lnk".decode("cp949")
WEB_SHORTCUT_NAME = b"\xC5\xBB\xBA\xA4\xBD\xBA \xBA\xB4\xBF\xF8\xB0\xFC\xB8\xAE\xC0\xDA.url".decode("cp949")
LINK_FIELDS = ("Local path", "Working directory", "Icon location")


def link_fields(path):
    """The fields of lnkinfo's report that the shortcut sets, by name, and the show command.

    The show command is read from the ShellLinkHeader itself ([MS-SHLLINK] 2.1: ShowCommand, a
    32-bit value at offset 60): Debian's lnkinfo 20181227 prints the FileSize field as its
    "Show Window value"."""
    report = subprocess.run(["lnkinfo", path], capture_output=True, text=True, errors="replace", check=True).stdout
    fields = {}
    for line in report.splitlines():
        name, _, value = line.partition(":")
        if name.strip() in LINK_FIELDS:
            fields[name.strip()] = value.strip()
    with open(path, "rb") as f:
        header = f.read(76)
    fields["ShowCommand"] = struct.unpack_from("<I", header, 60)[0]
    return fields


def show_command_as_read(stored):
    """The show command a reader takes from a link: the format knows SW_SHOWNORMAL 1,
    SW_SHOWMAXIMIZED 3 and SW_SHOWMINNOACTIVE 7, and every other value MUST be treated as 1."""
    return stored if stored in (3, 7) else 1


def our_layers_link(posix_bin):
    """The remote-support link that the POSIX build writes through our layer for the same inputs."""
    machine = tempfile.mkdtemp(prefix="tx-machine-")
    try:
        env = dict(os.environ, TX_MACHINE=machine)
        program = os.path.join(machine, "drive_c", "talvex", "bin", "TeamViewerQS.exe")
        os.makedirs(os.path.dirname(program))
        with open(program, "wb") as f:
            f.write(b"MZ stand-in")  # an empty program counts as missing and would be fetched
        controller = subprocess.Popen([os.path.join(posix_bin, "txcontroller")], env=env)
        desktop = None
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and desktop is None:
            for root, _, names in os.walk(os.path.join(machine, "drive_c")):
                if LINK_NAME in names and os.path.getsize(os.path.join(root, LINK_NAME)) > 0:
                    desktop = root
            time.sleep(0.2)
        subprocess.run([os.path.join(posix_bin, "txsend"), "close"], env=env, capture_output=True, timeout=20)
        controller.wait(20)
        assert desktop, "our layer wrote no link"
        return link_fields(os.path.join(desktop, LINK_NAME))
    finally:
        shutil.rmtree(machine, ignore_errors=True)


def desktop_shortcuts_by_the_shell(wine, peers):
    # With the remote-support program in place the link is made without a download.
    wine.write("C:\\talvex\\bin\\TeamViewerQS.exe", open(wine.exe("wine_updater.exe"), "rb").read())
    controller = Controller(wine)
    try:
        controller.wait_for_log("[_ThreadProc]Create Shortcut[")
        desktops = [os.path.join(root) for root, _, names in os.walk(os.path.join(wine.prefix, "drive_c", "users"))
                    if LINK_NAME in names]
        listing = [os.path.join(root, name) for root, _, names in os.walk(os.path.join(wine.prefix, "drive_c", "users"))
                   for name in names if "Desktop" in root]
        assert desktops, "no link on a desktop: %r; log:\n%s" % (listing, controller.log())
        link = os.path.join(desktops[0], LINK_NAME)
        web = os.path.join(desktops[0], WEB_SHORTCUT_NAME)
        if os.path.exists(web):
            with open(web, "rb") as f:
                text = f.read().decode("ascii", "replace")
            assert "URL=https://www.talvex.test/hospital" in text, text
            assert "IconFile=C:\\talvex\\bin\\favicon.ico" in text and "IconIndex=0" in text, text
        else:
            # Known divergence, kept visible: Wine's Internet shortcut object offers no
            # IShellLinkA, which the web shortcut is written through (docs/windows-build.md).
            print("  known Wine divergence: no web shortcut (the Internet shortcut has no IShellLinkA)")
        fields = link_fields(link)
        assert fields.get("Local path") == "C:\\talvex\\bin\\TeamViewerQS.exe", fields
        posix_bin = os.environ.get("TX_POSIX_BIN")
        if posix_bin:
            ours = our_layers_link(posix_bin)
            # The format allows a writer only 1, 3 and 7 ([MS-SHLLINK] 2.1, ShowCommand), which is
            # what our layer stores for SW_SHOW; Wine stores the SW_SHOW itself. Both read as normal.
            wine_show, our_show = fields.pop("ShowCommand"), ours.pop("ShowCommand")
            assert show_command_as_read(wine_show) == show_command_as_read(our_show), (wine_show, our_show)
            if wine_show != our_show:
                print("  known Wine divergence: the link stores show command %d, ours %d (both read as %d)"
                      % (wine_show, our_show, show_command_as_read(our_show)))
            # Windows paths compare without regard to case (Wine names the folder C:\users).
            assert {k: v.lower() for k, v in ours.items()} == {k: v.lower() for k, v in fields.items()}, \
                "Wine's shell link %r, our layer's %r" % (fields, ours)
            print("  lnkinfo: Wine's shell link and our layer's agree on %s" % ", ".join(sorted(fields)))
    finally:
        controller.stop()


SCENARIOS = [desktop_shortcuts_by_the_shell]
