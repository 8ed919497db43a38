#!/usr/bin/env python3
"""A stand-in for the server-side component of Vandrel's socket link.

It listens on 127.0.0.1 for Vandrel's control connection, sends request frames
on it and records the replies that Vandrel writes on the data connections.

    fake_socket_component.py SCRIPT.json RESULT.json

It prints "PORT <n>" once it listens. With "start_over_http" in SCRIPT it
listens only after a GET of a URL ending in "?start" on its HTTP port, and
prints "PORT <n> HTTP <m>"; RESULT then also holds "http_paths". SCRIPT holds {"groups": [...]}; each
group is {"mode": "split"|"merged"|"whole", "requests": [{"xml": "...",
"header": 7}], "raw": "<hex>" (bytes sent after the frames), "expect_close":
bool, "wait_for_path": "<file>" (sent only once that file exists)}. Groups
run one after the other; "{guidN}" in a request's XML is
replaced by the GUID of the N-th reply so far. RESULT receives {"replies":
[{"length", "status", "text", "data"} (text and data as hex) or null],
"closed": bool}.
"""
import json
import os
import threading
import re
import select
import socket
import struct
import sys
import time

# Sanitized builds run the program several times slower; the tests' own
# deadlines stretch by the same factor.
TIMEOUT = 30.0 * max(1, int(os.environ.get("VANDREL_TEST_TIME_SCALE") or 1))


def frame(header, port, payload):
    return struct.pack("<IHI", header, port, len(payload) + 10) + payload


def read_reply(conn):
    conn.settimeout(TIMEOUT)
    chunks = []
    while True:
        chunk = conn.recv(65536)
        if not chunk:
            break
        chunks.append(chunk)
    raw = b"".join(chunks)
    if len(raw) < 14:
        return {"short": raw.hex()}
    length, status, text_length = struct.unpack("<QIH", raw[:14])
    text = raw[14:14 + text_length]
    data = raw[14 + text_length:]
    return {"length": length, "status": status, "text": text.hex(), "data": data.hex()}


def send_frames(control, frames, mode):
    if mode == "merged":
        control.sendall(b"".join(frames))
        return
    for one in frames:
        if mode == "split":
            for i in range(len(one)):
                control.sendall(one[i:i + 1])
                time.sleep(0.0005)
        else:
            control.sendall(one)


def run_group(control, group, replies):
    if "wait_for_path" in group:
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(group["wait_for_path"]) and time.monotonic() < deadline:
            time.sleep(0.02)
    listeners = []
    frames = []
    for request in group.get("requests", []):
        xml = request["xml"]
        for index, reply in enumerate(replies):
            guid = ""
            if reply and "data" in reply:
                found = re.search(rb"<guid>([^<]*)</guid>", bytes.fromhex(reply["data"]))
                guid = found.group(1).decode() if found else ""
            xml = xml.replace("{guid%d}" % index, guid)
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        listeners.append(listener)
        frames.append(frame(request.get("header", 0), listener.getsockname()[1], xml.encode("utf-8")))
    send_frames(control, frames, group.get("mode", "whole"))
    if "raw" in group:
        control.sendall(bytes.fromhex(group["raw"]))
    results = [None] * len(listeners)
    pending = {listener: i for i, listener in enumerate(listeners)}
    deadline = time.monotonic() + TIMEOUT
    while pending and time.monotonic() < deadline:
        ready, _, _ = select.select(list(pending), [], [], 0.2)
        for listener in ready:
            conn, _ = listener.accept()
            with conn:
                results[pending.pop(listener)] = read_reply(conn)
    for listener in listeners:
        listener.close()
    replies.extend(results)
    if group.get("expect_close"):
        control.settimeout(TIMEOUT)
        try:
            return control.recv(1) == b""
        except OSError:
            return True
    return False


def start_http(server, listening, paths):
    import http.server  # only this mode needs it, and it is slow to load

    class StartHandler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            paths.append(self.path)
            if self.path.endswith("?start") and not listening.is_set():
                server.listen(1)
                listening.set()
            self.send_response(200)
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")

        def log_message(self, *args):
            pass

    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), StartHandler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd


def main():
    script_path, result_path = sys.argv[1], sys.argv[2]
    with open(script_path, encoding="utf-8") as f:
        script = json.load(f)
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    listening = threading.Event()
    paths = []
    if script.get("start_over_http"):
        httpd = start_http(server, listening, paths)
        print("PORT %d HTTP %d" % (server.getsockname()[1], httpd.server_address[1]), flush=True)
        if not listening.wait(TIMEOUT):
            sys.exit(2)
    else:
        server.listen(1)
        print("PORT %d" % server.getsockname()[1], flush=True)
    server.settimeout(TIMEOUT)
    control, _ = server.accept()
    control.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    replies = []
    closed = False
    for group in script["groups"]:
        closed = run_group(control, group, replies) or closed
    with open(result_path, "w", encoding="utf-8") as f:
        json.dump({"replies": replies, "closed": closed, "http_paths": paths}, f)
    control.close()
    server.close()


if __name__ == "__main__":
    main()
