// A Mac file format (AppleDouble, resource fork, EtherShare, PICT) that does
// not hold what its header promises. The text is the message the callers
// trace; nothing in this folder logs.
#pragma once

#include <QString>

#include <stdexcept>

namespace platform::streams {

class FormatError : public std::runtime_error {
 public:
  explicit FormatError(const QString& text) : std::runtime_error(text.toStdString()) {}
  QString text() const { return QString::fromStdString(what()); }
};

}  // namespace platform::streams
