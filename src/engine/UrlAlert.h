// The URL call of a folder alert: an HTTP GET of an address the operator
// entered, optionally with "user:password@" before the host. The password is
// sent as HTTP basic authentication and never written to a log. An address
// that begins with "https://" is called over TLS with the server's
// certificate verified, so that credentials need not travel in clear.
#pragma once

#include <QString>

struct UrlAlertTarget {
  QString host;  // without credentials
  int port = 80;  // 443 with https
  QString path;  // from the first "/" on; "/" when empty
  QString user;
  QString password;
  bool hasCredentials = false;
  bool secure = false;
  bool valid = false;
};

// Splits an address: a leading "http://" or "https://" (any case) is dropped,
// the host part ends at the first "/". "user:password@host" carries
// credentials; a colon without "@" is a port ("host:8080").
UrlAlertTarget parseAlertAddress(const QString& address);

// The address for logs: the credentials masked.
QString maskedAlertAddress(const QString& address);

// Calls the target; true when the server answered with a 2xx or 3xx status.
// Logs "folderAlertStruct::sendAlert callURL host: %s, url : %s" (trace) on
// success and a user-log line on failure (no connection or an error status).
bool sendAlert(const UrlAlertTarget& target, int timeoutSeconds = 20);
