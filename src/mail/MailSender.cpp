/*
 * Builds mails from a settings record and sends them over one shared SMTP connection. Both public
 * sends take the mutex, connect, fill a message, hand it to the connection and disconnect, after
 * success as well as after the mail errors they catch. They differ in how they fail: a file's mail
 * logs and throws CWException, an alert mail logs and returns false. A file's mail also changes
 * the files in work, but only once sendMessage() has returned, and the active-files lock is not
 * held during the transfer.
 */
#include "mail/MailSender.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/cipher/Md5Crc.h"
#include "mail/MailException.h"
#include "mail/SmtpMessage.h"
#include "mail/SmtpReplies.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileQueues.h"
#include "model/settings/MailSettings.h"

#include <algorithm>

namespace {

// Points the connection's transfer counter at a file's for one send.
class CountedTransfer {
 public:
  CountedTransfer(CKWDSMTPConnection& connection, TransferCounter& counter) : connection_(connection) {
    connection_.setTransferCounter(&counter);
  }
  // Taking the pointer back here means that a throwing sendMessage() cannot leave the connection
  // pointing at the counter of a file that may be gone later.
  ~CountedTransfer() { connection_.setTransferCounter(nullptr); }
  CountedTransfer(const CountedTransfer&) = delete;
  CountedTransfer& operator=(const CountedTransfer&) = delete;

 private:
  CKWDSMTPConnection& connection_;
};

// The like files waiting at the same action that are not mailed yet, in the
// order of the active-files list. Under the active-files lock.
std::vector<File*> likeFiles(const ActiveFiles& list, const emailSendStruct& record, const File& file) {
  std::vector<File*> found;
  const auto& records = list.records();
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    File* other = it->get();
    if (file.isSameUpload(*other, record.collectMode, true) && !other->extras().emailSent &&
        other->actionIndex() == file.actionIndex()) {
      found.push_back(other);
    }
  }
  std::reverse(found.begin(), found.end());
  return found;
}

bool isActive(const ActiveFiles& list, const File* file) {
  const auto& records = list.records();
  return std::any_of(records.begin(), records.end(), [file](const auto& record) { return record.get() == file; });
}

}  // namespace

QString expandMd5(QString text) {
  const QString marker = QStringLiteral("$md5(");
  // Each round removes one marker, so the loop ends. In "x$md5(abc)y" the marker goes from index
  // 1, leaving "xabc)y"; the bracket is then at 4, and the four characters "abc)" give way to the
  // digest of "abc".
  for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker)) {
    text.remove(at, marker.size());
    const qsizetype close = text.indexOf(QLatin1Char(')'), at);
    if (close > at) text.replace(at, close - at + 1, md5OfString(text.mid(at, close - at)));
  }
  return text;
}

MailSender::MailSender(const MailEnvironment& environment)
    : logMail_(environment.logMail), connection_(environment.runState->processingRunning) {
  connection_.setSecurity(environment.security);
  connection_.setReplyTimeout(environment.replyTimeoutMs);
}

void MailSender::connect(const emailSendStruct& record, int method) {
  // Without an account the server is not asked to authenticate.
  connection_.connect(record.server, record.userName.isEmpty() ? smtp::AuthNone : method, record.userName,
                      record.password, record.port, record.SSL);
}

void MailSender::disconnect() {
  // Failures are only logged: this also runs inside the catch blocks of sendMail(), where a second
  // exception would replace the one being reported.
  try {
    connection_.disconnect();
  } catch (const MailException& e) {
    debugLog("emailSendStruct::Disconnect() Error disconnecting from mail server %s, response %s", e.errorText(),
             connection_.getLastReply());
  }
}

void MailSender::sendMail(ActiveFiles& list, const emailSendStruct& record, const QString& text, File& file, const QString& to) {
  std::lock_guard lock(mutex_);
  debugLog("emailSendStruct::sendMail %s%s to %s", file.folder, file.name, to);
  try {
    send(list, record, text, file, to);
  } catch (const CWException& e) {
    maillog("Could not send mail %s, response %s", e.message(), connection_.getLastReply());
    disconnect();
    throw;
  } catch (const MailException& e) {
    maillog("Could not send mail2 %s, response %s", e.errorText(), connection_.getLastReply());
    disconnect();
    // Callers meet one exception type: a MailException leaves here as a CWException with the same
    // text.
    throwW("%s", e.errorText());
  }
  disconnect();
}

