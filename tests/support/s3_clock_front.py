#!/usr/bin/env python3
"""A front before a local S3 server that checks request times as S3 does, which moto does not.

Usage: s3_clock_front.py ADDRESS UPSTREAM LOG
Listens on ADDRESS port 80. A request whose X-Amz-Date is more than 15 minutes from this
computer's clock gets S3's 403 RequestTimeTooSkewed document with a Date header; any other
request goes on unchanged (Host and every signed header included) to UPSTREAM port 80, whose
answer comes back unchanged. Each request appends "ACCEPTED" or "SKEWED" as a line to LOG.
"""
import http.client
import sys
import time
from datetime import datetime, timezone
from email.utils import formatdate
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ALLOWED_SKEW = 15 * 60
SKEWED = (b'<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>RequestTimeTooSkewed</Code>'
          b"<Message>The difference between the request time and the current time is too large.</Message>"
          b"<RequestTime>%s</RequestTime><ServerTime>%s</ServerTime>"
          b"<MaxAllowedSkewMilliseconds>900000</MaxAllowedSkewMilliseconds>"
          b"<RequestId>5EE7A1DE0C1C2A3B</RequestId></Error>")


def signed_at(stamp):
    try:
        return datetime.strptime(stamp, "%Y%m%dT%H%M%SZ").replace(tzinfo=timezone.utc).timestamp()
    except ValueError:
        return None


class Front(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def note(self, what):
        with open(self.server.log, "a") as log:
            log.write(what + "\n")

    def body(self):
        length = int(self.headers.get("Content-Length", "0"))
        data = b""
        while len(data) < length:
            piece = self.rfile.read(min(1 << 20, length - len(data)))
            if not piece:
                break
            data += piece
        return data

    def handle_any(self):
        stamp = self.headers.get("X-Amz-Date", "")
        when = signed_at(stamp)
        now = time.time()
        if when is not None and abs(when - now) > ALLOWED_SKEW:
            self.note("SKEWED")
            # S3 answers before reading the body; the body is read here all the same, so the
            # client sees the answer and not a broken send.
            self.body()
            server_time = datetime.fromtimestamp(now, timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
            answer = SKEWED % (stamp.encode(), server_time.encode())
            self.send_response_only(403)
            self.send_header("Date", formatdate(now, usegmt=True))
            self.send_header("Content-Type", "application/xml")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)
            return
        self.note("ACCEPTED")
        data = self.body()
        upstream = http.client.HTTPConnection(self.server.upstream, 80, timeout=60)
        headers = {name: value for name, value in self.headers.items() if name.lower() != "expect"}
        upstream.request(self.command, self.path, body=data, headers=headers)
        reply = upstream.getresponse()
        content = reply.read()
        self.send_response_only(reply.status, reply.reason)
        for name, value in reply.getheaders():
            if name.lower() not in ("content-length", "transfer-encoding", "connection"):
                self.send_header(name, value)
        self.send_header("Content-Length", str(len(content)))
        self.end_headers()
        self.wfile.write(content)
        upstream.close()

    do_PUT = do_GET = do_POST = do_DELETE = handle_any


def main():
    address, upstream, log = sys.argv[1], sys.argv[2], sys.argv[3]
    server = ThreadingHTTPServer((address, 80), Front)
    server.upstream, server.log = upstream, log
    server.daemon_threads = True
    server.serve_forever()


if __name__ == "__main__":
    main()
