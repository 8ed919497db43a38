/*
 * Loads one FTP account from the profile and later applies it to an FTP client. fromProfile starts
 * from the struct's defaults and leaves proxy and timeouts as they are, so a caller who wants
 * others sets them before prepare.
 */
#include "engine/support/SupportFtpAccount.h"

#include "app/cipher/PasswordCipher.h"
#include "engine/ftp/FtpClient.h"
#include "platform/IniProfile.h"

SupportFtpAccount SupportFtpAccount::fromProfile(const platform::IniProfile& profile, const QString& prefix) {
  const QString section = QStringLiteral("Support");
  SupportFtpAccount account;
  account.host = profile.getString(section, prefix + QStringLiteral("host")).trimmed();
  // The field's own initial value is the fallback, so 21 is written down in one place.
  account.port = profile.getInt(section, prefix + QStringLiteral("port"), account.port);
  account.user = profile.getString(section, prefix + QStringLiteral("user"));
  const QString stored = profile.getString(section, prefix + QStringLiteral("passwordc2"));
  // Without a stored value nothing is deciphered and the password stays empty.
  if (!stored.isEmpty()) account.password = passwordFromSettings(stored, QString());
  account.tls = profile.getInt(section, prefix + QStringLiteral("tls"), 0) != 0;
  account.caFile = profile.getString(section, prefix + QStringLiteral("cafile"));
  return account;
}

void SupportFtpAccount::prepare(ftp::FtpClient& client) const {
  client.setHost(host);
  client.setPort(port);
  client.setUsername(user);
  client.setPassword(password);
  client.setPassive(true);
  client.setProxy(proxy);
  client.setTimeouts(timeouts);
  client.setTls(tls ? ftp::FtpTls::Explicit : ftp::FtpTls::None, {true, caFile});
}
