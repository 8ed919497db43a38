/*
 * Keeps a fixed 60-byte block that is edited in place; input is cut or padded to its field, so no
 * setter changes the length or moves a later field.
 */
#include "platform/streams/AfpInfo.h"

#include <algorithm>

namespace platform::streams {

AfpInfo::AfpInfo() : bytes_(size, '\0') {
  bytes_.replace(0, 4, QByteArray("AFP\0", 4));
  bytes_.replace(4, 4, QByteArray("\0\0\1\0", 4));
}

AfpInfo AfpInfo::fromBytes(QByteArrayView bytes) {
  AfpInfo block;
  block.bytes_ = bytes.first(std::min(bytes.size(), size)).toByteArray();
  block.bytes_.resize(size, '\0');
  return block;
}

void AfpInfo::setFinderInfo(QByteArrayView finderInfo) {
  const qsizetype count = std::min(finderInfo.size(), finderInfoSize);
  bytes_.replace(finderInfoOffset, count, finderInfo.data(), count);
}

void AfpInfo::setCode(qsizetype at, QByteArrayView code) {
  // Codes take exactly four bytes: "ABCDE" becomes "ABCD", "AB" gains two spaces.
  QByteArray four = code.first(std::min<qsizetype>(code.size(), 4)).toByteArray();
  four.resize(4, ' ');
  bytes_.replace(at, 4, four);
}

}  // namespace platform::streams
