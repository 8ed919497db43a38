// The SMTP client: a connection in plain text or inside TLS from the first
// byte (no STARTTLS), the greeting, EHLO, authentication by CRAM-MD5, LOGIN
// or PLAIN (or the server's best of them), and one mail per transaction
// through MAIL FROM, RCPT TO and DATA. Every failure is a CKWDSMTPException
// with its code and the server's last reply (see MailException.h).
//
// The mail senders use one connection for the whole sequence connect,
// sendMessage, disconnect, on one thread; they serialise among themselves.
// abort() is the one call another thread may make: it ends the running wait
// at once with a facility-7 ECANCELED error, and every later one until
// clearAbort(), so an abort that comes just before a connect is not lost.
//
// Every wait for the server is bounded by the reply time-out (90 s unless
// set). Sends stop between pieces once the program's connected flag clears.
#pragma once

#include "mail/MailTransport.h"
#include "mail/SmtpMessage.h"
#include "mail/SmtpReplies.h"

#include <QString>

#include <atomic>

class CKWDSMTPConnection {
 public:
  static constexpr int defaultReplyTimeoutMs = 90'000;
  // The most a server's reply may hold; beyond it the connection is dropped.
  static constexpr qsizetype maxReplyBytes = qsizetype(1) << 20;

  // `connectedFlag`: the engine's connected flag (its processingRunning
  // unless a caller, such as a test mail, keeps its own).
  explicit CKWDSMTPConnection(const std::atomic<bool>& connectedFlag);
  ~CKWDSMTPConnection();
  CKWDSMTPConnection(const CKWDSMTPConnection&) = delete;
  CKWDSMTPConnection& operator=(const CKWDSMTPConnection&) = delete;

  void setSecurity(const MailSecurity& security) { security_ = security; }
  void setReplyTimeout(int milliseconds) { replyTimeoutMs_ = milliseconds; }
  // The counter the sockets advance while data moves; null for none.
  void setTransferCounter(TransferCounter* counter) { transferCounter_ = counter; }

  // Connects, reads the greeting, sends EHLO and authenticates by `method`
  // (smtp::AuthMethod). A failure after the connect disconnects first.
  void connect(const QString& host, int method, const QString& user, const QString& password, int port, bool useTls);
  void sendMessage(const CKWDSMTPMessage& message);
  // QUIT when connected; always closes; raises a failed QUIT after closing.
  void disconnect();
  bool isConnected() const { return connected_; }
  const QString& getLastReply() const { return lastReply_; }
  int lastReplyCode() const { return lastReplyCode_; }

  void abort() { cancel_.raise(); }
  // Takes an abort back; the owner's thread calls it as a new run begins.
  void clearAbort() { cancel_.reset(); }

 private:
  void greetEsmtp(const QString& user, const QString& password, int method);
  smtp::AuthMethod chooseMethod(int method);
  void authenticateCramMd5(const QString& user, const QString& password);
  void authenticateLogin(const QString& user, const QString& password);
  void authenticatePlain(const QString& user, const QString& password);
  void sendRecipient(const CKWDSMTPAddress& address);
  void transmitPart(const CKWDSMTPBodyPart& part, bool isRoot);

  void send(QByteArrayView bytes);
  // The Base64 form of a secret as one line; every copy is wiped after sending.
  void sendSecretLine(QByteArrayView secret);
  // One whole reply; ETIMEDOUT when none came in time, EPROTO for bytes that are no reply.
  void readReply();
  bool expectReply(int code);
  bool expectReplyEither(int code1, int code2);
  [[noreturn]] void fail(int code);

  const std::atomic<bool>& connectedFlag_;
  MailSecurity security_;
  int replyTimeoutMs_ = defaultReplyTimeoutMs;
  TransferCounter* transferCounter_ = nullptr;
  platform::net::CancelToken cancel_;
  MailTransport transport_;
  bool connected_ = false;
  QByteArray lastReplyBytes_;
  QString lastReply_;
  int lastReplyCode_ = 0;
  QString ehloHost_;
};
