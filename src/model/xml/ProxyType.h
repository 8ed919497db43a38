// FTP or HTTP proxy settings under an attribute prefix ("ftp", "http"),
// one row each (proxySettingRows). The password is plain in memory and
// stored only ciphered ("...c2"); the cipher is handed in by the settings
// reader and writer.
#pragma once

#include "model/xml/SettingRows.h"
#include "model/xml/XmlAttributes.h"

#include <QString>

#include <functional>
#include <span>

// What an FTP connection needs of its proxy.
struct FtpProxySettings {
  int type = 0;
  QString host;
  QString user;
  QString password;
  int port = 0;
  qint16 authentication = 0;  // -1 true, 0 false, as the FTP client takes it
};

struct proxyType {
  // Host, user and password held 49 characters (and a terminator) in the
  // stored format; longer values are cut.
  static constexpr qsizetype maxTextLength = 49;

  // The rows' start values.
  proxyType(QString prefix, bool isFtp);

  QString prefix;
  bool isFtp;
  QString host;
  QString user;
  QString password;
  qint32 type;
  qint16 ftpAuthentication;
  bool enabled;
  bool authentication;
  qint32 port;

  void readXML(const XmlAttributes& element, const PasswordDecoder& decipher);
  void writeXML(QString& text, const PasswordEncoder& cipher) const;
  // Proxy type 1 takes only the type; every other type also the login.
  void applyToFtp(FtpProxySettings& proxy) const;
};

using ProxySettingRow = SettingRow<proxyType>;
// Every row in the order they are written (behind the record's prefix).
std::span<const ProxySettingRow> proxySettingRows();
