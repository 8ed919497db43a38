// A fetched mail parsed with GMime 3: the texts the fetch worker's rules
// and names use, and the attachments with their decoded content.
//
// Outside input: the parser never throws and never fails on a damaged mail
// that still has a header; a mail it cannot read at all gives nothing (the
// worker then keeps it whole as .eml). Callers bound the mail's size first.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

struct MimeAttachment {
  QString fileName;                     // decoded; empty for an unnamed part
  std::optional<qint64> sizeParameter;  // the "size" parameter of its Content-Type
  QByteArray content;                   // the decoded bytes; an attached mail's own text
  bool isMail = false;                  // an attached mail (message/rfc822)
};

struct MimeMail {
  QString from;
  QString subject;
  QString to;
  QString textBody;         // the first text/plain part that is not an attachment
  QByteArray textBodyBytes; // its decoded bytes, in its own charset
  QString textCharset;
  QDateTime received;       // the Date header; invalid when it has none
  std::vector<MimeAttachment> attachments;
};

std::optional<MimeMail> parseMimeMail(const QByteArray& bytes);
