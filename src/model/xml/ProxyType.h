// FTP or HTTP proxy settings under an attribute prefix ("ftp", "http").
// The password is plain in memory and stored only ciphered ("...c2"); the
// cipher is handed in by the settings reader and writer.
#pragma once

#include "model/xml/XmlAttributes.h"

#include <QString>

#include <functional>

// What an FTP connection needs of its proxy.
struct FtpProxySettings {
  int type = 0;
  QString host;
  QString user;
  QString password;
  int port = 0;
  qint16 authentication = 0;  // -1 true, 0 false, as the FTP client takes it
};

using PasswordEncoder = std::function<QString(const QString& plain)>;
// Nothing when the stored text cannot be deciphered.
using PasswordDecoder = std::function<std::optional<QString>(const QString& ciphered)>;

struct proxyType {
  // Host, user and password held 49 characters (and a terminator) in the
  // stored format; longer values are cut.
  static constexpr qsizetype maxTextLength = 49;

  proxyType(QString prefix, bool isFtp) : prefix(std::move(prefix)), isFtp(isFtp) {}

  QString prefix;
  bool isFtp;
  QString host;
  QString user;
  QString password;
  qint32 type = 0;
  qint16 ftpAuthentication = 0;
  bool enabled = false;
  bool authentication = false;
  qint32 port = 80;

  void readXML(const XmlAttributes& element, const PasswordDecoder& decipher);
  void writeXML(QString& text, const PasswordEncoder& cipher) const;
  // Proxy type 1 takes only the type; every other type also the login.
  void applyToFtp(FtpProxySettings& proxy) const;
};
