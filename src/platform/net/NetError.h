// The one failure of the socket layer; its kind tells time-out, cancel and
// the rest apart, so callers map it to their own results without reading text.
#pragma once

#include <QString>

#include <cerrno>
#include <stdexcept>

namespace platform::net {

class NetError : public std::runtime_error {
 public:
  enum class Kind { Timeout, Cancelled, Resolve, Connect, Io, Tls };
  NetError(Kind kind, const QString& text, int errorNumber = 0)
      : std::runtime_error(text.toStdString()), kind_(kind), errorNumber_(errorNumber) {}
  // What every wait throws once the client's cancel token is raised.
  static NetError cancelled() { return NetError(Kind::Cancelled, QStringLiteral("aborted"), ECANCELED); }
  Kind kind() const { return kind_; }
  // The errno behind the failure; 0 when none stands behind it.
  int errorNumber() const { return errorNumber_; }

 private:
  Kind kind_;
  int errorNumber_;
};

}  // namespace platform::net
