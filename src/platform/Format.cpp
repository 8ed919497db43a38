#include "platform/Format.h"

namespace platform::detail {

QString formatFailed(const char* format, const char* why) {
  return QString::fromUtf8(format) + QStringLiteral(" [format error: ") + QString::fromUtf8(why) +
         QLatin1Char(']');
}

}  // namespace platform::detail
