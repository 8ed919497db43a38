#!/usr/bin/python3
"""A scripted FTP proxy for the tests: accepts control connections on
127.0.0.1, records every command line it receives into --record (one line
each) and answers as a proxy that lets every login through. Prints
"READY <port>" once it listens; runs until killed.
"""
import argparse
import socketserver

from peer_lifetime import exit_with_parent

ANSWERS = {
    "USER": "331 Password required.",
    "PASS": "230 Logged in.",
    "ACCT": "230 Account accepted.",
    "SITE": "220 Connected to target.",
    "OPEN": "220 Connected to target.",
    "SYST": "215 UNIX Type: L8",
    "TYPE": "200 Type set.",
    "PWD": '257 "/" is the current directory.',
    "QUIT": "221 Goodbye.",
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    options = parser.parse_args()

    class Session(socketserver.StreamRequestHandler):
        timeout = 10

        def answer(self, text):
            self.wfile.write((text + "\r\n").encode())
            self.wfile.flush()

        def handle(self):
            self.answer("220 Fake proxy ready.")
            for raw in self.rfile:
                line = raw.decode("utf-8", "replace").rstrip("\r\n")
                with open(options.record, "a", encoding="utf-8") as record:
                    record.write(line + "\n")
                verb = line.split(" ", 1)[0].upper()
                if verb == "FEAT":
                    self.answer("211-Features:\r\n SIZE\r\n211 End")
                    continue
                self.answer(ANSWERS.get(verb, "502 Not implemented."))
                if verb == "QUIT":
                    return

    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Session)
    server.daemon_threads = True
    exit_with_parent()
    print("READY %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
