#!/usr/bin/python3
"""A real SMTP server for the tests: aiosmtpd on 127.0.0.1, in plain text or
with TLS from the first byte, offering the AUTH mechanisms asked for
(CRAM-MD5 through a handler of ours, LOGIN and PLAIN built in). Every mail
it accepts is written to --out as <n>.eml (the data as received, after the
dot-unstuffing) and <n>.json (sender, recipients, the mechanism and login
used). Prints "READY <port>" once it listens.

  --mechanisms M,M  the AUTH mechanisms offered (default: all three)
  --require-auth    refuse MAIL FROM before a successful AUTH (530)
  --host ::1        listen on the IPv6 loopback instead
"""
import argparse
import base64
import hmac
import json
import os
import socket
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword, SMTP

from peer_lifetime import exit_with_parent


def free_port(host):
    with socket.socket(socket.AF_INET6 if ":" in host else socket.AF_INET) as probe:
        probe.bind((host, 0))
        return probe.getsockname()[1]


class Capture:
    def __init__(self, options):
        self.options = options
        self.count = 0
        self.lock = threading.Lock()

    async def auth_CRAM__MD5(self, server, args):
        challenge = b"<%d.vandrel@127.0.0.1>" % os.getpid()
        answer = await server.challenge_auth(challenge)
        if answer is None or not isinstance(answer, bytes) or b" " not in answer:
            return AuthResult(success=False, handled=False)
        user, digest = answer.rsplit(b" ", 1)
        expected = hmac.new(self.options.password.encode(), challenge, "md5").hexdigest().encode()
        ok = user == self.options.user.encode() and hmac.compare_digest(digest, expected)
        server.session.vandrel_mechanism = "CRAM-MD5"
        # Not handled: aiosmtpd answers a refusal with 535 (handled would mean no answer at all).
        return AuthResult(success=ok, handled=False, auth_data=LoginPassword(user, b""))

    async def handle_MAIL(self, server, session, envelope, address, options):
        if self.options.require_auth and not session.authenticated:
            return "530 5.7.0 Authentication required"
        envelope.mail_from = address
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            name = os.path.join(self.options.out, "%d" % self.count)
        login = session.login_data.decode() if isinstance(session.login_data, bytes) else None
        with open(name + ".json", "w") as stream:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos, "login": login,
                       "mechanism": getattr(session, "vandrel_mechanism", None)}, stream)
        with open(name + ".eml.part", "wb") as stream:
            stream.write(envelope.original_content)
        os.rename(name + ".eml.part", name + ".eml")
        return "250 Message accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--user", default="vandrel")
    parser.add_argument("--password", default="s3cret")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--mechanisms", default="CRAM-MD5,LOGIN,PLAIN")
    parser.add_argument("--require-auth", action="store_true")
    parser.add_argument("--host", default="127.0.0.1", help="the loopback address to listen on (::1 for IPv6)")
    options = parser.parse_args()

    def authenticator(server, session, envelope, mechanism, auth_data):
        session.vandrel_mechanism = mechanism
        ok = auth_data.login == options.user.encode() and auth_data.password == options.password.encode()
        return AuthResult(success=ok, auth_data=auth_data)

    offered = set(options.mechanisms.split(",")) if options.mechanisms else set()
    excluded = [m for m in ("CRAM-MD5", "LOGIN", "PLAIN") if m not in offered]
    context = None
    if options.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(options.cert, options.key)
    port = free_port(options.host)
    handler = Capture(options)
    controller = Controller(handler, hostname=options.host, port=port, ssl_context=context,
                            authenticator=authenticator, auth_require_tls=False,
                            auth_exclude_mechanism=excluded, server_hostname=options.host)
    controller.start()
    exit_with_parent(controller.stop)
    print("READY %d" % port, flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    sys.exit(main())
