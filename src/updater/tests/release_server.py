#!/usr/bin/env python3
"""A local HTTPS release server for the updater's tests.

Serves the files under ROOT by request path (the query is ignored). Beside a file:
  <file>.etag   its ETag; a request whose If-None-Match equals it gets 304 and no body
  <file>.status a status to answer instead of the file
  <file>.slow   the body goes out in 4 KiB pieces, this many milliseconds apart
A "Range: bytes=N-" request gets 206 with the rest of the file, or 416 past its end.
Every request is appended to JOURNAL as one JSON line (path, If-None-Match, User-Agent).
Usage: release_server.py CERT KEY PORT_FILE ROOT JOURNAL
"""
import json
import os
import ssl
import sys
import time
from http.server import BaseHTTPRequestHandler

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "support"))
from https_server import serve_https  # noqa: E402


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        inm = self.headers.get("If-None-Match")
        with open(JOURNAL, "a") as j:
            j.write(json.dumps({"path": path, "if_none_match": inm,
                                "user_agent": self.headers.get("User-Agent"),
                                "accept": self.headers.get("Accept"),
                                "range": self.headers.get("Range")}) + "\n")
        file = os.path.normpath(os.path.join(ROOT, path.lstrip("/")))
        if not file.startswith(ROOT + os.sep) or not os.path.isfile(file):
            return self.answer(404, b"not found")
        if os.path.isfile(file + ".status"):
            with open(file + ".status") as f:
                return self.answer(int(f.read().strip()), b"refused")
        etag = None
        if os.path.isfile(file + ".etag"):
            with open(file + ".etag") as f:
                etag = f.read()
        if etag is not None and inm == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.end_headers()
            return
        with open(file, "rb") as f:
            data = f.read()
        delay = 0
        if os.path.isfile(file + ".slow"):
            with open(file + ".slow") as f:
                delay = int(f.read().strip()) / 1000.0
        rng = self.headers.get("Range")
        if rng and rng.startswith("bytes=") and rng.endswith("-"):
            start = int(rng[6:-1])
            if start >= len(data):
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % len(data))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            return self.answer(206, data[start:], etag, delay,
                               "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
        self.answer(200, data, etag, delay)

    def answer(self, status, payload, etag=None, delay=0, content_range=None):
        self.send_response(status)
        if etag is not None:
            self.send_header("ETag", etag)
        if content_range is not None:
            self.send_header("Content-Range", content_range)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        if not delay:
            self.wfile.write(payload)
            return
        try:
            for i in range(0, len(payload), 4096):
                self.wfile.write(payload[i:i + 4096])
                self.wfile.flush()
                time.sleep(delay)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


if __name__ == "__main__":
    cert, key, port_file, ROOT, JOURNAL = sys.argv[1:6]
    ROOT = os.path.realpath(ROOT)
    serve_https(Handler, cert, key, port_file)
