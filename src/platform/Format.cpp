/*
 * Gathers texts in the stack room until one does not fit or is not ASCII, then stays with the heap
 * bytes.
 */
#include "platform/Format.h"

namespace platform::detail {

void Utf8Bytes::add(QStringView text) {
  if (!converted_ && used_ + text.size() <= roomSize) {
    const char16_t* from = text.utf16();
    char* to = room_ + used_;
    qsizetype i = 0;
    for (; i < text.size() && from[i] < 0x80; ++i) to[i] = static_cast<char>(from[i]);
    if (i == text.size()) {
      used_ += i;
      return;
    }
  }
  if (!converted_) {
    // Characters narrowed before a non-ASCII one are not yet in used_, so they are left out here
    // and converted once, with their whole text.
    bytes_ = QByteArray(room_, used_);
    converted_ = true;
  }
  bytes_ += text.toUtf8();
}

std::string formatFailed(const char* format, const char* why) {
  return std::string(format) + " [format error: " + why + ']';
}

}  // namespace platform::detail
