#!/usr/bin/env python3
"""A local stand-in for the Quorvane service and the SMS gateway.

Speaks the HTTP requests the Vandrel client sends (default.rez GET/POST,
xmlexport.rez, xmlimport.rez, korvendapublish.rez, the SMS query), records
every request, and can be switched into the service's failure modes.

Prints "READY <port>" on stdout once it listens on 127.0.0.1.
Control (JSON over HTTP, for tests):
  POST /__control  {"mode": "...", "update": "<xml>", "gzip": true, ...}
  GET  /__requests -> JSON list of the recorded requests
Modes: normal, wrong_length (announces more bytes than it sends), http500,
hang (answers nothing), badxml, authfail, endless (a body that never ends),
gzip_bomb (a small gzip reply that inflates to "bomb_mb" megabytes of zeros),
drip (a body that never ends, five bytes a second: never too slow to time out).
Further settings:
  updates          list of replies served in turn to GET default.rez (then "update")
  receipts         true: a posted PACKAGE message is answered with a PACKAGE
                   document holding the PACKAGERECEIPT of its packageid
  reject_containing  import posts whose body holds this text are refused
                   (HTTP 200 with a reply that is not the 69-byte success)
  import_mode      how the import pages (xmlimport.rez, korvendapublish.rez)
                   answer: ok, long (a 70-byte reply with HTTP 200), http500,
                   drop (the reply breaks off after ten bytes), hang
  import_failures  that many import posts get import_mode, later ones ok
                   (-1: every one)
  confirm_uploads  true: every FILE entry of a posted PACKAGE message is
                   confirmed (uploadconfirmation="1") by the next update
  project_list     a Quorvane_UPDATE document holding "<!--NEW-->": a project
                   asked for (NEWPROJECT entry or custom-view import) is
                   inserted there as a PROJECT and the list is served by the
                   next update; new ids count from new_project_id
"""
import argparse
import base64
import gzip
import json
import re
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

AUTHENTICATED = b'<?xml version="1.0" encoding="UTF-8"?>\n<Quorvane authenticated="1"/>\n'
AUTH_FAILED = b'<?xml version="1.0" encoding="UTF-8"?>\n<Quorvane authenticated="0"/>\n'
# The import pages answer success with exactly 69 bytes.
IMPORT_OK = b'<?xml version="1.0" encoding="UTF-8"?>\n<Quorvane result="OK"/>\n'.ljust(69, b' ')
assert len(IMPORT_OK) == 69


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.requests = []
        self.settings = {"mode": "normal", "update": None, "gzip": False, "post_reply": None, "meta": None,
                         "sms_status": 200, "import_reply": None, "hang_seconds": 30,
                         "updates": [], "receipts": False, "reject_containing": None,
                         "bomb_mb": 1024, "import_mode": "ok", "import_failures": -1,
                         "confirm_uploads": False, "project_list": None, "new_project_id": 100,
                         "new_project_statuscodes": ""}


STATE = State()


def _add_project(code, group):
    """Puts a project asked for into the project list served next."""
    with STATE.lock:
        listing = STATE.settings["project_list"]
        if not listing or "<!--NEW-->" not in listing:
            return
        number = STATE.settings["new_project_id"]
        STATE.settings["new_project_id"] = number + 1
        name = code.decode()
        entry = (f'<PROJECT name="{name}" filename_text="{name}" id="{number}" project_group_id="{group.decode()}" '
                 f'statuscodes="{STATE.settings["new_project_statuscodes"]}"/>\n<!--NEW-->')
        listing = listing.replace("<!--NEW-->", entry)
        STATE.settings["project_list"] = listing
        STATE.settings["updates"].append(listing)


