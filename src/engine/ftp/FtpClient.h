// Our FTP client: one control connection at a time, used by one thread, with
// abort() as the only call another thread may make. Every operation returns
// an FtpResult (0 = success); lastError(), lastReplyCode() and lastReplyText()
// describe the last failure.
//
// Passive and active data connections, FTP proxy logins (types 0 to 8),
// explicit TLS (AUTH TLS, PBSZ 0, PROT P) with certificate checking on by
// default, REST resume, FEAT probes, XCRC/XMD5, MDTM/MFMT, and a protocol log
// in which passwords and accounts are masked.
#pragma once

#include "engine/ftp/FtpProxyLogin.h"
#include "engine/ftp/FtpReplies.h"
#include "engine/ftp/FtpTypes.h"
#include "engine/ftp/TransferStream.h"
#include "platform/net/Socket.h"
#include "platform/Owned.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ftp {

class FtpClient {
 public:
  using LogCallback = std::function<void(const QString& line)>;

  // The longest directory listing a server may send (its replies have the
  // limits of FtpReplyReader). Beyond it the listing is refused, so a hostile
  // server cannot fill the memory.
  static constexpr qint64 maxListingBytes = qint64(64) << 20;

  FtpClient();
  ~FtpClient();
  FtpClient(const FtpClient&) = delete;
  FtpClient& operator=(const FtpClient&) = delete;

  // Settings, used by the next connect().
  void setHost(const QString& host) { host_ = host; }
  void setPort(int port) { port_ = port; }
  void setUsername(const QString& user) { user_ = user; }
  void setPassword(const QString& password) { password_ = password; }
  void setPassive(bool passive) { passive_ = passive; }
  void setProxy(const FtpProxySettings& proxy) { proxy_ = proxy; }
  void setTimeouts(const FtpTimeouts& timeouts) { timeouts_ = timeouts; }
  // Socket buffer size of data connections in bytes; 0 = the system's choice.
  void setTcpWindow(int bytes) { tcpWindow_ = bytes; }
  int tcpWindow() const { return tcpWindow_; }
  // Asking for MODE Z is accepted and ignored: this client always transfers uncompressed.
  void setTransferMode(FtpTransferMode) {}
  FtpTransferMode transferMode() const { return FtpTransferMode::Normal; }
  void setTls(FtpTls tls, const platform::net::TlsOptions& options = {});

  // The protocol log: each command sent ("> ") and reply line received ("< ").
  void setLogCallback(LogCallback callback);
  // Appends the protocol log to a file (owner-only); false when it cannot be opened.
  bool setLogFile(const QString& path);

  FtpResult connect();
  // Sends QUIT (when connected) and closes; never fails.
  void disconnect();
  bool isConnected() const { return control_.isOpen(); }
  // Thread-safe: stops the operation running on another thread, which then
  // returns FtpResult::Aborted. The flag is cleared when the next operation starts.
  void abort();

  // The feature numbers of FtpFeature; MODE Z is always false.
  bool isFeatureSupported(FtpFeature feature) const;
  const QStringList& features() const { return features_; }
  const FtpServerInfo& serverInfo() const { return serverInfo_; }

  FtpResult changeDirectory(const QString& path);
  FtpResult changeToParentDirectory();
  FtpResult makeDirectory(const QString& path);
  FtpResult removeDirectory(const QString& path);
  FtpResult printWorkingDirectory();
  const QString& currentDirectory() const { return currentDirectory_; }

  // LIST of the current (or given) folder, parsed into listing().
  FtpResult readDirectory(const QString& path = {});
  const std::vector<FtpListEntry>& listing() const { return listing_; }
  const QByteArray& rawListing() const { return rawListing_; }
  // Writes the raw text of the last readDirectory() to a local file.
  FtpResult saveRawListing(const QString& localPath);

  // Resume: a non-zero offset sends REST first and starts the source or sink there.
  FtpResult uploadFile(const QString& localPath, const QString& remoteName, std::uint64_t offset = 0);
  FtpResult uploadStream(UploadSource& source, const QString& remoteName, std::uint64_t offset = 0);
  FtpResult downloadFile(const QString& remoteName, const QString& localPath, std::uint64_t offset = 0);
  FtpResult downloadStream(const QString& remoteName, DownloadSink& sink, std::uint64_t offset = 0);
  std::uint64_t bytesTransferred() const { return bytesTransferred_; }