void MailSender::send(ActiveFiles& list, const emailSendStruct& record, const QString& text, File& file, const QString& to) {
  connect(record, smtp::AuthAuto);
  const QString recipients = to.isEmpty() ? record.to : to;
  // Tests the recipient string as a whole, not each address in it. The connection is already open
  // at this point; sendMail() closes it when it catches the throw.
  if (!recipients.contains(QLatin1Char('@')) || !recipients.contains(QLatin1Char('.'))) {
    throwW("Illegal email address %s", recipients);
  }
  CKWDSMTPMessage message;
  parseRecipients(recipients, message.to);
  message.from = CKWDSMTPAddress(record.from);
  message.subject = file.expandVariables(record.subject, false, false);
  // A text with both an opening and a closing angle bracket goes out as HTML; one with a single
  // bracket, such as "a < b", stays plain text.
  if (text.contains(QLatin1Char('<')) && text.contains(QLatin1Char('>'))) {
    message.setMimeMode(true);
    message.addHtmlBody(text);
  } else {
    message.addTextBody(text);
  }
  std::vector<File*> collected;
  if (record.attach) {
    {
      ActiveFilesLock filesLock = list.lock();
      // The lock covers the search alone, so a long transfer does not hold up other users of the
      // list. The price is that the list must be checked again after the send.
      if (record.collect) collected = likeFiles(list, record, file);
    }
    const auto attach = [&message](const File& attached) {
      CKWDSMTPBodyPart part;
      part.setFilename(attached.tempName);
      part.setTitle(attached.name);
      message.addBodyPart(part);
    };
    attach(file);
    for (const File* other : collected) attach(*other);
  }
  {
    const CountedTransfer counted(connection_, file.bytesDone);
    connection_.sendMessage(message);
  }
  {
    ActiveFilesLock filesLock = list.lock();
    // Reached only when sendMessage() did not throw: a failed send flags and releases no file, so
    // the collected ones can still go with a later mail.
    file.editExtras().emailSent = true;
    for (File* other : collected) {
      // The lock was free during the transfer and a collected file may have left the list, so its
      // pointer is looked up before it is followed.
      if (!isActive(list, other)) continue;
      other->editExtras().emailSent = true;
      // A file another worker holds passes the mail step by its flag.
      if (other->state() != fileWaiting && other->state() != fileSendMailQueue) continue;
      other->setActivationTick(File::noActivation);  // off its collecting timer
      other->setState(fileReady);
    }
  }
  if (!collected.empty()) wakeFileQueue(file, FileQueue::performAction);
  maillog("Sent email to %s subject: %s", recipients, record.subject);
  if (logMail_) debugLog("email message : %s", text);
  debugLog("emailSendStruct::sendMail last SMTP response %s", connection_.getLastReply());
}

bool MailSender::sendAlertMail(const emailSendStruct& record, const QStringList& recipients, const QString& message) {
  std::lock_guard lock(mutex_);
  const QString joined = recipients.join(QLatin1Char(';'));
  bool sent = false;
  try {
    connect(record, smtp::AuthLogin);
    CKWDSMTPMessage mail;
    parseRecipients(joined, mail.to);
    mail.from = CKWDSMTPAddress(record.from);
    mail.subject = record.subject;
    mail.addTextBody(message);
    connection_.sendMessage(mail);
    maillog("Sent email to %s with subject %s", joined, record.subject);
    if (logMail_) debugLog("email message : %s", message);
    sent = true;
  } catch (const CWException& e) {
    maillog("Could not send mail %s, response %s", e.message(), connection_.getLastReply());
    writelog("Alert mail to %s could not be sent: %s", joined, e.message());
  } catch (const MailException& e) {
    maillog("Could not send mail2 %s, response %s", e.errorText(), connection_.getLastReply());
    writelog("Alert mail to %s could not be sent: %s", joined, e.errorText());
  }
  // Runs after success and after both catches, which fall through to here instead of rethrowing,
  // so the caller learns of a mail error only by the flag.
  disconnect();
  return sent;
}
