/*
 * Tests an FTP proxy by downloading one small file through it, and reads the test server's login
 * from the profile. Failures inside the test are thrown as CWException and turned into the result
 * text, so the disconnect and the masking of passwords after the try block serve success and
 * failure alike.
 */
#include "engine/upload/FtpProxyTest.h"

#include "app/CWException.h"
#include "app/cipher/PasswordCipher.h"
#include "engine/ftp/CappedSink.h"
#include "engine/ftp/FileStreams.h"
#include "engine/ftp/FtpClient.h"
#include "engine/upload/FtpSession.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"

#include <QFile>

void storeProxyTestPasswordCiphered(platform::IniProfile& profile) {
  const QString section = QStringLiteral("Settings");
  const QString clear = profile.getString(section, QStringLiteral("proxytestpassword"));
  // The clear entry goes only after the ciphered one was written, so a failed write does not lose
  // the password.
  if (!clear.isEmpty() && profile.writeString(section, QStringLiteral("proxytestpasswordc2"), encodePassword(clear))) {
    profile.removeKey(section, QStringLiteral("proxytestpassword"));
  }
}

std::optional<FtpProxyTestServer> ftpProxyTestServerFrom(platform::IniProfile& profile) {
  const QString section = QStringLiteral("Settings");
  FtpProxyTestServer server;
  server.host = profile.getString(section, QStringLiteral("proxytesthost")).trimmed();
  // The host is trimmed first, so one made of blanks counts as not set.
  if (server.host.isEmpty()) return std::nullopt;
  server.port = profile.getInt(section, QStringLiteral("proxytestport"), server.port);
  server.user = profile.getString(section, QStringLiteral("proxytestuser"));
  // Must be read before the next call, which may remove this key. The value then serves as the
  // password if no ciphered entry could be stored.
  const QString clear = profile.getString(section, QStringLiteral("proxytestpassword"));
  storeProxyTestPasswordCiphered(profile);
  const QString stored = profile.getString(section, QStringLiteral("proxytestpasswordc2"));
  server.password = stored.isEmpty() ? clear : passwordFromSettings(stored, clear);
  return server;
}

QString runFtpProxyTest(const FtpProxyTestServer& server, const proxyType& proxy, const ftp::FtpTimeouts& timeouts,
                        const QString& programFolder, const std::function<void(const QString&)>& status) {
  ftp::FtpClient client;
  client.setHost(server.host);
  client.setPort(server.port);
  client.setUsername(server.user.isEmpty() ? QStringLiteral("anonymous") : server.user);
  client.setPassword(server.password);
  client.setPassive(true);
  client.setTimeouts(timeouts);
  client.setProxy(ftpProxyFrom(proxy));
  QString result = QStringLiteral("No Error");
  try {
    if (status) status(QStringLiteral("trying to establish connection to quorvane test server"));
    if (const ftp::FtpResult r = client.connect(); r != ftp::FtpResult::Ok) {
      throwW("Could not connect %lu %s", static_cast<unsigned long>(r), client.lastError());
    }
    if (status) status(QStringLiteral("connection established to quorvane test server trying to download file"));
    const QString target = platform::joinPath(programFolder, QStringLiteral("version.txt"));
    std::uint64_t announced = 0;
    // A server that does not answer the size query is no failure: announced stays 0 and the cap is
    // worked out from that and the fixed limit.
    if (client.getFileSize(QStringLiteral("version.txt")) == ftp::FtpResult::Ok) announced = client.fileSize();
    ftp::FtpResult downloaded = ftp::FtpResult::LocalFileError;
    {
      ftp::FileSink file(target);
      ftp::CappedSink capped(file, ftp::downloadCap(announced, ftpProxyTestFileLimit), QStringLiteral("version.txt"));
      downloaded = client.downloadStream(QStringLiteral("version.txt"), capped);
      // The sinks go out of scope right after this, before the result is examined, so they no
      // longer hold the file when a failed download is removed. After a success the file stays in
      // the program folder.
      file.flush();
    }
    if (downloaded != ftp::FtpResult::Ok) {
      QFile::remove(target);
      throwW("Error downloading %s", client.lastError());
    }
  } catch (const CWException& e) {
    result = QStringLiteral("error : %1").arg(e.message());
  }
  client.disconnect();
  // A server or proxy may echo what it was sent.
  for (const QString& secret : {server.password, proxy.password}) {
    // An empty password is skipped because replacing an empty string matches at every position and
    // would fill the text with asterisks. The masking works on the finished message, so it also
    // covers server replies quoted in lastError.
    if (!secret.isEmpty()) result.replace(secret, QStringLiteral("****"));
  }
  return result;
}
