#!/usr/bin/env python3
"""Usage statistics in the real program against a local HTTPS stand-in for the endpoints.

  telemetry_e2e.py <vantrix binary> <output folder>

Runs under scripts/with-xvfb.sh. Two private homes:
  consent on:  the start's session request (signed, headers in order), a capture counted into
               usage.json with its exact bytes, kill -9, a new start whose first request holds
               the estimated crash end, the panic the killed run left in .panic and the new
               start, a clean exit that sends the clean end and the restored counters and
               empties usage.json, removing .session;
  consent off: start (with a .panic left), a capture, exit: no request at all, and no
               .session, usage.json, .installed or .panic on disk.
Every wait polls for its state with a deadline.
"""
import hashlib
import hmac
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BINARY, OUT = sys.argv[1], sys.argv[2]
TOKEN = "tok_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmno"
KEY = "key_0123456789abcdefghijklmnopqrstuvwxyzABC"
failures = []


def check(what, ok, detail=""):
    print(("ok: " if ok else "FAILED: ") + what + ("" if ok else f" ({detail})"), flush=True)
    if not ok:
        failures.append(what)


def wait_until(what, test, limit=90):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = test()
        if value:
            return value
        time.sleep(0.1)
    check(what, False, f"not within {limit} s")
    return None


def make_certs(d):
    cmds = [
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=test-ca -keyout ca.key -out ca.pem",
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 -keyout srv.key -out srv.csr",
        "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > ext.cnf",
        "openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf -out srv.pem",
    ]
    subprocess.run(" && ".join(cmds), shell=True, cwd=d, check=True, capture_output=True)


class Server:
    def __init__(self, d):
        self.d = d
        self.journal = os.path.join(d, "journal")
        port_file = os.path.join(d, "port")
        self.proc = subprocess.Popen([sys.executable, os.path.join(ROOT, "tests/telemetry/ingest_server.py"),
                                      os.path.join(d, "srv.pem"), os.path.join(d, "srv.key"), port_file,
                                      self.journal, os.path.join(d, "plan")])
        port = wait_until("the local server starts", lambda: os.path.exists(port_file) and open(port_file).read(), 30)
        self.base = f"https://127.0.0.1:{port}"

    def requests(self):
        if not os.path.exists(self.journal):
            return []
        with open(self.journal) as f:
            return [json.loads(line) for line in f if line.strip()]

    def ingest_bodies(self):
        return [json.loads(r["body"]) for r in self.requests() if r["path"] == "/v1/ingest"]

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def events_of(body):
    return [e["name"] for e in body.get("events", [])]


