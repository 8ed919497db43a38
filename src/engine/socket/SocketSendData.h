// One request of the socket link: the frame read from the control connection,
// run on a thread of its own. It opens the data connection to the port the
// frame names on the component's host, parses the XML, answers it and writes
// the reply (14-byte header, ANSI text, data) there.
#pragma once

#include "engine/socket/SocketFrames.h"
#include "engine/socket/SocketLinkServices.h"
#include "platform/net/Socket.h"

#include <QDateTime>

#include <atomic>
#include <cstdint>

class CWException;
class QFile;
struct _xmlNode;

class CSocketSendData {
 public:
  // Node type code of a socket request among the program's objects.
  static constexpr int nodeType = 8;
  // A peer that takes nothing for this long ends the write.
  static constexpr int writeTimeoutMs = 30'000;
  static constexpr qsizetype replyPiece = 8'092;
  static constexpr qsizetype fileBlock = 100'000;

  // `host` is the address of the component that sent the frame: the data
  // connection goes there and nowhere else.
  CSocketSendData(socketlink::RequestFrame frame, QString host, const SocketLinkServices& services,
                  int connectTimeoutMs);
  ~CSocketSendData();
  CSocketSendData(const CSocketSendData&) = delete;
  CSocketSendData& operator=(const CSocketSendData&) = delete;

  // The request's work on its own thread; every failure ends as an error
  // reply (when the data connection is open) and a user-log line.
  void sendData();
  // From another thread: ends the data connection (or its attempt); the
  // writer then stops.
  void abort() { aborted_.raise(); }

  std::uint32_t headerValue() const { return frame_.headerValue; }
  // For the window's row (any thread): the reply's bytes written so far and
  // in all (unknown until the reply is ready: then ~0).
  std::uint64_t bytesSent() const { return bytesSent_; }
  std::uint64_t replyLength() const { return replyLength_; }
  // The component that asked, and what it fetches; fixed once the row is shown.
  const QString& requester() const { return host_; }
  const SocketRequestRecord& request() const { return record_; }
  const QDateTime& arrivalTime() const { return arrivalTime_; }
  std::uint64_t startTick() const { return startTick_; }

 private:
  void dispatch(_xmlNode* element);
  void handleGuid(_xmlNode* element);
  void handleFile(_xmlNode* element);
  void handleScreenshot();
  void setReplyData(const QString& text);
  bool connectData();
  // False when the bytes could not all be written (why in `failure`).
  bool writeToPeer(const char* bytes, qsizetype size, QString* failure = nullptr);
  bool writeToPeer(const QByteArray& bytes) { return writeToPeer(bytes.constData(), bytes.size()); }
  void sendReply(bool error);
  void writeReplyData();
  void writeFileData(QFile& file);
  void sendErrorReply(const CWException& failure);
  void showRow();

  socketlink::RequestFrame frame_;
  QString host_;
  QString dataPort_;
  const SocketLinkServices& services_;
  const int connectTimeoutMs_;
  platform::net::CancelToken aborted_;
  platform::net::Socket dataSocket_;
  bool headerSent_ = false;
  SocketRequestRecord record_;
  std::atomic<std::uint64_t> replyLength_{~std::uint64_t{0}};
  std::atomic<std::uint64_t> bytesSent_{0};
  QByteArray replyBytes_;
  QString replyText_ = QStringLiteral("<comdll>");
  QString md5_;
  QDateTime arrivalTime_;
  std::uint64_t startTick_ = 0;
};
