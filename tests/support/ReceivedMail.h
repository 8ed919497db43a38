// A mail as a test's SMTP peer stored it, read the way a mail program shows
// it: Python's own MIME parser (tests/peers/read_mail.py) decodes the encoded
// words of the headers and the transfer encodings (quoted-printable,
// base64) of the parts. Tests compare what the receiver reads, so a long
// path that the sender's encoder breaks across lines reads whole.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace testsupport {

// read_mail.py's answer for the mail file: "subject", "from", "to",
// "mimeVersion", "date", "messageId", "parts" (type, charset, encoding,
// filename, and "text" for a text part or "size" and "sha256"), "defects".
// Empty when the file could not be read as a mail.
QJsonObject readMail(const QString& path);
// The decoded subject, sender and recipients, one a line, then the text of
// every text part.
QString readableMailText(const QString& path);
// The mails (*.eml) the peer stored in `folder`, in name order.
QStringList mailsIn(const QString& folder);

}  // namespace testsupport
