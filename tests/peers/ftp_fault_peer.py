#!/usr/bin/python3
"""A small FTP server that misbehaves at one point of a session, plain or
with explicit TLS (--cert/--key), to show that no peer can end or hang the
client's process. Prints "READY <port>" once it listens; runs until killed.

--point  greeting | auth | data | transfer | quit: where the fault strikes
         (before the 220, at AUTH TLS, when a data connection opens, after
         64 KiB of a transfer either way, at QUIT)
--fault  close | reset | stall: close without a word (no TLS close_notify),
         reset the connection (RST), or go silent and keep it open
Everything else is answered as a willing server would: logins, PBSZ, PROT,
TYPE, PASV, STOR (bytes read and dropped) and RETR (random bytes).
"""
import argparse
import os
import socket
import ssl
import struct
import sys
import threading

from peer_lifetime import exit_with_parent

TRANSFER_BYTES = 4 << 20
# What a willing server answers to the commands that need nothing more.
PLAIN_REPLIES = {
    "USER": "331 password please",
    "PASS": "230 logged in",
    "PBSZ": "200 PBSZ=0",
    "PROT": "200 protection set",
    "FEAT": "211-Features:\r\n SIZE\r\n REST STREAM\r\n211 End",
    "TYPE": "200 ok",
    "OPTS": "200 ok",
    "MODE": "200 ok",
    "STRU": "200 ok",
    "SYST": "215 UNIX Type: L8",
    "PWD": '257 "/" is the current folder',
    "CWD": "250 ok",
}
FAULT_AFTER = 64 << 10


def strike(sock, fault, held):
    if fault == "stall":
        held.append(sock)  # open and silent until the peer process ends
        return
    if fault == "reset":
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    sock.close()


class Session(threading.Thread):
    def __init__(self, conn, options, context, held):
        super().__init__(daemon=True)
        self.conn = conn
        self.options = options
        self.context = context
        self.held = held
        self.private = False
        self.listener = None

    def faulty(self, point):
        return self.options.point == point

    def send(self, text):
        self.conn.sendall((text + "\r\n").encode())

    def run(self):
        try:
            self.serve()
        except (OSError, ssl.SSLError):
            pass

    def serve(self):
        if self.faulty("greeting"):
            return strike(self.conn, self.options.fault, self.held)
        self.send("220 fault peer")
        reader = self.conn.makefile("rb")
        while True:
            line = reader.readline()
            if not line:
                return
            verb, _, argument = line.decode("utf-8", "replace").strip().partition(" ")
            verb = verb.upper()
            if verb == "AUTH":
                if self.faulty("auth"):
                    return strike(self.conn, self.options.fault, self.held)
                if self.context is None:
                    self.send("500 no TLS here")
                    continue
                self.send("234 go ahead")
                self.conn = self.context.wrap_socket(self.conn, server_side=True)
                reader = self.conn.makefile("rb")
            elif verb in PLAIN_REPLIES:
                if verb == "PROT":
                    self.private = argument.upper() == "P"
                self.send(PLAIN_REPLIES[verb])
            elif verb in ("PASV", "EPSV"):
                self.listener = socket.socket()
                self.listener.bind(("127.0.0.1", 0))
                self.listener.listen(1)
                port = self.listener.getsockname()[1]
                if verb == "EPSV":
                    self.send("229 Entering Extended Passive Mode (|||%d|)" % port)
                else:
                    self.send("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port // 256, port % 256))
            elif verb in ("STOR", "RETR"):
                if not self.transfer(verb == "STOR"):
                    return
            elif verb == "QUIT":
                if self.faulty("quit"):
                    return strike(self.conn, self.options.fault, self.held)
                self.send("221 bye")
                return
            else:
                self.send("550 not here")

    def transfer(self, upload):
        """False when the fault ended the session."""
        if self.listener is None:
            self.send("425 use PASV first")
            return True
        self.send("150 opening data connection")
        data, _ = self.listener.accept()
        self.listener.close()
        self.listener = None
        if self.faulty("data"):
            strike(data, self.options.fault, self.held)
            return self.finish_after_fault()
        if self.private:
            data = self.context.wrap_socket(data, server_side=True)
        moved = 0
        if upload:
            while True:
                chunk = data.recv(65536)
                if not chunk:
                    break
                moved += len(chunk)
                if self.faulty("transfer") and moved >= FAULT_AFTER:
                    strike(data, self.options.fault, self.held)
                    return self.finish_after_fault()
        else:
            block = os.urandom(65536)
            while moved < TRANSFER_BYTES:
                data.sendall(block)
                moved += len(block)
                if self.faulty("transfer") and moved >= FAULT_AFTER:
                    strike(data, self.options.fault, self.held)
                    return self.finish_after_fault()
        if self.private:
            try:
                data = data.unwrap()
            except (OSError, ssl.SSLError):
                pass
        data.close()
        self.send("226 transfer complete")
        return True

    def finish_after_fault(self):
        if self.options.fault == "stall":
            self.held.append(self.conn)  # the control connection stays silent too
            return False
        self.send("426 connection closed; transfer aborted")
        return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--point", required=True, choices=["greeting", "auth", "data", "transfer", "quit"])
    parser.add_argument("--fault", required=True, choices=["close", "reset", "stall"])
    parser.add_argument("--cert")
    parser.add_argument("--key")
    options = parser.parse_args()
    context = None
    if options.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    held = []
    exit_with_parent()
    print("READY %d" % server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        Session(conn, options, context, held).start()


if __name__ == "__main__":
    sys.exit(main())
