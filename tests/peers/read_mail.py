#!/usr/bin/python3
"""Reads a stored mail with Python's own MIME parser (the modern policy) and
prints what a mail program would show, as JSON: the decoded subject, the
sender and recipients, the presence of MIME-Version, Date and Message-ID,
and every leaf part with its content type, charset, transfer encoding,
file name and decoded text (or the size and SHA-256 of its bytes). Exits
with 1 when the parser reports defects.

  read_mail.py MAIL.eml
"""
import email
import email.policy
import hashlib
import json
import sys


def main():
    with open(sys.argv[1], "rb") as source:
        message = email.message_from_binary_file(source, policy=email.policy.default)
    parts = []
    defects = [str(d) for d in message.defects]
    for part in message.walk():
        defects += [str(d) for d in part.defects]
        if part.is_multipart():
            continue
        entry = {
            "type": part.get_content_type(),
            "charset": part.get_content_charset(),
            "encoding": part.get("Content-Transfer-Encoding"),
            "filename": part.get_filename(),
        }
        if part.get_filename() is None and part.get_content_maintype() == "text":
            entry["text"] = part.get_content()
        else:
            data = part.get_payload(decode=True) or b""
            entry["size"] = len(data)
            entry["sha256"] = hashlib.sha256(data).hexdigest()
        parts.append(entry)
    result = {
        "subject": str(message["Subject"]),
        "from": str(message["From"]),
        "to": str(message["To"]),
        "mimeVersion": message["MIME-Version"],
        "date": message["Date"] is not None and message["Date"].datetime is not None,
        "messageId": message["Message-ID"],
        "parts": parts,
        "defects": defects,
    }
    json.dump(result, sys.stdout, ensure_ascii=False)
    return 1 if defects else 0


if __name__ == "__main__":
    sys.exit(main())
