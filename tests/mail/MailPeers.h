// Local mail servers and the mail every transport test sends.
#pragma once

#include "mail/SmtpMessage.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <memory>

namespace mailtest {

inline const QString user = QStringLiteral("vandrel");
inline const QString password = QStringLiteral("s3cret");

// A test folder with a certificate for 127.0.0.1 ("cert.pem", "key.pem").
class MailFolder {
 public:
  MailFolder() {
    QString why;
    certificateMade_ = testsupport::makeLocalCertificate(folder_.path(), &why);
    certificateError_ = why.toStdString();
  }
  bool certificateMade() const { return certificateMade_; }
  const std::string& certificateError() const { return certificateError_; }
  QString file(const QString& name) const { return folder_.file(name); }
  QString cert() const { return file(QStringLiteral("cert.pem")); }
  QString key() const { return file(QStringLiteral("key.pem")); }

 private:
  testsupport::ProgramFolder folder_;
  bool certificateMade_ = false;
  std::string certificateError_;
};

// A message with a text and one attachment, the same every time but for the date and the boundary.
inline CKWDSMTPMessage sampleMessage(const QString& attachmentPath) {
  QByteArray content;
  for (int i = 0; i < 5; ++i) content += "%PDF-1.4 a proof that is not a real PDF, line " + QByteArray::number(i) + "\n";
  testsupport::writeFile(attachmentPath, content);
  CKWDSMTPMessage message;
  parseRecipients(QStringLiteral("\"Berg, Anna\" <anna@example.com>; bo@example.com"), message.to);
  message.from = CKWDSMTPAddress(QStringLiteral("vandrel@example.com"));
  message.subject = QStringLiteral("Proof ready: Gr\u00f6\u00dfe 1");
  message.addTextBody(QStringLiteral("Hello Anna,\nthe proof is attached.\n.\nBye"));
  CKWDSMTPBodyPart attachment;
  attachment.setFilename(attachmentPath);
  attachment.setTitle(QStringLiteral("proof.pdf"));
  message.addBodyPart(attachment);
  return message;
}

// The mail as a server stored it, with its date, id and boundary made constant.
inline QByteArray normalised(QByteArray mail) {
  mail.replace(QRegularExpression(QStringLiteral("Message-ID: [^\r]*")).match(QString::fromLatin1(mail)).captured(0).toLatin1(),
               "Message-ID: ID");
  mail.replace(QRegularExpression(QStringLiteral("Date: [^\r]*")).match(QString::fromLatin1(mail)).captured(0).toLatin1(),
               "Date: DATE");
  static const QRegularExpression uuid(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
  const QString boundary = uuid.match(QString::fromLatin1(mail)).captured(0);
  if (!boundary.isEmpty()) mail.replace(boundary.toLatin1(), "BOUNDARY");
  return mail;
}

}  // namespace mailtest