def _note_package(body, settings):
    """What a posted PACKAGE message asks for: projects, upload confirmations."""
    for group, code in re.findall(rb'<action name="NEWPROJECT" projectgroup_id="(-?\d+)" project_code="([^"]*)"', body):
        _add_project(code, group)
    if not settings["confirm_uploads"]:
        return
    uploads = re.findall(rb'<package filename="([^"]*)" name="([^"]*)"[^>]*>\n<action name="FILE"[^\n]*\n'
                         rb'<file hash="([^"]*)"', body)
    if not uploads:
        return
    packages = b"".join(b'<PACKAGE filename="' + name + b'" name="' + folder + b'" hash="' + digest +
                        b'" uploadconfirmation="1"/>' for name, folder, digest in uploads)
    with STATE.lock:
        number = len(STATE.requests)
        STATE.settings["updates"].append(
            '<?xml version="1.0" encoding="UTF-8"?>\n<Quorvane authenticated="1" type="PACKAGE">'
            f'<packages packageid="U-{number}">{packages.decode()}</packages></Quorvane>\n')


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _record(self, body):
        parts = urlsplit(self.path)
        entry = {
            "method": self.command,
            "path": parts.path,
            "query": {k: v[0] for k, v in parse_qs(parts.query, keep_blank_values=True).items()},
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": base64.b64encode(body).decode(),
        }
        with STATE.lock:
            STATE.requests.append(entry)
        return parts.path, entry["query"]

    def _send(self, status, body, content_type="text/xml", encode_gzip=False, announce=None):
        if encode_gzip:
            body = gzip.compress(body)
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if encode_gzip:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(announce if announce is not None else len(body)))
        if announce is not None:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def _send_endless(self, chunk=b"<Quorvane>" + b"x" * 65526, pause=0):
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(1 << 62))
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        try:
            while True:
                self.wfile.write(chunk)
                if pause:
                    self.wfile.flush()
                    time.sleep(pause)
        except OSError:
            pass

    def _send_bomb(self, megabytes):
        packer = zlib.compressobj(9, zlib.DEFLATED, 31)
        zeros = b"\0" * (1 << 20)
        body = b"".join(packer.compress(zeros) for _ in range(megabytes)) + packer.flush()
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except OSError:
            pass

    def _read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def _control(self, body):
        with STATE.lock:
            STATE.settings.update(json.loads(body or b"{}"))
        self._send(200, b"{}", "application/json")

    def _import_failure(self, path):
        """Answers an import post in its failure mode; False when it is to succeed."""
        if path.rsplit("/", 1)[-1] not in ("xmlimport.rez", "korvendapublish.rez"):
            return False
        with STATE.lock:
            mode = STATE.settings["import_mode"]
            left = STATE.settings["import_failures"]
            if mode == "ok" or left == 0:
                return False
            if left > 0:
                STATE.settings["import_failures"] = left - 1
            hang = STATE.settings["hang_seconds"]
        if mode == "long":
            self._send(200, IMPORT_OK + b" ")
        elif mode == "http500":
            self._send(500, b"<html>Internal Server Error</html>")
        elif mode == "drop":
            # The reply breaks off after its first bytes.
            self.send_response(200)
            self.send_header("Content-Length", str(len(IMPORT_OK)))
            self.end_headers()
            self.wfile.write(IMPORT_OK[:10])
            self.wfile.flush()
            self.close_connection = True
        elif mode == "hang":
            time.sleep(hang)
            self.close_connection = True
        return True

    def _answer(self, path, query, body):
        if self._import_failure(path):
            return
        with STATE.lock:
            settings = dict(STATE.settings)
        mode = settings["mode"]
        if mode == "hang":
            time.sleep(settings["hang_seconds"])
            return
        if mode == "http500":
            self._send(500, b"<html>Internal Server Error</html>")
            return
        if mode == "authfail":
            self._send(200, AUTH_FAILED)
            return
        if mode == "endless":
            self._send_endless()
            return
        if mode == "drip":
            self._send_endless(b"x", 0.2)
            return
        if mode == "gzip_bomb":
            self._send_bomb(settings["bomb_mb"])
            return
        if mode == "badxml":
            self._send(200, b"<Quorvane authenticated=\"1\"><unclosed>")
            return
        reply = self._reply_for(path, query, body, settings)
        if mode == "wrong_length":
            self._send(200, reply, announce=len(reply) + 100)
            return
        wants_gzip = settings["gzip"] and "gzip" in self.headers.get("Accept-Encoding", "")
        self._send(200, reply, encode_gzip=wants_gzip)

    def _reply_for(self, path, query, body, settings):
        script = path.rsplit("/", 1)[-1]
        if script == "default.rez":
            if self.command == "GET":
                with STATE.lock:
                    queued = STATE.settings["updates"].pop(0) if STATE.settings["updates"] else None
                return (queued or settings["update"] or AUTHENTICATED.decode()).encode()
            _note_package(body, settings)
            if settings["receipts"]:
                match = re.search(rb'<vandrel type="PACKAGE" packageid="([^"]+)"', body)
                if match:
                    return (b'<?xml version="1.0" encoding="UTF-8"?>\n<Quorvane authenticated="1" type="PACKAGE">'
                            b'<PACKAGERECEIPT packageid="' + match.group(1) + b'"/></Quorvane>\n')
            return (settings["post_reply"] or AUTHENTICATED.decode()).encode()
        if script == "xmlexport.rez":
            return (settings["meta"] or AUTHENTICATED.decode()).encode()
        if script in ("xmlimport.rez", "korvendapublish.rez"):
            reject = settings["reject_containing"]
            if reject and reject.encode() in body:
                return b"<error>Item does not exist</error>"
            if b"<customviews>" in body:
                for group, code in re.findall(rb'<project_group id="(-?\d+)"[^>]*><projects><project name="([^"]*)"', body):
                    _add_project(code, group)
            return (settings["import_reply"] or IMPORT_OK.decode()).encode()
        return AUTHENTICATED

    def do_GET(self):
        if self.path == "/__requests":
            with STATE.lock:
                data = json.dumps(STATE.requests).encode()
            self._send(200, data, "application/json")
            return
        path, query = self._record(b"")
        if "to" in query and "message" in query:
            with STATE.lock:
                status = STATE.settings["sms_status"]
            self._send(status, b"OK" if status < 300 else b"ERROR", "text/plain")
            return
        self._answer(path, query, b"")

    def do_POST(self):
        body = self._read_body()
        if self.path == "/__control":
            self._control(body)
            return
        path, query = self._record(body)
        self._answer(path, query, body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    print(f"READY {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
