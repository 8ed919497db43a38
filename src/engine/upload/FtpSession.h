// The FTP side of every transfer worker: the root settings the workers share
// (time-outs, resume rollback, proxy, the anonymous password, the protocol
// log switch) and the steps that prepare a connection on the FTP settings of
// a hot folder (or of the service's FTP folder record).
#pragma once

#include "engine/ftp/FtpClient.h"
#include "model/xml/ProxyType.h"

#include <QString>

#include <cstdint>

class FolderNode;

struct FtpRootSettings {
  // Seconds; the uploads use the send time-out, the downloads the receive one.
  ftp::FtpTimeouts timeouts;
  // Bytes a resumed upload goes back before the end of the partial remote file.
  std::uint64_t rollback = 30'000;
  // The FTP proxy record of the settings.
  proxyType proxy{QStringLiteral("ftp"), true};
  // Sent as password when a folder has neither user name nor password.
  QString anonymousPassword = QStringLiteral("vandrel@localhost");
  // -logftp: each worker writes the protocol log into the program folder.
  bool logFtp = false;
  QString programFolder;
};

// The client's proxy settings from the settings' proxy record.
ftp::FtpProxySettings ftpProxyFrom(const proxyType& record);

// Sets host, login, port, passive mode and proxy of `folder` on the client
// (steps before connect). The user name defaults to "anonymous"; with neither
// user name nor password the configured anonymous password is sent.
void prepareConnection(ftp::FtpClient& client, const FolderNode& folder, const FtpRootSettings& root);

// The path of a worker's protocol log: "<program folder>/ftptest<name>_<n>.txt";
// a download thread adds its index in its group: "ftptest<name>_<n>_<index>.txt".
QString ftpLogPath(const QString& programFolder, const QString& threadName, int threadNumber, int threadIndex = -1);

// "<exception text> FTP last response code <code>: <reply text>"; without a
// reply text the client's own reason (a refused or timed-out connect).
QString ftpFailureText(const QString& error, const ftp::FtpClient& client);
