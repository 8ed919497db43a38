#!/usr/bin/python3
"""A POP3 or SMTP peer that is hostile in its first session and well after
it: the first connection meets one scripted --fault, every later one is
relayed untouched to the real server on --to PORT (Dovecot, aiosmtpd).
Prints "READY <port>" once it listens, "CMD <line>" for each command of the
hostile session, "FAULT DONE" once that session is over and "RELAYED" for
each relayed connection.

Faults, by where they strike:
  pop3: close-greeting close-after-user close-after-pass close-mid-list
        close-mid-uidl close-mid-retr hang-greeting hang-mid-retr retr-longer
        retr-shorter list-count uidl-twice no-line-end size-2-63 no-dot
        huge-answer endless-line endless-message
  smtp: close-greeting close-after-ehlo close-after-data hang-greeting
        hang-after-data garbage-after-250 no-line-end huge-answer endless-line
        endless-answer
"hang" and "no-line-end" keep the connection open and silent until the
client closes it; "endless" sends until the client closes it. With --cert
and --key the hostile session is inside TLS from the first byte (and ends
without close_notify), as the relayed one is when --to is a TLS port.
"""
import argparse
import base64
import socket
import ssl
import sys
import threading

from mail_fault_peer import Connection
from peer_lifetime import exit_with_parent

HUGE = 5 << 20


def fake_mail(n):
    content = base64.b64encode(b"%PDF-fake " + b"%d" % n * 300)
    return (b"From: anna@example.com\r\nTo: orders@example.com\r\nSubject: fake-%d\r\n"
            b"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n"
            b"--XYZ\r\nContent-Type: text/plain\r\n\r\nfake\r\n"
            b"--XYZ\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"fake-%d.pdf\"\r\n"
            b"Content-Transfer-Encoding: base64\r\n\r\n%s\r\n--XYZ--\r\n" % (n, n, content))


MAILS = [fake_mail(1), fake_mail(2)]


