#!/usr/bin/python3
"""A forwarder on 127.0.0.1 that makes a broken session out of a real
server's: it relays every connection to --to PORT, the server's bytes in
small throttled pieces, and for the first --cut-sessions connections it
drops both sides once --cut-after bytes have come from the server (TLS
passes through untouched, so the client sees its connection lost in the
middle of a reply). Prints "READY <port>" once it listens, and "CUT"
each time it broke a session off.
"""
import argparse
import socket
import sys
import threading
import time

from peer_lifetime import exit_with_parent


def pump(source, sink, limit, pause, done):
    sent = 0
    try:
        while True:
            want = 16384 if limit is None else min(16384, limit - sent)
            if want <= 0:
                break
            data = source.recv(want)
            if not data:
                break
            sink.sendall(data)
            sent += len(data)
            if pause:
                time.sleep(pause)
    except OSError:
        pass
    done.set()


def serve(client, options, cut):
    try:
        server = socket.create_connection(("127.0.0.1", options.to))
    except OSError:
        client.close()
        return
    done = threading.Event()
    limit = options.cut_after if cut else None
    threading.Thread(target=pump, args=(client, server, None, 0, done), daemon=True).start()
    threading.Thread(target=pump, args=(server, client, limit, options.pause, done), daemon=True).start()
    done.wait()
    for side in (client, server):
        try:
            side.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        side.close()
    if cut:
        print("CUT", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--to", type=int, required=True)
    parser.add_argument("--cut-after", type=int, required=True)
    parser.add_argument("--cut-sessions", type=int, default=1)
    parser.add_argument("--pause", type=float, default=0.002, help="seconds after each piece from the server")
    options = parser.parse_args()
    exit_with_parent()
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print("READY", listener.getsockname()[1], flush=True)
    sessions = 0
    while True:
        client, _ = listener.accept()
        sessions += 1
        cut = sessions <= options.cut_sessions
        threading.Thread(target=serve, args=(client, options, cut), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
