#include "platform/Format.h"

namespace platform::detail {

std::string formatFailed(const char* format, const char* why) {
  return std::string(format) + " [format error: " + why + ']';
}

}  // namespace platform::detail
