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
--cert and --key turn on explicit TLS, required for logins and data, with
vsftpd's defaults otherwise (require_ssl_reuse=YES: a data connection must
resume the control connection's session); --tls-max 1.2 caps the version
through an OpenSSL configuration of the server's own.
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

TLS_CONFIG = """ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
rsa_cert_file={cert}
rsa_private_key_file={key}
"""

# OpenSSL's own configuration, read by vsftpd at start: the highest version it offers.
OPENSSL_CONFIG = """openssl_conf = default_conf
[default_conf]
ssl_conf = ssl_section
[ssl_section]
system_default = system_default_section
[system_default_section]
MaxProtocol = TLSv{version}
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
    parser.add_argument("--cert", help="PEM certificate: explicit TLS required")
    parser.add_argument("--key", help="PEM key of --cert")
    parser.add_argument("--tls-max", default="", help="highest TLS version offered, e.g. 1.2")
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
        if options.cert:
            stream.write(TLS_CONFIG.format(cert=options.cert, key=options.key))
    environment = dict(os.environ)
    if options.tls_max:
        openssl_config = os.path.join(options.folder, "openssl.cnf")
        with open(openssl_config, "w") as stream:
            stream.write(OPENSSL_CONFIG.format(version=options.tls_max))
        environment["OPENSSL_CONF"] = openssl_config
    server = subprocess.Popen([options.binary, config], env=environment)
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
