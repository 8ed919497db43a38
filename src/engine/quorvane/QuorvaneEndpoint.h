// Where and how the Quorvane client talks to the service. Filled from the
// settings; the password lives only in memory and in the settings' ciphered form.
#pragma once

#include <QString>

struct HttpProxySettings {
  bool enabled = false;
  QString host;
  int port = 8080;
  bool authenticate = false;
  QString username;
  QString password;
};

struct QuorvaneEndpoint {
  static constexpr const char* protocolVersion = "6002";

  QString hostname;
  int port = 80;
  bool secure = false;
  QString quorvanefolder = QStringLiteral("/");
  QString username = QStringLiteral("vandrel");
  QString password;
  HttpProxySettings proxy;
  // Seconds; raised to at least 5 / 20 / 20 when the session applies them.
  int connectTimeout = 30;
  int receiveTimeout = 60;
  int sendTimeout = 60;
  // A hostile or broken server can neither fill the memory nor hold the
  // Quorvane mutex for ever: the decoded body is refused beyond this size and
  // a whole request ends after this many seconds. Profile section "Limits",
  // keys "maxreplymb" and "quorvanetotalseconds".
  qint64 maxReplyBytes = qint64(256) << 20;
  int totalTimeout = 900;
  // Certificates are verified unless the operator turns it off for a
  // self-signed test server.
  bool verifyCertificates = true;
};
