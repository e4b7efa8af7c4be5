"""The peers that the Python test drivers start on loopback: moto's S3 server, the HTTP peer of
tests/support/http_peer.py, a server of a folder's files, and the addresses they listen on.
The Wine scenarios, the soak and the benches all take them from here.
"""
import functools
import http.client
import http.server
import os
import random
import shutil
import socket
import subprocess
import sys
import threading
import time
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
S3_NAMESPACE = {"s3": "http://s3.amazonaws.com/doc/2006-03-01/"}


def free_loopback_address(port=80):
    """A random address of 127.0.0.0/8 whose port is free: S3's clients take the bucket's host
    name on port 80, so each peer that stands in for S3 gets an address of its own."""
    while True:
        address = "127.%d.%d.%d" % (random.randint(1, 254), random.randint(0, 255), random.randint(1, 254))
        with socket.socket() as s:
            try:
                s.bind((address, port))
                return address
            except OSError:
                continue


def closed_port():
    """A loopback port nobody listens on (bound for a moment, then let go)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(address, port, limit=30):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            socket.create_connection((address, port), 0.2).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


def start_moto(address=None, log=None, env=None):
    """moto's S3 server on address:80 (a free loopback address when none is given), once it
    accepts connections: (process, address). RuntimeError when it is not installed or does not
    start."""
    moto = shutil.which("moto_server")
    if not moto:
        raise RuntimeError("moto_server is not installed: scripts/setup installs it from Python's package index, "
                           "or says how")
    address = address or free_loopback_address()
    output = log if log is not None else subprocess.DEVNULL
    server = subprocess.Popen([moto, "-H", address, "-p", "80"], stdout=output, stderr=output,
                              env=env if env is not None else os.environ)
    if not wait_for_port(address, 80):
        server.kill()
        server.wait()
        raise RuntimeError("moto_server did not start on %s:80" % address)
    return server, address


def s3_request(address, method, path, body=None, host=None):
    """One request to the S3 peer at address:80, for the bucket whose host name is host:
    (status, body)."""
    connection = http.client.HTTPConnection(address, 80, timeout=10)
    connection.request(method, path, body=body, headers={"Host": host} if host else {})
    answer = connection.getresponse()
    data = answer.read()
    connection.close()
    return answer.status, data


def bucket_keys(address, host):
    """The keys of the bucket whose host name is host, or [] when it cannot be listed."""
    status, data = s3_request(address, "GET", "/?list-type=2", host=host)
    if status != 200:
        return []
    return [e.text for e in ElementTree.fromstring(data).findall("s3:Contents/s3:Key", S3_NAMESPACE)]


def create_bucket(address, host, region, limit=30):
    """Creates the bucket whose host name is host, in region; retried while the server starts."""
    configuration = ("<CreateBucketConfiguration><LocationConstraint>%s</LocationConstraint>"
                     "</CreateBucketConfiguration>" % region)
    deadline = time.monotonic() + limit
    while True:
        try:
            status, _ = s3_request(address, "PUT", "/", configuration, host=host)
            if status == 200:
                return
        except OSError:
            pass
        if time.monotonic() > deadline:
            raise RuntimeError("the bucket %s could not be created on %s" % (host, address))
        time.sleep(0.3)


class HttpPeer:
    """tests/support/http_peer.py on a loopback port of its own, its routes at .port."""

    def __init__(self):
        self.process = subprocess.Popen([sys.executable, os.path.join(HERE, "http_peer.py")], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        self.port = int(self.process.stdout.readline())

    def stop(self):
        self.process.kill()
        self.process.wait()


class _Files(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def file_server(folder):
    """A threaded HTTP server of folder's files on a loopback port (server.server_address)."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(_Files, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server
