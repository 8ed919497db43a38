// The maker's FTP accounts that the support upload and the upgrade
// download talk to. No host, user or password is built in: they are
// settings of the profile (Vandrel.ini), section "Support", each key with
// its account's prefix ("upload" or "upgrade"): "<prefix>host",
// "<prefix>port" (21), "<prefix>user", "<prefix>passwordc2" (ciphered like
// the settings' passwords), "<prefix>tls" (1: explicit TLS with the
// server's certificate checked) and "<prefix>cafile" (trusted certificates
// in PEM; empty: the system's store). Passive mode and the program's FTP
// proxy are always used.
#pragma once

#include "engine/ftp/FtpProxyLogin.h"
#include "engine/ftp/FtpTypes.h"

#include <QString>

namespace ftp {
class FtpClient;
}
namespace platform {
class IniProfile;
}

struct SupportFtpAccount {
  QString host;
  int port = 21;
  QString user;
  QString password;
  bool tls = false;
  QString caFile;
  ftp::FtpProxySettings proxy;
  ftp::FtpTimeouts timeouts;

  bool isSet() const { return !host.isEmpty(); }
  static SupportFtpAccount fromProfile(const platform::IniProfile& profile, const QString& prefix);
  // Host, port, login, passive mode, proxy and TLS on the client (the steps before connect).
  void prepare(ftp::FtpClient& client) const;
};
