#!/usr/bin/python3
"""A small POP3 or SMTP server for the faults real servers do not make.
Serves one connection after another on 127.0.0.1, prints every command it
receives as "CMD <line>" and "READY <port>" once it listens.

  --protocol pop3|smtp
  --fault NAME
    both: silent            every connection is accepted ("ACCEPTED" is
                            printed) and never answered, not even greeted
    pop3: split-terminator  RETR's terminator arrives in three reads
          close-mid-list    LIST sends one line, then the connection closes
          short-uidl        STAT counts two mails, UIDL lists one
          short-list        STAT counts two mails, LIST lists one
          bad-greeting      the greeting is negative
          bad-stat          STAT answers "+OK" alone
          flood             RETR never stops sending
          silent-retr       RETR is never answered
          slow-stat         STAT is answered after half a second
          slow-quit         QUIT is answered after half a second
    smtp: bare-code         every reply is three digits alone ("250" CR LF)
          auth-last-line    AUTH is listed on the last line of the EHLO reply
          split-reply       the EHLO reply arrives a few bytes at a time
          close-after-greeting
          bad-quit          QUIT is answered with 500
"""
import argparse
import base64
import socket
import sys
import threading
import time

from peer_lifetime import exit_with_parent

MAILS = [b"Subject: one\r\n\r\nfirst\r\n", b"Subject: two\r\n\r\n..dotted\r\nsecond\r\n"]


class Connection:
    def __init__(self, sock, fault):
        self.sock = sock
        self.fault = fault
        self.buffer = b""

    def send(self, data, pieces=1):
        if pieces == 1:
            self.sock.sendall(data)
            return
        step = max(1, len(data) // pieces)
        for at in range(0, len(data), step):
            self.sock.sendall(data[at:at + step])
            time.sleep(0.03)

    def line(self):
        while b"\r\n" not in self.buffer:
            chunk = self.sock.recv(4096)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        print("CMD " + line.decode("latin-1"), flush=True)
        return line


def serve_pop3(conn):
    fault = conn.fault
    if fault == "bad-greeting":
        conn.send(b"-ERR not today\r\n")
    else:
        conn.send(b"+OK fake ready\r\n")
    while True:
        line = conn.line()
        if line is None:
            return
        verb = line.split(b" ")[0].upper()
        if verb in (b"USER", b"PASS", b"DELE", b"NOOP"):
            conn.send(b"+OK\r\n")
        elif verb == b"QUIT":
            if fault == "slow-quit":
                time.sleep(0.5)
            conn.send(b"+OK bye\r\n")
            return
        elif verb == b"STAT":
            if fault == "slow-stat":
                time.sleep(0.5)
            conn.send(b"+OK\r\n" if fault == "bad-stat" else b"+OK 2 %d\r\n" % sum(map(len, MAILS)))
        elif verb == b"LIST":
            if fault == "close-mid-list":
                conn.send(b"+OK 2 messages\r\n1 %d\r\n" % len(MAILS[0]))
                time.sleep(0.05)
                return
            count = 1 if fault == "short-list" else 2
            conn.send(b"+OK\r\n" + b"".join(b"%d %d\r\n" % (i + 1, len(MAILS[i])) for i in range(count)) + b".\r\n")
        elif verb == b"UIDL":
            count = 1 if fault == "short-uidl" else 2
            conn.send(b"+OK\r\n" + b"".join(b"%d id-%d\r\n" % (i + 1, i + 1) for i in range(count)) + b".\r\n")
        elif verb in (b"RETR", b"TOP"):
            n = int(line.split(b" ")[1])
            if fault == "silent-retr":
                continue
            if fault == "flood":
                conn.send(b"+OK\r\n")
                try:
                    while True:
                        conn.send(b"x" * 65536)
                except OSError:
                    return
            mail = MAILS[n - 1]
            if verb == b"TOP":
                mail = mail[:mail.index(b"\r\n\r\n") + 4]
            reply = b"+OK\r\n" + mail + b".\r\n"
            if fault == "split-terminator":
                # CR LF of the last line, then the dot, then its line end: three reads.
                head, tail = reply[:-5], reply[-5:]
                conn.send(head + tail[:2])
                time.sleep(0.05)
                conn.send(tail[2:3])
                time.sleep(0.05)
                conn.send(tail[3:])
            else:
                conn.send(reply)
        else:
            conn.send(b"-ERR unknown\r\n")


def serve_smtp(conn):
    fault = conn.fault
    if fault == "bare-code":
        reply = lambda code, text="": conn.send(b"%d\r\n" % code)
    else:
        reply = lambda code, text="ok": conn.send(b"%d %s\r\n" % (code, text.encode()))
    reply(220, "fake ready")
    if fault == "close-after-greeting":
        conn.line()  # read first: closing on unread data would reset the connection
        return
    in_data = False
    while True:
        line = conn.line()
        if line is None:
            return
        if in_data:
            if line == b".":
                in_data = False
                reply(250, "queued")
            continue
        verb = line.split(b" ")[0].upper()
        if verb == b"EHLO":
            if fault == "auth-last-line":
                conn.send(b"250-fake\r\n250-SIZE 1000000\r\n250 AUTH PLAIN LOGIN\r\n")
            elif fault == "split-reply":
                conn.send(b"250-fake greets you\r\n250-SIZE 1000000\r\n250-AUTH CRAM-MD5\r\n250 HELP\r\n", pieces=9)
            else:
                reply(250, "fake")
        elif verb == b"AUTH" and line.upper().startswith(b"AUTH LOGIN"):
            conn.send(b"334 " + base64.b64encode(b"Username:") + b"\r\n")
            conn.line()
            conn.send(b"334 " + base64.b64encode(b"Password:") + b"\r\n")
            conn.line()
            reply(235, "welcome")
        elif verb == b"AUTH":
            conn.send(b"334 " + base64.b64encode(b"<1.2@fake>") + b"\r\n")
            conn.line()
            reply(235, "welcome")
        elif verb in (b"MAIL", b"RCPT"):
            reply(250)
        elif verb == b"DATA":
            reply(354, "go ahead")
            in_data = True
        elif verb == b"QUIT":
            reply(500 if fault == "bad-quit" else 221, "bye")
            return
        else:
            reply(500, "unknown")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--protocol", choices=("pop3", "smtp"), required=True)
    parser.add_argument("--fault", default="")
    options = parser.parse_args()
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    exit_with_parent()
    print("READY %d" % server.getsockname()[1], flush=True)
    serve = serve_pop3 if options.protocol == "pop3" else serve_smtp
    silent = []  # kept open: a closed connection would end the client's wait
    while True:
        sock, _ = server.accept()
        if options.fault == "silent":
            silent.append(sock)
            print("ACCEPTED", flush=True)
            continue

        def run(sock=sock):
            with sock:
                try:
                    serve(Connection(sock, options.fault))
                except OSError:
                    pass
        threading.Thread(target=run, daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
