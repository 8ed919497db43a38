/*
 * Turns stored settings into what the FTP client needs, and builds the log path and failure text
 * of the workers. prepareConnection only sets values; time-outs and the connect itself are left to
 * the caller.
 */
#include "engine/upload/FtpSession.h"

#include "model/flow/FolderNode.h"
#include "platform/Format.h"
#include "platform/Paths.h"

ftp::FtpProxySettings ftpProxyFrom(const proxyType& record) {
  FtpProxySettings applied;
  record.applyToFtp(applied);
  ftp::FtpProxySettings proxy;
  // The range is checked before the cast, so the enum never receives a stray number: -1 and 9 both
  // become 0.
  proxy.type = static_cast<ftp::FtpProxyType>(applied.type >= 0 && applied.type <= 8 ? applied.type : 0);
  proxy.host = applied.host;
  proxy.port = applied.port;
  proxy.user = applied.user;
  proxy.password = applied.password;
  proxy.authentication = applied.authentication != 0;
  return proxy;
}

void prepareConnection(ftp::FtpClient& client, const FolderNode& folder, const FtpRootSettings& root) {
  const FolderSettings& s = folder.settings;
  client.setHost(s.ftphostname);
  client.setUsername(s.ftpusername.isEmpty() ? QStringLiteral("anonymous") : s.ftpusername);
  // The configured password is used only when both fields are empty. A password without a user
  // name is still sent, together with "anonymous".
  client.setPassword(s.ftpusername.isEmpty() && s.ftppassword.isEmpty() ? root.anonymousPassword : s.ftppassword);
  client.setPort(s.ftpport);
  client.setPassive(s.passiveftp);
  client.setProxy(ftpProxyFrom(root.proxy));
}

QString ftpLogPath(const QString& programFolder, const QString& threadName, int threadNumber, int threadIndex) {
  // Index 0 is a real index: name "down", number 3 gives "ftptestdown_3_0.txt", and with -1
  // "ftptestdown_3.txt".
  if (threadIndex >= 0) {
    return platform::joinPath(programFolder, platform::formatText("ftptest%s_%i_%i.txt", threadName.trimmed(),
                                                                  threadNumber, threadIndex));
  }
  return platform::joinPath(programFolder,
                            platform::formatText("ftptest%s_%i.txt", threadName.trimmed(), threadNumber));
}

QString ftpFailureText(const QString& error, const ftp::FtpClient& client) {
  // Without a reply (a server that is down) the reason is the client's own.
  return platform::formatText("%s FTP last response code %i: %s", error, client.lastReplyCode(), client.lastReason());
}
