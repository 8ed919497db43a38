// The one HTTP(S) session of the Quorvane client, over libcurl. It keeps its
// connection between requests, never lets curl decode the body (gzip replies
// go through our own GzipReader) and reports the reply whole or not: a reply
// is complete only when the bytes received equal a Content-Length above 0.
// One request at a time: callers hold the Quorvane mutex.
#pragma once

#include "engine/quorvane/QuorvaneEndpoint.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct HttpReply {
  long status = 0;
  qint64 contentLength = 0;  // as announced; 0 when absent
  qint64 received = 0;       // bytes on the wire
  bool gzip = false;
  bool gzipIntact = true;
  QByteArray body;           // decoded when gzip

  bool complete() const { return contentLength > 0 && received == contentLength && gzipIntact; }
};

// A failure of the transfer itself (no connection, time-out, aborted), as the
// internet exceptions of the original client.
class InternetError : public std::exception {
 public:
  InternetError(int code, QString message, bool timedOut);
  int code() const { return code_; }
  const QString& message() const { return message_; }
  bool timedOut() const { return timedOut_; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  int code_;
  QString message_;
  bool timedOut_;
  QByteArray utf8_;
};

class CVandrelInternetSession {
 public:
  // `keepGoing` is polled during transfers; returning false aborts the request.
  CVandrelInternetSession(QString agent, QuorvaneEndpoint endpoint, std::function<bool()> keepGoing = {});
  ~CVandrelInternetSession();
  CVandrelInternetSession(const CVandrelInternetSession&) = delete;
  CVandrelInternetSession& operator=(const CVandrelInternetSession&) = delete;

  const QuorvaneEndpoint& endpoint() const { return endpoint_; }
  // Raises the time-outs to their minimums (the caller stores them back).
  static void raiseTimeouts(QuorvaneEndpoint& endpoint);

  // `pathAndQuery` starts at the server root ("/folder/default.rez?..").
  // Throws InternetError when the transfer fails.
  HttpReply get(const QString& pathAndQuery, const QStringList& headers = {});
  HttpReply post(const QString& pathAndQuery, const QByteArray& body, const QStringList& headers = {});

 private:
  HttpReply perform(bool isGet, const QString& pathAndQuery, const QByteArray* body, const QStringList& headers);

  struct Handle;
  std::unique_ptr<Handle> handle_;
  QString agent_;
  QuorvaneEndpoint endpoint_;
  std::function<bool()> keepGoing_;
};

// Percent-encodes a value for a query string (UTF-8, lower-case hex, only
// unreserved characters left as they are).
QString urlEncodeValue(const QString& value);
// The SMS text's escaping: every character below '0' becomes "%%%02x" (a
// space %20, '/' %2f, '%' %25); the others stay.
QString urlEncodeLow(const QString& text);
