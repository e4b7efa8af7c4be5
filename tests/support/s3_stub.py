#!/usr/bin/env python3
"""A stand-in for S3 that gives fixed answers to PUT requests, for retry and error tests.

Usage: s3_stub.py ADDRESS LOG ANSWER...
Listens on ADDRESS port 80. The n-th request gets the n-th ANSWER (the last one repeats):
  200          stored, with an ETag
  CODE:xml     an S3 error document (Code/Message by status) with that status
  CODE:xml:NAME  the same with the Code NAME
  CODE:text    a plain-text page with that status
  clock:SECONDS  S3 with its clock SECONDS ahead of this computer's (negative: behind):
               stored when the request's X-Amz-Date is within 15 minutes of that clock,
               otherwise 403 RequestTimeTooSkewed with the Date of that clock
  skew:nodate  403 RequestTimeTooSkewed without a Date header
  early:CODE   an S3 error document with that status after the first 64 KiB of the body, as
               S3 refuses a request early; then the sending side is shut and the rest of the
               body drained and dropped, a lingering close (logged as "PATH early")
  early:CODE:close  the same, but the connection is closed a second after the answer with the
               rest unread, so that a client still sending fails its write
Each request appends "PATH BODY_BYTES_RECEIVED" as one line to LOG once its body is read.
"""
import socket
import sys
import time
from datetime import datetime, timezone
from email.utils import formatdate
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ERRORS = {403: "AccessDenied", 500: "InternalError", 503: "ServiceUnavailable"}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    answered = 0

    def do_PUT(self):
        answers = self.server.answers
        answer = answers[min(Handler.answered, len(answers) - 1)]
        if answer.startswith("early:"):
            self.answer_early(int(answer.split(":")[1]), answer.endswith(":close"))
            return
        length = int(self.headers.get("Content-Length", "0"))
        received = 0
        while received < length:
            piece = self.rfile.read(min(65536, length - received))
            if not piece:
                break
            received += len(piece)
        with open(self.server.log, "a") as log:
            log.write(f"{self.path} {received}\n")
        answers = self.server.answers
        answer = answers[min(Handler.answered, len(answers) - 1)]
        Handler.answered += 1
        if answer.startswith("clock:"):
            now = time.time() + int(answer.split(":")[1])
            if abs(self.signed_at() - now) <= 15 * 60:
                answer = "200"
            else:
                self.send_skewed(formatdate(now, usegmt=True))
                return
        if answer == "skew:nodate":
            self.send_skewed(None)
            return
        if answer == "200":
            self.send_response(200)
            self.send_header("ETag", '"0123456789abcdef"')
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        code, kind, *named = answer.split(":")
        code = int(code)
        if kind == "xml":
            name = named[0] if named else ERRORS.get(code, "Unknown")
            body = (f'<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>{name}</Code>'
                    f"<Message>stub says &lt;{name}&gt; &amp; no</Message><RequestId>1</RequestId></Error>").encode()
        else:
            body = b"<html>a proxy page</html>"
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def answer_early(self, code, close):
        Handler.answered += 1
        self.rfile.read(min(65536, int(self.headers.get("Content-Length", "0"))))
        with open(self.server.log, "a") as log:
            log.write(f"{self.path} early\n")
        name = ERRORS.get(code, "Unknown")
        body = (f'<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>{name}</Code>'
                f"<Message>early {name}</Message><RequestId>1</RequestId></Error>").encode()
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_WR)
        if close:
            time.sleep(1)
            return
        self.connection.settimeout(10)
        try:
            while self.connection.recv(65536):
                pass
        except OSError:
            pass

    def signed_at(self):
        stamp = self.headers.get("X-Amz-Date", "")
        try:
            return datetime.strptime(stamp, "%Y%m%dT%H%M%SZ").replace(tzinfo=timezone.utc).timestamp()
        except ValueError:
            return 0

    def send_skewed(self, date):
        body = (b'<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>RequestTimeTooSkewed</Code>'
                b"<Message>The difference between the request time and the current time is too large.</Message>"
                b"<RequestId>1</RequestId></Error>")
        # send_response would add this computer's own Date: the headers are written by hand.
        self.send_response_only(403)
        self.send_header("Server", "AmazonS3")
        if date:
            self.send_header("Date", date)
        self.send_header("Content-Type", "application/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    address, log, answers = sys.argv[1], sys.argv[2], sys.argv[3:]
    server = ThreadingHTTPServer((address, 80), Handler)
    server.log, server.answers = log, answers
    server.serve_forever()


if __name__ == "__main__":
    main()
