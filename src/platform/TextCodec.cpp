/*
 * Converts between QString and two byte forms, little-endian UTF-16 and Windows-1252, one 16-bit
 * unit at a time. Both ANSI directions share one table for the bytes 0x80 to 0x9F: fromAnsi
 * indexes it, toAnsi searches it. A character stored as a surrogate pair therefore becomes two
 * question marks in ANSI.
 */
#include "platform/TextCodec.h"

#include <array>

namespace platform {
namespace {

// Windows-1252 code points 0x80-0x9F; 0 marks the five unassigned bytes.
constexpr std::array<char16_t, 32> cp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ansiByte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  // The five unassigned bytes read as the C1 controls of the same number
  // (fromAnsi) and go back to those bytes: every byte survives a round trip.
  if (c < 0xA0 && cp1252High[c - 0x80] == 0) return static_cast<char>(c);
  // The index found gives the byte: 0x2122 stands at index 25, so it becomes 0x99.
  for (std::size_t i = 0; i < cp1252High.size(); ++i) {
    if (cp1252High[i] == c && c != 0) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

QByteArray toUtf16LE(const QString& text, bool withTerminator) {
  QByteArray bytes;
  bytes.reserve((text.size() + 1) * 2);
  for (QChar c : text) {
    const char16_t u = c.unicode();
    bytes.append(static_cast<char>(u & 0xFF));
    bytes.append(static_cast<char>(u >> 8));
  }
  if (withTerminator) bytes.append(2, '\0');
  return bytes;
}

QString fromUtf16LE(QByteArrayView bytes) {
  QString text;
  text.reserve(bytes.size() / 2);
  // An odd last byte is ignored: 41 00 42 gives "A".
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    // The casts keep bytes from 0x80 up from being sign-extended into the other half.
    const char16_t u = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (u == 0) break;
    text.append(QChar(u));
  }
  return text;
}

QByteArray toAnsi(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (QChar c : text) bytes.append(ansiByte(c.unicode()));
  return bytes;
}

QString fromAnsi(QByteArrayView bytes) {
  QString text;
  text.reserve(bytes.size());
  for (char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    if (u >= 0x80 && u < 0xA0) {
      const char16_t mapped = cp1252High[u - 0x80];
      text.append(QChar(mapped ? mapped : u));
    } else {
      text.append(QChar(u));
    }
  }
  return text;
}

}  // namespace platform
