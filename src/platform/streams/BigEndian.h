// Big-endian numbers of the Mac formats, read from and written into byte
// arrays at an offset the caller has checked.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <cstdint>

namespace platform::streams {

inline std::uint32_t readBig32(QByteArrayView bytes, qsizetype at) { return qFromBigEndian<quint32>(bytes.data() + at); }
inline std::uint16_t readBig16(QByteArrayView bytes, qsizetype at) { return qFromBigEndian<quint16>(bytes.data() + at); }
inline std::uint32_t readBig24(QByteArrayView bytes, qsizetype at) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return (std::uint32_t(b[0]) << 16) | (std::uint32_t(b[1]) << 8) | b[2];
}

inline void appendBig32(QByteArray& out, std::uint32_t value) {
  char b[4];
  qToBigEndian<quint32>(value, b);
  out.append(b, 4);
}
inline void appendBig16(QByteArray& out, std::uint16_t value) {
  char b[2];
  qToBigEndian<quint16>(value, b);
  out.append(b, 2);
}

}  // namespace platform::streams
