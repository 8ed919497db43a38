// The "VandrelHash" stream every copied file carries, kept on Linux as the
// extended attribute user.VandrelHash: 44 bytes, little-endian:
//   0  32  the md5 as 32 upper-case hexadecimal digits, one byte each (ASCII)
//  32   4  the CRC-32 of the content
//  36   8  the modification time, seconds since 1970-01-01 UTC (signed)
// The size and the field offsets are those readers of the stream expect; the
// digest text is stored whole (see docs/copy-engine.md).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace copyengine {

inline constexpr const char* hashStreamAttribute = "user.VandrelHash";
inline constexpr int hashStreamSize = 44;

struct HashStream {
  QString md5;  // 32 upper-case hexadecimal digits
  std::uint32_t crc32 = 0;
  qint64 modified = 0;

  friend bool operator==(const HashStream&, const HashStream&) = default;
};

// Nothing when the md5 is not 32 hexadecimal digits.
std::optional<QByteArray> encodeHashStream(const HashStream& stream);
// Nothing unless the bytes are exactly 44 with a hexadecimal digest.
std::optional<HashStream> decodeHashStream(const QByteArray& bytes);

// Reads the attribute of a file; nothing when absent or malformed.
std::optional<HashStream> readHashStream(const QString& path);

}  // namespace copyengine