  FtpResult deleteFile(const QString& remoteName);
  FtpResult rename(const QString& from, const QString& to);
  FtpResult getFileSize(const QString& remoteName);
  std::uint64_t fileSize() const { return fileSize_; }
  FtpResult getFileTime(const QString& remoteName);
  const QDateTime& fileTime() const { return fileTime_; }
  FtpResult setFileTime(const QString& remoteName, const QDateTime& time);
  // XCRC (CRC-32 as 8 hex digits) and XMD5 (32 hex digits), lower case, into checksum().
  FtpResult getCrc(const QString& remoteName);
  FtpResult getMd5(const QString& remoteName);
  const QString& checksum() const { return checksum_; }

  FtpResult lastResult() const { return lastResult_; }
  const QString& lastError() const { return lastError_; }
  int lastReplyCode() const { return lastReplyCode_; }
  const QString& lastReplyText() const { return lastReplyText_; }

  // The server's own words on the last failure when it answered, else what failed (e.g. the refused connect).
  QString lastReason() const { return lastReplyText_.isEmpty() ? lastError_ : lastReplyText_; }


 private:
  using Reply = FtpReply;
  class DataConnection;

  int connectMs() const { return timeouts_.connectSeconds * 1000; }
  int sendMs() const { return timeouts_.sendSeconds * 1000; }
  int receiveMs() const { return timeouts_.receiveSeconds * 1000; }

  // Starts an operation: clears the abort flag and checks the connection.
  FtpResult begin();
  FtpResult fail(FtpResult result, const QString& text);
  FtpResult failReply(const Reply& reply, const QString& what);
  FtpResult failNet(const platform::net::NetError& error, const QString& what);
  FtpResult succeed();

  void sendCommand(const QString& command);
  Reply readReply(int timeoutMs);
  Reply command(const QString& text);
  // Refuses names that would smuggle a second command onto the control connection.
  bool checkArgument(const QString& argument);
  // Runs `operation` on `name`; when the server refuses it for good (5xx) and
  // the name has a Windows-1252 form, once more with the command in those
  // bytes: a server without UTF8 knows a name read from them only so.
  FtpResult withNameForms(const QString& name, const std::function<FtpResult()>& operation);
  FtpResult simpleCommand(const QString& text, int expectedKind, const QString& what);
  // XCRC or XMD5: the reply's last word, checked and left-padded with zeros to `maxDigits`.
  FtpResult querySize(const QString& remoteName);
  FtpResult queryTime(const QString& remoteName);
  FtpResult sendFileTime(const QString& remoteName, const QString& stamp);
  FtpResult queryChecksum(const QString& verb, const QString& remoteName, int minDigits, int maxDigits);

  FtpResult login(const FtpLoginPlan& plan);
  void readFeatures();
  FtpResult securePrivateData();

  // Opens the data connection, sends `command` and waits for its 1xx answer.
  FtpResult openData(const QString& command, std::uint64_t restartOffset, DataConnection& data);
  FtpResult finishData(const QString& what);
  FtpResult abortTransfer(FtpResult result, const QString& text);
  // One transfer: opens the data connection, lets `move` carry the bytes,
  // ends the connection (an upload with a clean close) and reads the result.
  // Network and file failures come back as the FtpResult.
  FtpResult transfer(const QString& command, std::uint64_t offset, bool upload,
                     const std::function<void(platform::net::Socket&)>& move);
  FtpResult receive(const QString& command, std::uint64_t offset, const std::function<void(const char*, std::size_t)>& consume);

  void log(const QString& line);
  static QString masked(const QString& command);

  // Settings.
  QString host_;
  int port_ = 21;
  QString user_;
  QString password_;
  bool passive_ = false;
  FtpProxySettings proxy_;
  FtpTimeouts timeouts_;
  int tcpWindow_ = 0;
  FtpTls tls_ = FtpTls::None;
  platform::net::TlsOptions tlsOptions_;
  std::unique_ptr<platform::net::TlsContext> tlsContext_;

  // Connection state.
  platform::net::CancelToken cancel_;
  platform::net::Socket control_;
  FtpReplyReader replies_;
  QString tlsPeerName_;
  bool privateData_ = false;
  bool windows1252Names_ = false;  // commands go out in Windows-1252 (withNameForms)
  QStringList features_;
  FtpServerInfo serverInfo_;

  // Results.
  QString currentDirectory_;
  std::vector<FtpListEntry> listing_;
  QByteArray rawListing_;
  std::uint64_t bytesTransferred_ = 0;
  std::uint64_t fileSize_ = 0;
  QDateTime fileTime_;
  QString checksum_;
  FtpResult lastResult_ = FtpResult::Ok;
  QString lastError_;
  int lastReplyCode_ = 0;
  QString lastReplyText_;

  // Protocol log.
  std::mutex logMutex_;
  LogCallback logCallback_;
  Owned<std::FILE, ::fclose> logFile_;
};

}  // namespace ftp
