#!/usr/bin/python3
"""Runs Debian's dovecot as a real POP3 server for the tests: a private
configuration in a folder of its own (under $TMPDIR), POP3 and POP3S on
127.0.0.1, one user whose maildir holds the --seed files in their order.
Run as root, dovecot keeps its usual service users and the mailbox belongs
to "nobody" (dovecot refuses mail access as root); run as another user,
every service runs as that user. Prints "READY <pop3 port>"
once both answer, then "POP3S <pop3s port>"; stops dovecot and removes its folder when terminated.
"""
import argparse
import os
import pwd
import grp
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time

from peer_lifetime import exit_with_parent

CONFIG = """protocols = pop3
listen = 127.0.0.1
base_dir = {folder}/run
state_dir = {folder}/state
log_path = {folder}/dovecot.log
info_log_path = {folder}/dovecot.log
{users}
ssl = yes
ssl_cert = <{cert}
ssl_key = <{key}
disable_plaintext_auth = no
auth_mechanisms = plain
# Any user name, UTF-8 included (the default takes ASCII letters and digits only).
auth_username_chars =
first_valid_uid = 1
passdb {{
  driver = passwd-file
  args = scheme=PLAIN {folder}/passwd
}}
userdb {{
  driver = passwd-file
  args = {folder}/passwd
}}
mail_location = maildir:{folder}/home/Maildir
pop3_uidl_format = %08Xu%08Xv
service pop3-login {{
  inet_listener pop3 {{
    port = {pop3}
  }}
  inet_listener pop3s {{
    port = {pop3s}
    ssl = yes
  }}
}}
service anvil {{
  chroot =
}}
service stats {{
  inet_listener http {{
    port = 0
  }}
}}
"""


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def answers(port, use_tls):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1) as probe:
            if use_tls:
                context = ssl.create_default_context()
                context.check_hostname = False
                context.verify_mode = ssl.CERT_NONE
                with context.wrap_socket(probe) as secured:
                    return secured.recv(64).startswith(b"+OK")
            return probe.recv(64).startswith(b"+OK")
    except OSError:
        return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--user", default="vandrel")
    parser.add_argument("--password", default="s3cret")
    parser.add_argument("--seed", nargs="*", default=[])
    parser.add_argument("--binary", default="/usr/sbin/dovecot")
    options = parser.parse_args()
    if not os.path.exists(options.binary):
        print("dovecot is not installed", file=sys.stderr)
        return 2

    # Dovecot listens on Unix sockets below the folder, whose paths may not
    # pass 107 bytes: a long TMPDIR gets a folder in /tmp instead.
    short = len(tempfile.gettempdir()) > 40
    folder = tempfile.mkdtemp(prefix="dovecot-", dir="/tmp" if short else None)
    os.chmod(folder, 0o711)
    if os.geteuid() == 0:
        mail_uid, mail_gid = pwd.getpwnam("nobody").pw_uid, grp.getgrnam("nogroup").gr_gid
        users = ""
    else:
        mail_uid, mail_gid = os.getuid(), os.getgid()
        me, group = pwd.getpwuid(mail_uid).pw_name, grp.getgrgid(mail_gid).gr_name
        users = ("default_internal_user = {0}\ndefault_login_user = {0}\ndefault_internal_group = {1}\n"
                 .format(me, group))
    for sub in ("run", "state"):
        os.makedirs(os.path.join(folder, sub))
    home = os.path.join(folder, "home")
    maildir = os.path.join(home, "Maildir")
    for sub in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(maildir, sub))
    for index, path in enumerate(options.seed):
        # Names in delivery order: dovecot numbers the mails by them.
        shutil.copyfile(path, os.path.join(maildir, "cur", "%d.M%dP1.vandrel:2,S" % (1700000000 + index, index)))
    for root, dirs, files in os.walk(home):
        for name in dirs + files:
            os.chown(os.path.join(root, name), mail_uid, mail_gid)
    os.chown(home, mail_uid, mail_gid)
    os.chmod(home, 0o700)
    with open(os.path.join(folder, "passwd"), "w", encoding="utf-8") as stream:
        stream.write("%s:{PLAIN}%s:%d:%d::%s::\n" % (options.user, options.password, mail_uid, mail_gid, home))
    os.chmod(os.path.join(folder, "passwd"), 0o644)

    pop3, pop3s = free_port(), free_port()
    config = os.path.join(folder, "dovecot.conf")
    with open(config, "w") as stream:
        stream.write(CONFIG.format(folder=folder, users=users, cert=options.cert, key=options.key, pop3=pop3, pop3s=pop3s))
    server = subprocess.Popen([options.binary, "-F", "-c", config])

    def stop(*_):
        server.terminate()
        try:
            server.wait(5)
        except subprocess.TimeoutExpired:
            server.kill()
        shutil.rmtree(folder, ignore_errors=True)

    signal.signal(signal.SIGTERM, lambda *_: (stop(), sys.exit(0)))
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        if server.poll() is not None:
            log = os.path.join(folder, "dovecot.log")
            print("dovecot ended with %d: %s" % (server.returncode, open(log).read() if os.path.exists(log) else ""),
                  file=sys.stderr)
            stop()
            return 1
        if answers(pop3, False) and answers(pop3s, True):
            break
        time.sleep(0.05)
    else:
        stop()
        return 1
    exit_with_parent(stop)
    print("READY %d" % pop3, flush=True)
    print("POP3S %d" % pop3s, flush=True)
    server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
