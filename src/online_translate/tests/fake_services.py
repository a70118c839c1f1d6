#!/usr/bin/env python3
"""A local HTTPS stand-in for both translation services, for the tests.

It checks each request the way the real services sign and read it (field order, multipart
parts, signatures) and answers by the application id or key the request carries:
  ok        a success with regions and a whole translated picture
  empty     a success with nothing in it
  boxes     a success with one text region and no whole picture
  err       a service error code
  http500   an HTTP 500 with a JSON error body
  notjson   a 200 whose body is no JSON
A request that fails a check is answered with HTTP 418 and the reason. Every request is
appended, one JSON line each, to the journal file.

Usage: fake_services.py CERT KEY PORT_FILE JOURNAL
"""
import hashlib
import json
import os
import sys
import urllib.parse
from http.server import BaseHTTPRequestHandler

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "support"))
from https_server import serve_https  # noqa: E402

SECRET = "S3cret-Key-0123456789"
BAIDU_FIELDS = ["from", "to", "appid", "salt", "cuid", "mac", "version", "paste", "sign", "image"]
YOUDAO_FIELDS = ["type", "from", "to", "appKey", "salt", "sign", "signType", "curtime", "docType", "render", "q"]


def parse_multipart(body, content_type):
    boundary = content_type.split("boundary=", 1)[1].strip('"').encode()
    parts = []
    for chunk in body.split(b"--" + boundary)[1:]:
        if chunk.startswith(b"--"):
            break
        head, _, data = chunk[2:].partition(b"\r\n\r\n")
        headers = {}
        for line in head.decode().split("\r\n"):
            k, _, v = line.partition(":")
            headers[k.strip().lower()] = v.strip()
        disp = headers.get("content-disposition", "")
        attrs = dict(
            (k.strip(), v.strip().strip('"'))
            for k, _, v in (a.partition("=") for a in disp.split(";")[1:])
        )
        parts.append((attrs.get("name"), attrs.get("filename"), headers.get("content-type"), data[:-2]))
    return parts


def check_baidu(headers, body):
    ctype = headers.get("Content-Type", "")
    if not ctype.startswith("multipart/form-data; boundary="):
        return None, "content type " + ctype
    parts = parse_multipart(body, ctype)
    names = [p[0] for p in parts]
    if names != BAIDU_FIELDS:
        return None, "parts " + ",".join(map(str, names))
    fields = {p[0]: p[3] for p in parts}
    for name, filename, ptype, _ in parts[:-1]:
        if filename is not None or ptype is not None:
            return None, "text part %s carries a file name or type" % name
    _, filename, ptype, image = parts[-1]
    if filename != "image.png" or ptype != "image/png":
        return None, "image part %s %s" % (filename, ptype)
    f = {k: v.decode() for k, v in fields.items() if k != "image"}
    fixed = {"cuid": "APICUID", "mac": "mac", "version": "3", "paste": "1"}
    if any(f[k] != v for k, v in fixed.items()):
        return None, "fixed fields"
    want = hashlib.md5(
        (f["appid"] + hashlib.md5(image).hexdigest() + f["salt"] + "APICUID" + "mac" + SECRET).encode()
    ).hexdigest()
    if f["sign"] != want:
        return None, "sign"
    return {"id": f["appid"], "from": f["from"], "to": f["to"], "image_md5": hashlib.md5(image).hexdigest()}, None


def check_youdao(headers, body):
    if headers.get("Content-Type") != "application/x-www-form-urlencoded":
        return None, "content type"
    text = body.decode("ascii")
    if "+" in text.split("q=", 1)[1] or "/" in text or "=" in text.split("q=", 1)[1]:
        return None, "q not escaped"
    pairs = urllib.parse.parse_qsl(text, keep_blank_values=True, strict_parsing=True)
    if [k for k, _ in pairs] != YOUDAO_FIELDS:
        return None, "fields " + ",".join(k for k, _ in pairs)
    f = dict(pairs)
    fixed = {"type": "1", "signType": "v3", "docType": "json", "render": "1"}
    if any(f[k] != v for k, v in fixed.items()):
        return None, "fixed fields"
    q = f["q"]
    sign_input = q if len(q) <= 20 else q[:10] + str(len(q)) + q[-10:]
    want = hashlib.sha256((f["appKey"] + sign_input + f["salt"] + f["curtime"] + SECRET).encode()).hexdigest()
    if f["sign"] != want:
        return None, "sign"
    import base64
    image = base64.b64decode(q, validate=True)
    return {"id": f["appKey"], "from": f["from"], "to": f["to"], "image_md5": hashlib.md5(image).hexdigest()}, None


def baidu_answer(scenario):
    if scenario == "ok":
        return 200, {"error_code": "0", "error_msg": "success", "data": {
            "pasteImg": "UElDVFVSRQ==",
            "content": [{"src": "Hello", "dst": "你好", "rect": "10 20 300 40"},
                        {"src": "x", "dst": "y", "rect": "1 2 3 4 5 6 7 8"}]}}
    if scenario == "empty":
        return 200, {"error_code": "0", "error_msg": "success", "data": {"content": []}}
    if scenario == "boxes":
        return 200, {"error_code": "0", "data": {"content": [{"src": "Hi", "dst": "Translated <b>text</b>", "rect": "20 20 360 60"}]}}
    if scenario == "err":
        return 200, {"error_code": "52003", "error_msg": "UNAUTHORIZED USER"}
    if scenario == "http500":
        return 500, {"error_code": "54000", "error_msg": "server"}
    return 200, None


def youdao_answer(scenario):
    if scenario == "ok":
        return 200, {"errorCode": "0", "render_image": "", "renderImage": "UkVOREVS",
                     "resRegions": [{"boundingBox": "5, 6 ,70,80", "context": "Hello", "tranContent": "<b>Hi</b>"}]}
    if scenario == "empty":
        return 200, {"errorCode": 0}
    if scenario == "boxes":
        return 200, {"errorCode": "0", "resRegions": [{"boundingBox": "20,20,360,60", "context": "Hi", "tranContent": "Translated <b>text</b>"}]}
    if scenario == "err":
        return 200, {"errorCode": "0108", "msg": "bad key"}
    if scenario == "http500":
        return 500, {"errorCode": "500"}
    if scenario == "badutf8":
        return 200, b'{"errorCode":"1\xff\xfe"}'
    return 200, None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if self.path == "/api/trans/sdk/picture":
            seen, problem = check_baidu(self.headers, body)
            answer = baidu_answer
        elif self.path == "/ocrtransapi":
            seen, problem = check_youdao(self.headers, body)
            answer = youdao_answer
        else:
            seen, problem, answer = None, "path " + self.path, None
        with open(JOURNAL, "a") as j:
            j.write(json.dumps({"path": self.path, "seen": seen, "problem": problem}) + "\n")
        if problem:
            status, payload = 418, problem.encode()
        else:
            status, doc = answer(seen["id"])
            if doc is None:
                payload = b"<html>no json"
            elif isinstance(doc, bytes):
                payload = doc
            else:
                payload = json.dumps(doc).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)


if __name__ == "__main__":
    cert, key, port_file, JOURNAL = sys.argv[1:5]
    serve_https(Handler, cert, key, port_file)