class Hostile(Connection):
    def silent(self):
        # Open and silent until the client gives up; what it still sends is printed.
        while self.line() is not None:
            pass

    def endless(self, chunk):
        while True:
            self.sock.sendall(chunk)

    def pop3(self):
        fault = self.fault
        if fault == "close-greeting":
            return self.send(b"+OK fak")
        if fault == "hang-greeting":
            return self.silent()
        if fault == "no-line-end":
            self.send(b"+OK ready")
            return self.silent()
        if fault == "huge-answer":
            return self.send(b"+OK " + b"x" * HUGE + b"\r\n")
        self.send(b"+OK fake ready\r\n")
        sizes = [len(mail) for mail in MAILS]
        if fault == "retr-longer":
            sizes = [size - 100 for size in sizes]
        elif fault == "retr-shorter":
            sizes = [size + 100 for size in sizes]
        elif fault == "size-2-63":
            sizes = [1 << 63 for _ in sizes]
        while True:
            line = self.line()
            if line is None:
                return
            verb = line.split(b" ")[0].upper()
            if verb == b"USER":
                if fault == "close-after-user":
                    return
                self.send(b"+OK\r\n")
            elif verb == b"PASS":
                if fault == "close-after-pass":
                    return
                self.send(b"+OK\r\n")
            elif verb == b"STAT":
                if fault == "endless-line":
                    return self.endless(b"+OK " + b"9" * 65536)
                self.send(b"+OK 2 %d\r\n" % sum(len(mail) for mail in MAILS))
            elif verb == b"LIST":
                listed = b"".join(b"%d %d\r\n" % (i + 1, size) for i, size in enumerate(sizes))
                if fault == "close-mid-list":
                    return self.send(b"+OK\r\n1 %d\r\n" % sizes[0])
                if fault == "list-count":
                    listed = b"1 %d\r\n" % sizes[0]
                if fault == "no-dot":
                    self.send(b"+OK\r\n" + listed)
                    return self.silent()
                self.send(b"+OK\r\n" + listed + b".\r\n")
            elif verb == b"UIDL":
                if fault == "close-mid-uidl":
                    return self.send(b"+OK\r\n1 fake-1\r\n")
                second = b"fake-1" if fault == "uidl-twice" else b"fake-2"
                self.send(b"+OK\r\n1 fake-1\r\n2 " + second + b"\r\n.\r\n")
            elif verb in (b"TOP", b"RETR"):
                mail = MAILS[int(line.split(b" ")[1]) - 1]
                if verb == b"TOP":
                    self.send(b"+OK\r\n" + mail[:mail.index(b"\r\n\r\n") + 4] + b".\r\n")
                    continue
                if fault == "close-mid-retr":
                    return self.send(b"+OK\r\n" + mail[:len(mail) // 2])
                if fault == "hang-mid-retr":
                    self.send(b"+OK\r\n" + mail[:len(mail) // 2])
                    return self.silent()
                if fault == "endless-message":
                    self.send(b"+OK\r\n" + mail)
                    return self.endless(b"x" * 76 + b"\r\n")
                self.send(b"+OK\r\n" + mail + b".\r\n")
            elif verb == b"QUIT":
                return self.send(b"+OK bye\r\n")
            else:
                self.send(b"+OK\r\n")

    def smtp(self):
        fault = self.fault
        if fault == "close-greeting":
            return self.send(b"220 fa")
        if fault == "hang-greeting":
            return self.silent()
        if fault == "no-line-end":
            self.send(b"220 ready")
            return self.silent()
        if fault == "endless-line":
            return self.endless(b"220 " + b"x" * 65536)
        self.send(b"220 fake ready\r\n")
        while True:
            line = self.line()
            if line is None:
                return
            verb = line.split(b" ")[0].upper()
            if verb in (b"EHLO", b"HELO"):
                if fault == "close-after-ehlo":
                    return
                if fault == "garbage-after-250":
                    self.send(b"250 fake\r\n\x00\xff\xfe\x1b[2J not a reply\r\n")
                elif fault == "huge-answer":
                    self.send(b"".join(b"250-" + b"x" * 1000 + b"\r\n" for _ in range(HUGE // 1000)) + b"250 fake\r\n")
                elif fault == "endless-answer":
                    return self.endless(b"250-" + b"x" * 1000 + b"\r\n")
                else:
                    self.send(b"250 fake\r\n")
            elif verb == b"DATA":
                self.send(b"354 go ahead\r\n")
                while line != b".":
                    line = self.line()
                    if line is None:
                        return
                if fault == "close-after-data":
                    return
                if fault == "hang-after-data":
                    return self.silent()
                self.send(b"250 queued\r\n")
            elif verb == b"QUIT":
                return self.send(b"221 bye\r\n")
            else:
                self.send(b"250 ok\r\n")


def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    for side in (source, sink):
        try:
            side.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def relay(client, port):
    print("RELAYED", flush=True)
    try:
        server = socket.create_connection(("127.0.0.1", port))
    except OSError:
        client.close()
        return
    threading.Thread(target=pump, args=(server, client), daemon=True).start()
    pump(client, server)


def hostile(client, options):
    try:
        if options.cert:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(options.cert, options.key)
            client = context.wrap_socket(client, server_side=True)
        with client:  # closed without close_notify
            session = Hostile(client, options.fault)
            session.pop3() if options.protocol == "pop3" else session.smtp()
    except OSError:
        client.close()
    print("FAULT DONE", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--protocol", choices=("pop3", "smtp"), required=True)
    parser.add_argument("--fault", required=True)
    parser.add_argument("--to", type=int, required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    options = parser.parse_args()
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    exit_with_parent()
    print("READY %d" % listener.getsockname()[1], flush=True)
    first = True
    while True:
        client, _ = listener.accept()
        if first:
            target, arguments = hostile, (client, options)
        else:
            target, arguments = relay, (client, options.to)
        first = False
        threading.Thread(target=target, args=arguments, daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
