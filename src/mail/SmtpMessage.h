// One outgoing mail: recipients, sender, subject and the root part. A
// message starts as a one-part text/plain mail; adding an attachment (or an
// HTML body) turns it into multipart/mixed, whose children are the text
// part (when there is text) and the attachments, in order.
#pragma once

#include "mail/SmtpAddress.h"
#include "mail/SmtpBodyPart.h"

#include <QDateTime>

class CKWDSMTPMessage {
 public:
  static constexpr const char* mailerName = "CKWDSMTPConnection v2.83";
  static constexpr const char* mimePreamble = "This is a multi-part message in MIME format";

  CKWDSMTPMessage() = default;
  virtual ~CKWDSMTPMessage() = default;

  // All header lines (each ending in CR LF), as sent before the blank line;
  // the text is UTF-8 in quoted-printable.
  virtual QByteArray getHeaderText() const;
  // "Date: Mon, 5 Jan 2026 09:07:03 +0100" CR LF, for the time the message is sent.
  virtual QByteArray getDateLine() const;

  void addTextBody(const QString& text);
  // Requires MIME mode (the caller sets it first).
  void addHtmlBody(const QString& html);
  // Switches MIME mode on and appends a copy of the part.
  void addBodyPart(const CKWDSMTPBodyPart& part);
  void setMimeMode(bool on);
  bool mimeMode() const { return mimeMode_; }
  const QString& getRootText() const { return root.getText(); }

  std::vector<CKWDSMTPAddress> to;
  CKWDSMTPAddress from;
  QString subject;
  QString mailer = QString::fromLatin1(mailerName);
  CKWDSMTPBodyPart root;

 private:
  void makeMultipartRoot();
  void appendTextChild(const QString& text, const QString& contentType);

  bool mimeMode_ = false;
};

// The "Date:" line for a moment with its offset from UTC.
QByteArray dateLine(const QDateTime& moment);
// "Subject: " with the subject as Q-encoded words of UTF-8.
QByteArray subjectLine(const QString& subject);
// "Message-ID: <random@domain>", the domain the sender's (or "localhost").
QByteArray messageIdLine(const QString& sender);
