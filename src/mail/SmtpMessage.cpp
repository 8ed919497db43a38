#include "mail/SmtpMessage.h"

#include "mail/MimeCodecs.h"
#include "platform/TextCodec.h"

#include <cstdio>
#include <cstdlib>

QByteArray dateLine(const QDateTime& moment) {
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

QByteArray subjectLine(const QString& subject, const QString& charset) {
  const QByteArray bytes = platform::toAnsi(subject);
  const QByteArray charsetName = charset.toLatin1();
  QByteArray line = "Subject: ";
  qsizetype at = 0;
  qsizetype piece = 62 - charsetName.size();
  while (bytes.size() - at > 78) {
    const qsizetype take = std::min(piece, bytes.size() - at);
    line += mime::qEncodedWord(QByteArrayView(bytes).sliced(at, take), charsetName);
    at += take;
    if (at < bytes.size()) line += "\r\n ";
    piece = std::max<qsizetype>(1, piece - 1);
  }
  line += mime::qEncodedWord(QByteArrayView(bytes).sliced(at), charsetName);
  return line + "\r\n";
}

QByteArray CKWDSMTPMessage::getDateLine() const { return dateLine(QDateTime::currentDateTime()); }

QByteArray CKWDSMTPMessage::getHeaderText() const {
  QByteArray text = "From: " + from.format() + "\r\n";
  text += "To: ";
  for (std::size_t i = 0; i < to.size(); ++i) {
    text += to[i].format();
    if (i + 1 < to.size()) text += ",\r\n ";
  }
  text += "\r\n";
  text += subjectLine(subject, root.charset());
  text += "X-Mailer: " + platform::toAnsi(mailer) + "\r\n";
  if (mimeMode_) {
    text += "MIME-Version: 1.0\r\nContent-Type: " + platform::toAnsi(root.contentType()) + "; boundary=\"" +
            root.getBoundary().toLatin1() + "\"\r\n";
  } else {
    text += "Content-Type: " + platform::toAnsi(root.contentType()) + ";\r\n\tcharset=" + platform::toAnsi(root.charset()) +
            "\r\n";
  }
  return text + getDateLine();
}

void CKWDSMTPMessage::makeMultipartRoot() {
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