class Home:
    def __init__(self, base, server, settings):
        self.root = tempfile.mkdtemp(prefix="vantrix-telemetry-", dir=base)
        os.chmod(self.root, 0o700)
        self.config = os.path.join(self.root, "config", "com.vantrix.app")
        os.makedirs(self.config)
        with open(os.path.join(self.config, "settings.json"), "w") as f:
            json.dump(settings, f)
        self.env = dict(os.environ, HOME=self.root, XDG_CONFIG_HOME=os.path.join(self.root, "config"),
                        XDG_DATA_HOME=os.path.join(self.root, "data"), XDG_RUNTIME_DIR=self.root, NO_COLOR="1",
                        VANTRIX_TEST_INGEST_URL=server.base, VANTRIX_TEST_ANALYTICS_URL=server.base + "/analytics",
                        VANTRIX_TEST_ANALYTICS_KEY="app-key-0123456", VANTRIX_TEST_INGEST_TOKEN=TOKEN,
                        VANTRIX_TEST_INGEST_SIGNING_KEY=KEY, VANTRIX_TEST_TELEMETRY_CA=os.path.join(server.d, "ca.pem"),
                        VANTRIX_TEST_USAGE_PERIOD_SECONDS="2")
        self.env["ASAN_OPTIONS"] = (os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        self.proc = None
        self.runs = 0

    def path(self, name):
        return os.path.join(self.config, name)

    def start(self):
        self.runs += 1
        log = open(os.path.join(OUT, f"{os.path.basename(self.root)}-run{self.runs}.out"), "w")
        self.proc = subprocess.Popen([BINARY], env=self.env, stdout=log, stderr=subprocess.STDOUT)
        boot = os.path.join(self.root, "vantrix", "bootstrap.log")
        wait_until("the program reaches its event loop",
                   lambda: os.path.exists(boot) and open(boot, errors="replace").read().count("进入事件循环") >= self.runs)

    def log_has(self, text):
        out = os.path.join(OUT, f"{os.path.basename(self.root)}-run{self.runs}.out")
        return os.path.exists(out) and text in open(out, errors="replace").read()

    def relaunch(self):
        # A second start hands over to the running one, which starts a capture once its
        # capture engine is ready.
        wait_until("the capture engine is ready", lambda: self.log_has("[截图引擎就绪]"))
        subprocess.run([BINARY], env=self.env, timeout=60, capture_output=True)

    def stop(self, sig):
        self.proc.send_signal(sig)
        try:
            self.proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            check("the program ends on " + sig.name, False)
        return self.proc.returncode

    def read(self, name):
        try:
            with open(self.path(name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None


def verify_signed(request):
    headers = request["headers"]
    ours = [(k, v) for k, v in headers if k in ("Content-Type", "Authorization", "X-Timestamp", "X-Signature")]
    names = [k for k, _ in ours]
    values = dict(ours)
    digest = hmac.new(KEY.encode(), (values.get("X-Timestamp", "") + request["body"]).encode(), hashlib.sha256).hexdigest()
    return (names == ["Content-Type", "Authorization", "X-Timestamp", "X-Signature"]
            and values["Authorization"] == "Bearer " + TOKEN and values["Content-Type"] == "application/json"
            and re.fullmatch(r"[1-9][0-9]*", values["X-Timestamp"]) is not None and values["X-Signature"] == digest)


def consent_on(base, server):
    home = Home(base, server, {"telemetry_enabled": True, "log_level": "verbose"})
    home.start()
    first = wait_until("the start sends session_start",
                       lambda: [r for r in server.requests() if r["path"] == "/v1/ingest" and "session_start" in r["body"]])
    if first:
        check("the ingest request is signed with its headers in order", verify_signed(first[0]))
        body = json.loads(first[0]["body"])
        check("the first start reports no crashed session", events_of(body) == ["session_start"], events_of(body))
        check("the body starts with schema, device_id, ts", list(body)[:3] == ["schema", "device_id", "ts"], list(body))
    session = home.read(".session")
    check(".session holds the start time", session is not None and re.fullmatch(rb"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", session) is not None, session)
    check(".installed marks the first start", home.read(".installed") == b"unknown")

    home.relaunch()

    # The overlay counts its tab at each reset besides the capture; the file holds every
    # counter in its exact form.
    def counted_capture():
        raw = home.read("usage.json")
        try:
            counters = json.loads(raw)["counters"] if raw else {}
        except ValueError:
            return False
        return counters.get("feature.capture") == 1 and raw == json.dumps({"counters": counters}, indent=2).encode()
    wait_until("usage.json holds the counted capture", counted_capture)

    # Killed: the session file stays. Its start time is set back so the estimate is known.
    # The note is what a panic leaves for the next start before the process ends.
    home.stop(signal.SIGKILL)
    started = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(time.time() - 3600))
    with open(home.path(".session"), "w") as f:
        f.write(started)
    with open(home.path(".panic"), "w") as f:
        json.dump({"message": "boom in /home/<user>/picture.png"}, f)
    before = len(server.requests())
    home.start()
    crash = wait_until("the new start reports the crashed session",
                       lambda: [r for r in server.requests()[before:] if r["path"] == "/v1/ingest"])
    if crash:
        body = json.loads(crash[0]["body"])
        names = events_of(body)
        check("the first request holds the crash end, the panic that ended the run and the new start",
              names == ["session_end", "app_error", "session_start"], names)
        end = body["events"][0]["props"] if names else {}
        panic = body["events"][1]["props"] if len(names) > 1 else {}
        check("the panic goes out as its app_error",
              panic == {"kind": "panic", "message": "boom in /home/<user>/picture.png", "module": "unknown",
                        "stage": "runtime"}, panic)
        check("the panic note is taken", home.read(".panic") is None)
        check("the crash end is estimated from .session",
              end.get("end_reason") == "crash" and end.get("estimated") is True
              and isinstance(end.get("duration_sec"), int) and 3600 <= end["duration_sec"] < 3600 + 300, end)
        check("the crash report is signed", verify_signed(crash[0]))

    # Left alone with the overlay ready, the program settles and sends its device record once.
    record = wait_until("the settled program sends its device record",
                        lambda: [json.loads(r["body"]) for r in server.requests()[before:]
                                 if r["path"] == "/v1/ingest" and '"device_profile"' in r["body"]])
    if record:
        profile = record[0]["device_profile"]
        check("the device record carries the profile, the user's choices and the install facts",
              all(k in profile for k in ("cpu_brand", "os_build", "ui_language", "lang_mismatch", "tz_offset_min",
                                         "release_channel", "autostart_enabled", "cpu_vendor",
                                         "install_location_kind"))
              and profile["ui_language"] == "system" and profile["release_channel"] == "stable", sorted(profile))
        check("the device record names no path of the user's", home.root not in json.dumps(profile))

    before = len(server.requests())
    rc = home.stop(signal.SIGTERM)
    check("a clean exit ends with status 0", rc == 0, rc)
    bodies = [json.loads(r["body"]) for r in server.requests()[before:] if r["path"] == "/v1/ingest"]
    ends = [e for b in bodies for e in b.get("events", []) if e["name"] == "session_end"]
    check("the exit sends the clean end", len(ends) == 1 and ends[0]["props"].get("end_reason") == "clean_exit", ends)
    usage = [u for b in bodies for u in b.get("usage", [])]
    check("the restored counter goes out at exit",
          [u["count"] for u in usage if u["key"] == "feature.capture"] == [1], usage)
    check("usage.json is emptied", home.read("usage.json") == b'{\n  "counters": {}\n}', home.read("usage.json"))
    check(".session is removed at a clean exit", home.read(".session") is None)
    analytics = [e["name"] for r in server.requests() if r["path"] == "/analytics" for e in json.loads(r["body"])["events"]]
    # The first run's events died with it (kill -9 before the client's 60 s flush); the second
    # run's went out at its exit.
    check("the analytics channel carried the start, the counter and the exit",
          "app_started" in analytics and "usage_counter" in analytics and analytics[-1:] == ["app_exited"], analytics)


def consent_off(base, server):
    home = Home(base, server, {"telemetry_enabled": False, "log_level": "verbose"})
    # A panic note of a run that had consent: the choice at the next start holds.
    with open(home.path(".panic"), "w") as f:
        json.dump({"message": "boom"}, f)
    before = len(server.requests())
    home.start()
    home.relaunch()
    wait_until("the capture ran", lambda: home.log_has("抓屏完成"))
    # The exit sends whatever is queued or counted, so after it nothing can have been held back.
    rc = home.stop(signal.SIGTERM)
    check("the exit without consent ends with status 0", rc == 0, rc)
    check("no request leaves without consent", len(server.requests()) == before, server.requests()[before:])
    for name in (".session", "usage.json", ".installed", ".panic"):
        check(f"no {name} without consent", home.read(name) is None)


def main():
    os.makedirs(OUT, exist_ok=True)
    base = tempfile.mkdtemp(prefix="vantrix-telemetry-e2e-")
    certs = os.path.join(base, "certs")
    os.makedirs(certs)
    make_certs(certs)
    server = Server(certs)
    try:
        consent_off(base, server)
        consent_on(base, server)
    finally:
        server.stop()
        shutil.copy(server.journal, os.path.join(OUT, "journal")) if os.path.exists(server.journal) else None
        shutil.rmtree(base, ignore_errors=True)
    print("telemetry e2e:", "passed" if not failures else f"{len(failures)} failed")
    sys.exit(1 if failures else 0)


main()
