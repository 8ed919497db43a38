// The POP3 client (RFC 1939): USER/PASS login in plain text or inside TLS
// from the first byte, STAT, LIST, UIDL, TOP n 0, RETR, DELE and QUIT. Every
// failure is a CKWDPOP3Exception with its code and the last reply (see
// MailException.h). When the program's connected flag is clear as reply data
// arrives, the wait ends with the CWException "User pressed disconnect" and
// the connection stays open for the caller to disconnect.
//
// One fetch worker owns a connection and uses it from its thread; abort()
// is the one call another thread may make: it ends the running wait at once
// with a facility-7 ECANCELED error, and every later one until clearAbort(),
// so an abort that comes just before a connect is not lost. Every wait is
// bounded by the reply time-out (90 s unless set); replies are bounded in
// size, so a server that never stops sending cannot fill the memory.
#pragma once

#include "mail/MailTransport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <vector>

class CKWDPOP3Connection {
 public:
  static constexpr int defaultReplyTimeoutMs = 90'000;
  // The largest one-line reply and the largest LIST or UIDL listing.
  static constexpr qsizetype maxLineReplyBytes = qsizetype(1) << 20;
  static constexpr qsizetype maxListingBytes = qsizetype(64) << 20;
  // The largest mail RETR accepts unless set otherwise.
  static constexpr qsizetype defaultMaxMessageBytes = qsizetype(1) << 30;
  // The one login method: USER and PASS.
  static constexpr int loginUserPass = 0;

  explicit CKWDPOP3Connection(const std::atomic<bool>& connectedFlag);
  ~CKWDPOP3Connection();
  CKWDPOP3Connection(const CKWDPOP3Connection&) = delete;
  CKWDPOP3Connection& operator=(const CKWDPOP3Connection&) = delete;

  void setSecurity(const MailSecurity& security) { security_ = security; }
  void setReplyTimeout(int milliseconds) { replyTimeoutMs_ = milliseconds; }
  void setMaxMessageBytes(qsizetype bytes) { maxMessageBytes_ = bytes; }
  // The counter the sockets advance while data moves; null for none.
  void setTransferCounter(TransferCounter* counter) { transferCounter_ = counter; }

  // Connects, reads the greeting and logs in. A failure disconnects before it is raised.
  void connect(const QString& host, const QString& user, const QString& password, int port, int method, bool useTls);
  // QUIT when graceful and connected; always closes and forgets what was loaded.
  void disconnect(bool graceful);
  bool isConnected() const { return connected_; }

  void getMailboxStatus(int& count, std::uint64_t& bytes);
  // For message n, 1 to the number LIST gave (LIST, and STAT before it, on first use).
  std::uint64_t getMessageSize(int n);
  // For message n, 1 to the message count (UIDL on first use).
  QString getMessageUid(int n);
  // TOP n 0 and RETR n: the message with the protocol's dot-stuffing
  // undone. On a failure `bytes` holds what had arrived of the message.
  void getMessageHeader(int n, QByteArray& bytes);
  void retrieve(int n, QByteArray& bytes);
  void deleteMessage(int n);

  const QString& lastReply() const { return lastReply_; }
  void abort() { cancel_.raise(); }
  // Takes an abort back; the owner's thread calls it as a new run begins.
  void clearAbort() { cancel_.reset(); }

 private:
  enum class ReplyText { Whole, FirstLine };

  // STAT first when not yet done, then the listing command and its reply.
  QByteArray readListing(const QByteArray& verb, int incompleteCode, int negativeCode);
  void loadSizes();
  void loadIds();
  void command(const QByteArray& text);
  bool readReply(QByteArray& buffer, QByteArrayView terminator, ReplyText mode, qsizetype limit);
  bool readCommandReply();
  void readMessageReply(QByteArray& bytes, qsizetype limit);
  // The greeting's, USER's or PASS's reply: 562 when negative, ETIMEDOUT when none came.
  void expectLoginReply();
  void storeLastReply(const QByteArray& buffer, ReplyText mode);
  [[noreturn]] void fail(int code);

  const std::atomic<bool>& connectedFlag_;
  MailSecurity security_;
  int replyTimeoutMs_ = defaultReplyTimeoutMs;
  qsizetype maxMessageBytes_ = defaultMaxMessageBytes;
  TransferCounter* transferCounter_ = nullptr;
  platform::net::CancelToken cancel_;
  MailTransport transport_;
  bool connected_ = false;
  QString lastReply_;
  int messageCount_ = 0;
  bool statusDone_ = false;
  bool sizesLoaded_ = false;
  bool idsLoaded_ = false;
  std::vector<std::uint64_t> sizes_;
  QStringList ids_;
};
