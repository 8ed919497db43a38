#!/usr/bin/python3
"""Runs Debian's vsftpd as a second real FTP server for the tests: a
generated configuration in --folder, listening on 127.0.0.1 only, anonymous
logins with uploads into --root. vsftpd runs as the launching user (no
privilege separation, no chroot), so it needs no set-up outside the folder.
Prints "READY <port>" once the server answers; stops vsftpd when terminated.
--max-rate limits every transfer to that many bytes a second (vsftpd's own
throttle), so that a test can stop the program in the middle of transfers;
--deny names files the server lists but refuses to hand out (vsftpd's
deny_file, e.g. "*locked*"): a refusal that even root's tests meet.
"""
import argparse
import os
import signal
import socket
import subprocess
import sys
import time

from peer_lifetime import exit_with_parent

CONFIG = """listen=YES
listen_address=127.0.0.1
listen_port={port}
background=NO
run_as_launching_user=YES
anonymous_enable=YES
anon_root={root}
no_anon_password=YES
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_umask=077
anon_world_readable_only=NO
local_enable=NO
secure_chroot_dir={empty}
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
pasv_address=127.0.0.1
pasv_min_port=0
xferlog_enable=NO
vsftpd_log_file={folder}/vsftpd.log
anon_max_rate={max_rate}
"""


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--binary", default="/usr/sbin/vsftpd")
    parser.add_argument("--max-rate", type=int, default=0, help="bytes a second per transfer, 0: no limit")
    parser.add_argument("--deny", default="", help="a vsftpd file pattern the server refuses")
    options = parser.parse_args()
    if not os.path.exists(options.binary):
        print("vsftpd is not installed", file=sys.stderr)
        return 2
    empty = os.path.join(options.folder, "empty")
    os.makedirs(empty, exist_ok=True)
    port = free_port()
    config = os.path.join(options.folder, "vsftpd.conf")
    with open(config, "w") as stream:
        stream.write(CONFIG.format(port=port, root=options.root, empty=empty, folder=options.folder,
                                   max_rate=options.max_rate))
        if options.deny:
            stream.write("deny_file={%s}\n" % options.deny)
    server = subprocess.Popen([options.binary, config])
    signal.signal(signal.SIGTERM, lambda *_: (server.terminate(), sys.exit(0)))
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if server.poll() is not None:
            print("vsftpd ended with %d" % server.returncode, file=sys.stderr)
            return 1
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1) as probe:
                if probe.recv(64).startswith(b"220"):
                    break
        except OSError:
            time.sleep(0.05)
    else:
        server.terminate()
        return 1
    exit_with_parent(server.terminate)
    print("READY %d" % port, flush=True)
    try:
        server.wait()
    finally:
        server.terminate()
    return 0


if __name__ == "__main__":
    sys.exit(main())
