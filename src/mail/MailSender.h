// Sending with a mail settings record: one file's mail (with the like files
// collected into it) and the installation's alert mails. Every sender of the
// program goes through one MailSender, which holds the SMTP connection from
// its connect to its disconnect: sends are serialised by its lock.
#pragma once

#include "mail/MailEnvironment.h"
#include "mail/SmtpConnection.h"

#include <QStringList>

#include <mutex>

class File;
class ActiveFiles;
struct emailSendStruct;

class MailSender {
 public:
  explicit MailSender(const MailEnvironment& environment);

  // Sends one mail built from the record, the expanded `text` and the file;
  // `to`, when not empty, replaces the record's recipients. With attach and
  // collect, the like files waiting at the same action go with it and are
  // released mailed (`list`: the files in work that hold them). Throws
  // CWException when the mail did not go out.
  void sendMail(ActiveFiles& list, const emailSendStruct& record, const QString& text, File& file, const QString& to);
  // Sends `message` as plain text; false (and the mail log) when it failed.
  bool sendAlertMail(const emailSendStruct& record, const QStringList& recipients, const QString& message);
  // Breaks a running send off, and every later one until clearAbort (the
  // worker's stop); any thread.
  void abort() { connection_.abort(); }
  // Sends may go again: the worker's thread as its new run begins.
  void clearAbort() { connection_.clearAbort(); }

 private:
  void connect(const emailSendStruct& record, int method);
  void disconnect();
  void send(ActiveFiles& list, const emailSendStruct& record, const QString& text, File& file, const QString& to);

  const bool logMail_;
  std::mutex mutex_;  // one send at a time; guards connection_
  CKWDSMTPConnection connection_;
};

// The text with every "$md5(argument)" replaced by the argument's md5 (an
// empty argument leaves the bracket, an unclosed marker is dropped).
QString expandMd5(QString text);
