#!/usr/bin/env python3
"""A local HTTPS stand-in for the ingest and analytics endpoints, for the tests.

Every request is appended to the journal as one JSON line: method, path, the headers in the
order they came, and the body as text. The answer's status comes from the plan file: its
first line is taken off for each request ("503", or "429 7" for a Retry-After of 7 seconds);
an empty or missing plan answers 200. A line that ends in "until=PATH" answers only once
PATH exists (at most 30 s), so that a test can act while the request is on its way.

Usage: ingest_server.py CERT KEY PORT_FILE JOURNAL PLAN
"""
import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from https_server import serve_https  # noqa: E402

CERT, KEY, PORT_FILE, JOURNAL, PLAN = sys.argv[1:6]
lock = threading.Lock()


def next_answer():
    try:
        with open(PLAN) as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return 200, None, None
    if not lines:
        return 200, None, None
    with open(PLAN + ".tmp", "w") as f:
        f.write("".join(line + "\n" for line in lines[1:]))
    os.replace(PLAN + ".tmp", PLAN)
    parts = lines[0].split()
    until = parts.pop()[len("until="):] if parts[-1].startswith("until=") else None
    return int(parts[0]), (parts[1] if len(parts) > 1 else None), until


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with lock:
            status, retry_after, until = next_answer()
            with open(JOURNAL, "a") as f:
                f.write(json.dumps({"method": "POST", "path": self.path, "headers": list(self.headers.items()),
                                    "body": body.decode("utf-8", "replace"), "status": status}) + "\n")
        deadline = time.monotonic() + 30
        while until and not os.path.exists(until) and time.monotonic() < deadline:
            time.sleep(0.01)
        reply = b"{}"
        self.send_response(status)
        if retry_after:
            self.send_header("Retry-After", retry_after)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


serve_https(Handler, CERT, KEY, PORT_FILE)
