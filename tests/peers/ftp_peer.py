#!/usr/bin/python3
"""A real FTP server for the tests: pyftpdlib on 127.0.0.1 with XMD5 and XCRC
added, optional explicit TLS, and fault switches. Prints "READY <port>" once
it listens; runs until killed.

  --drop-after N   close the data connection after N bytes (426), both ways
  --drop-count K   only the first K transfers that reach N bytes are cut
  --refuse-rest    no REST command (and none in FEAT)
  --refuse-mdtm    no MDTM and MFMT commands (file times; none in FEAT)
  --disk-full N    answer 452 after N uploaded bytes
  --slow BPS       throttle data connections to BPS bytes per second
  --announce-size N  answer every SIZE with N (a server that lies); -1: no SIZE
"""
import argparse
import errno
import hashlib
import logging
import os
import sys
import zlib

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

from peer_lifetime import exit_with_parent


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", default="vandrel")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--drop-after", type=int, default=0)
    parser.add_argument("--drop-count", type=int, default=0)
    parser.add_argument("--refuse-rest", action="store_true")
    parser.add_argument("--refuse-mdtm", action="store_true")
    parser.add_argument("--disk-full", type=int, default=0)
    parser.add_argument("--slow", type=int, default=0)
    parser.add_argument("--announce-size", type=int)
    return parser.parse_args()


def faulty_dtp(base, options):
    cuts = {"left": options.drop_count}

    def cutting():
        return options.drop_after and (not options.drop_count or cuts["left"] > 0)

    class FaultyDTP(base):
        def _stop(self, reply):
            if reply.startswith("426") and options.drop_count and not getattr(self, "_cut", False):
                self._cut = True
                cuts["left"] -= 1
            self._resp = (reply, logging.warning)
            self.close()

        def send(self, data):
            if cutting() and self.tot_bytes_sent >= options.drop_after:
                self._stop("426 Connection closed; transfer aborted.")
                return 0
            if cutting():
                data = data[: options.drop_after - self.tot_bytes_sent]
            return super().send(data)

        def handle_read(self):
            super().handle_read()
            if cutting() and self.tot_bytes_received >= options.drop_after and not self.transfer_finished:
                self._stop("426 Connection closed; transfer aborted.")
            elif options.disk_full and self.tot_bytes_received >= options.disk_full and not self.transfer_finished:
                self._stop("452 Insufficient storage space; transfer aborted.")

        handle_read_event = handle_read

    if options.slow:
        FaultyDTP.read_limit = options.slow
        FaultyDTP.write_limit = options.slow
    return FaultyDTP


def checksum_handler(base, options):
    class PeerHandler(base):
        proto_cmds = dict(base.proto_cmds)
        proto_cmds["XMD5"] = dict(perm="r", auth=True, arg=True, help="Syntax: XMD5 <SP> file-name")
        proto_cmds["XCRC"] = dict(perm="r", auth=True, arg=True, help="Syntax: XCRC <SP> file-name")
        if options.refuse_rest:
            del proto_cmds["REST"]
        if options.refuse_mdtm:
            for name in ("MDTM", "MFMT"):
                proto_cmds.pop(name, None)
        if options.announce_size is not None and options.announce_size < 0:
            del proto_cmds["SIZE"]

        def __init__(self, *args, **kwargs):
            super().__init__(*args, **kwargs)
            self._extra_feats = list(self._extra_feats) + ["XCRC", "XMD5"]

        def ftp_SIZE(self, path):
            if options.announce_size is None:
                return super().ftp_SIZE(path)
            self.respond("213 %d" % options.announce_size)

        def _digest(self, path, update, initial, finish):
            try:
                state = initial
                with open(path, "rb") as stream:
                    for chunk in iter(lambda: stream.read(1 << 20), b""):
                        state = update(state, chunk)
            except OSError as err:
                self.respond("550 %s." % os.strerror(err.errno or errno.EIO))
                return
            self.respond("250 %s" % finish(state))

        def ftp_XMD5(self, path):
            def update(state, chunk):
                state.update(chunk)
                return state
            self._digest(path, update, hashlib.md5(), lambda state: state.hexdigest().upper())

        def ftp_XCRC(self, path):
            self._digest(path, lambda state, chunk: zlib.crc32(chunk, state), 0,
                         lambda state: "%08X" % (state & 0xFFFFFFFF))

    return PeerHandler


def main():
    options = parse_arguments()
    authorizer = DummyAuthorizer()
    authorizer.add_user(options.user, options.password, options.root, perm="elradfmwMT")
    if options.cert:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
        handler = checksum_handler(TLS_FTPHandler, options)
        handler.certfile = options.cert
        handler.keyfile = options.key
        dtp_base = TLS_DTPHandler
    else:
        handler = checksum_handler(FTPHandler, options)
        dtp_base = ThrottledDTPHandler if options.slow else DTPHandler
    handler.dtp_handler = faulty_dtp(dtp_base, options)
    handler.authorizer = authorizer
    handler.use_sendfile = False
    handler.permit_foreign_addresses = False
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    server = FTPServer(("127.0.0.1", 0), handler)
    exit_with_parent()
    print("READY %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    main()
