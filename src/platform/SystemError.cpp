#include "platform/SystemError.h"

#include <cstring>

namespace platform {

QString systemErrorText(int errorNumber) {
  if (errorNumber == 0) return QStringLiteral("Success");
  char buffer[512];
  // The GNU strerror_r returns the text, which need not be in the buffer.
  const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
  QString result = QString::fromLocal8Bit(text);
  while (!result.isEmpty() && result.back().unicode() < 32) result.chop(1);
  return result;
}

}  // namespace platform
