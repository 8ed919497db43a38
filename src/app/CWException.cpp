/*
 * Builds the exception that throw sites fill in and catch sites read. The setters return the
 * object itself, so path, system error and flags can be chained before the throw.
 */
#include "app/CWException.h"

// utf8_ converts the member message_, not the moved-from parameter, so message_ must stay declared
// before utf8_ in the class.
CWException::CWException(QString message, int code)
    : message_(std::move(message)), code_(code), utf8_(message_.toUtf8()) {}

CWException& CWException::setFailNow(bool failNow) {
  failNow_ = failNow;
  return *this;
}

CWException& CWException::setTimedWait(bool timedWait) {
  timedWait_ = timedWait;
  return *this;
}

CWException& CWException::setPath(QString path) {
  path_ = std::move(path);
  return *this;
}

QString CWException::textAbout(const QString& subject) const {
  if (path_.isEmpty() || path_ == subject || message_.contains(path_)) return message_;
  // Message "cannot open" with path "/a/b" reads "cannot open (/a/b)"; the sum is cut again
  // because the path lengthens it.
  return cwexception_detail::cut(message_ + QStringLiteral(" (") + path_ + QLatin1Char(')'));
}

CWException& CWException::setSystemError(int error) {
  systemError_ = error;
  return *this;
}

namespace cwexception_detail {
QString cut(QString text) {
  if (text.size() > CWException::maxMessageLength) text.truncate(CWException::maxMessageLength);
  return text;
}
}  // namespace cwexception_detail

void throwCode(int code) { throw CWException(QString(), code); }

QString getExceptionText(const std::exception& e) {
  if (const auto* cw = dynamic_cast<const CWException*>(&e)) return cw->message();
  return QString::fromUtf8(e.what()).left(1000);
}
