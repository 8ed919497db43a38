// EtherShare resource files (".rsrc/<name>" on FTP servers of that file
// server): a 512-byte header with the Finder information at 32, then the
// resource fork byte for byte.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace platform::streams {

inline constexpr qsizetype etherShareHeaderSize = 512;
inline constexpr std::uint32_t etherShareMagic = 0x03681093;

// The header for a file with this Finder information (32 bytes).
QByteArray etherShareHeader(QByteArrayView finderInfo);
// The Finder information of a resource file's first bytes (at least 64);
// throws FormatError "Wrong filelen %lu" or "Wrong magic in ethershare
// resource file %x". `length` is the whole file's.
QByteArray etherShareFinderInfo(QByteArrayView head, qint64 length);

}  // namespace platform::streams
