/*
 * Builds and reads the header that stands before a resource fork. Both functions put the Finder
 * information at 32, so what one writes the other returns, filled up with zeros if it was shorter
 * than 32 bytes.
 */
#include "platform/streams/EtherShare.h"

#include "platform/Format.h"
#include "platform/streams/AfpInfo.h"
#include "platform/streams/BigEndian.h"
#include "platform/streams/FormatError.h"

#include <algorithm>

namespace platform::streams {

QByteArray etherShareHeader(QByteArrayView finderInfo) {
  QByteArray header;
  appendBig32(header, etherShareMagic);
  appendBig32(header, 0);
  appendBig16(header, 0x0102);
  header.resize(32, '\0');
  header.append(finderInfo.data(), std::min(finderInfo.size(), AfpInfo::finderInfoSize));
  header.resize(etherShareHeaderSize, '\0');
  return header;
}

QByteArray etherShareFinderInfo(QByteArrayView head, qint64 length) {
  // The Finder information ends at byte 64, so this check keeps the slice below inside head.
  if (length < 64 || head.size() < 64) throw FormatError(formatText("Wrong filelen %lu", length));
  const std::uint32_t magic = readBig32(head, 0);
  if (magic != etherShareMagic) throw FormatError(formatText("Wrong magic in ethershare resource file %x", magic));
  return head.sliced(32, AfpInfo::finderInfoSize).toByteArray();
}

}  // namespace platform::streams
