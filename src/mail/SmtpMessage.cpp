/*
 * Builds the header lines of a mail and keeps its root part in one of two shapes: a single text,
 * or multipart/mixed with children. The switch goes one way: setMimeMode(true) moves an existing
 * text into the first child, and setMimeMode(false) does nothing. addHtmlBody and addBodyPart
 * switch by themselves, while addTextBody replaces the root text before the switch and appends a
 * child after it. The headers depend on the shape, so they are built once the parts are in.
 */
#include "mail/SmtpMessage.h"

#include "mail/MimeCodecs.h"

#include <QUuid>

#include <algorithm>

#include <cstdio>
#include <cstdlib>

QByteArray dateLine(const QDateTime& moment) {
  // Fixed English names, as the mail format does not follow the locale. QDate counts from Monday =
  // 1 and January = 1, hence the - 1 at each lookup: a Tuesday is 2 and takes days[1].
  static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QDate date = moment.date();
  const QTime time = moment.time();
  const int offsetMinutes = moment.offsetFromUtc() / 60;
  char zone[16];
  std::snprintf(zone, sizeof zone, "%+.2d%.2d", offsetMinutes / 60, std::abs(offsetMinutes % 60));
  char line[96];
  std::snprintf(line, sizeof line, "Date: %s, %d %s %04d %02d:%02d:%02d %s\r\n", days[date.dayOfWeek() - 1], date.day(),
                months[date.month() - 1], date.year(), time.hour(), time.minute(), time.second(), zone);
  return QByteArray(line);
}

QByteArray subjectLine(const QString& subject) { return "Subject: " + mime::utf8EncodedWords(subject, 9) + "\r\n"; }

QByteArray messageIdLine(const QString& sender) {
  const qsizetype at = sender.lastIndexOf(QLatin1Char('@'));
  QString domain = at >= 0 ? sender.mid(at + 1) : QString();
  const bool plainDomain = !domain.isEmpty() && std::all_of(domain.begin(), domain.end(), [](QChar c) {
    return (c.isLetterOrNumber() && c.unicode() < 0x80) || c == QLatin1Char('.') || c == QLatin1Char('-');
  });
  if (!plainDomain) domain = QStringLiteral("localhost");
  // Id128 gives the UUID as 32 hex digits without braces or dashes.
  return "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::Id128) + '@' + domain.toLatin1() + ">\r\n";
}

QByteArray CKWDSMTPMessage::getDateLine() const { return dateLine(QDateTime::currentDateTime()); }

QByteArray CKWDSMTPMessage::getHeaderText() const {
  QByteArray text = "From: " + from.format() + "\r\n";
  text += "To: ";
  for (std::size_t i = 0; i < to.size(); ++i) {
    text += to[i].format();
    // The blank after CR LF marks the next line as a continuation of "To:"; without it the address
    // would be read as a new header.
    if (i + 1 < to.size()) text += ",\r\n ";
  }
  text += "\r\n";
  text += subjectLine(subject);
  text += "X-Mailer: " + mailer.toUtf8() + "\r\n";
  text += "MIME-Version: 1.0\r\n";
  if (mimeMode_) {
    text += "Content-Type: " + root.contentType().toUtf8() + "; boundary=\"" + root.getBoundary().toLatin1() + "\"\r\n";
  } else {
    text += "Content-Type: " + root.contentType().toUtf8() + ";\r\n\tcharset=" + root.charset().toUtf8() +
            "\r\nContent-Transfer-Encoding: quoted-printable\r\n";
  }
  return text + getDateLine() + messageIdLine(from.emailAddress);
}

void CKWDSMTPMessage::makeMultipartRoot() {
  // The order matters: setText resets the type to text/plain, so the type is set after it.
  // appendTextChild does the same.
  root.setText(QString::fromLatin1(mimePreamble));
  root.setContentType(QStringLiteral("multipart/mixed"));
}

void CKWDSMTPMessage::appendTextChild(const QString& text, const QString& contentType) {
  makeMultipartRoot();
  CKWDSMTPBodyPart part;
  part.setCharset(root.charset());
  part.setText(text);
  part.setContentType(contentType);
  root.addChild(part);
}

void CKWDSMTPMessage::setMimeMode(bool on) {
  if (!on || mimeMode_) return;
  mimeMode_ = true;
  root.removeChildren();
  // A copy, taken before makeMultipartRoot overwrites the root text with the preamble.
  const QString saved = root.getText();
  makeMultipartRoot();
  if (!saved.isEmpty()) addTextBody(saved);
}

void CKWDSMTPMessage::addTextBody(const QString& text) {
  if (!mimeMode_) {
    root.setText(text);
    return;
  }
  appendTextChild(text, QStringLiteral("text/plain"));
}

void CKWDSMTPMessage::addHtmlBody(const QString& html) {
  setMimeMode(true);
  appendTextChild(html, QStringLiteral("text/html"));
}

void CKWDSMTPMessage::addBodyPart(const CKWDSMTPBodyPart& part) {
  setMimeMode(true);
  root.addChild(part);
}
