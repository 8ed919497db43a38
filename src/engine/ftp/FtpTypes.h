// The vocabulary of the FTP client: result codes, feature numbers, proxy
// records, listing entries and the time-out and security settings.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace ftp {

// Result of every client operation: 0 is success, anything else an error whose
// text lastError() gives. The numbers are part of log lines, so they stay fixed.
enum class FtpResult : int {
  Ok = 0,
  NotConnected = 1,
  ConnectFailed = 2,   // no TCP connection, or the server's greeting was not 220
  LoginFailed = 3,
  TlsFailed = 4,
  Timeout = 5,
  Aborted = 6,
  Refused = 7,         // the server answered 4xx/5xx
  ProtocolError = 8,   // an answer the client cannot use
  LocalFileError = 9,
  TransferFailed = 10, // the data connection broke
  NotSupported = 11,
  InvalidArgument = 12,
};

// The feature numbers callers ask about.
enum class FtpFeature : int { ModeZ = 1, Mdtm = 2, Rest = 4, Xcrc = 6, Xmd5 = 7, Size = 9 };

// 1 normal (stream), 2 compressed (MODE Z; never granted by this client).
enum class FtpTransferMode : int { Normal = 1, Compressed = 2 };

enum class FtpTls { None, Explicit };

// The FTP proxy types as stored in the settings (0 to 8).
enum class FtpProxyType : int {
  None = 0,
  UserAtHost = 1,
  HostAfterLogin = 2,
  AtProxyUserAtHost = 3,
  HostProxyUser = 4,
  ProxyUserAtHost = 5,
  Site = 6,
  Open = 7,
  Transparent = 8,
};

struct FtpProxySettings {
  FtpProxyType type = FtpProxyType::None;
  QString host;
  int port = 80;
  QString user;
  QString password;
  bool authentication = false;
};

// Seconds, as the settings store them.
struct FtpTimeouts {
  int connectSeconds = 5;
  int sendSeconds = 20;
  int receiveSeconds = 20;
};

struct FtpListEntry {
  enum Type : int { File = 1, Directory = 2, Link = 3 };
  QString name;
  Type type = File;
  std::uint64_t size = 0;
  QDateTime modified;  // the server's clock, read as UTC; invalid when the line has none
};

struct FtpServerInfo {
  QString text;     // the greeting and the SYST answer
  int replyCode = 0;  // the greeting's reply code
  int port = 0;       // the port connected to
};

}  // namespace ftp
