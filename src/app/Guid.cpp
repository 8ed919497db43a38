/*
 * Converts GUIDs between their 16 stored bytes and the hyphenated text. Reading and writing both
 * go through textOrder, so a value survives the round trip. create, parse and fromString all end
 * in assignString, which does the checking.
 */
#include "app/Guid.h"

#include <QUuid>

namespace {

// Text order of the 16 bytes: the first three fields are stored
// little-endian in the Windows layout but written most significant first.
constexpr std::array<int, 16> textOrder = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr std::array<int, 4> hyphenAt = {8, 13, 18, 23};

int hexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

CGuid CGuid::create() {
  const QUuid uuid = QUuid::createUuid();
  CGuid guid;
  guid.assignString(uuid.toString(QUuid::WithoutBraces));
  return guid;
}

bool CGuid::assignString(QStringView text) {
  // Cleared first and set only after the whole text has parsed, so a bad digit near the end leaves
  // a zero GUID and not a half-read one.
  bytes_ = {};
  if (text.size() != 36) return false;
  Bytes parsed{};
  int pos = 0;
  for (int i = 0; i < 16; ++i) {
    for (int h : hyphenAt) {
      if (pos == h) {
        if (text[pos] != u'-') return false;
        ++pos;
      }
    }
    const int high = hexValue(text[pos].unicode());
    const int low = hexValue(text[pos + 1].unicode());
    if (high < 0 || low < 0) return false;
    // The first pair goes to byte 3: "1a2b3c4d" is stored as 4d 3c 2b 1a.
    parsed[textOrder[i]] = static_cast<std::uint8_t>(high * 16 + low);
    pos += 2;
  }
  bytes_ = parsed;
  return true;
}

bool CGuid::parse(QStringView text) {
  if (text.size() < 36) {
    bytes_ = {};
    return false;
  }
  // 38 characters less the two ends leave 36; other lengths fail in assignString.
  if (text.front() == u'{') return assignString(text.mid(1, text.size() - 2));
  return assignString(text);
}

CGuid CGuid::fromString(QStringView text) {
  CGuid guid;
  guid.parse(text);
  return guid;
}

QString CGuid::toString() const {
  static constexpr char digits[] = "0123456789abcdef";
  QString text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.append(u'-');
    const std::uint8_t b = bytes_[textOrder[i]];
    text.append(QLatin1Char(digits[b >> 4]));
    text.append(QLatin1Char(digits[b & 15]));
  }
  return text;
}
