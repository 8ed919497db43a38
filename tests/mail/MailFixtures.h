// Mails as a server holds them, made up in the tests.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace mailtest {

using Attachment = QPair<QByteArray, QByteArray>;  // (file name as written in the header, content)

// A multipart mail with a text part and the attachments in Base64.
inline QByteArray mailWith(const QByteArray& subject, const QByteArray& text, const QList<Attachment>& attachments) {
  QByteArray mail = "From: \"Anna Berg\" <anna@example.com>\r\nTo: orders@example.com\r\nSubject: " + subject +
                    "\r\nDate: Mon, 14 Dec 2026 09:30:00 +0000\r\nMIME-Version: 1.0\r\n"
                    "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n"
                    "--XYZ\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: "
                    "quoted-printable\r\n\r\n" +
                    text + "\r\n";
  for (const Attachment& attachment : attachments) {
    mail += "--XYZ\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"" + attachment.first +
            "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + attachment.second.toBase64() + "\r\n";
  }
  return mail + "--XYZ--\r\n";
}

}  // namespace mailtest
