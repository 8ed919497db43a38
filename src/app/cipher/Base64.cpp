/*
 * Converts bytes to Base64 text and back. encodeWide() encodes each UTF-16 unit as two bytes, low
 * byte first, whereas decodeWide() only narrows the Base64 text itself and returns plain bytes.
 * All decoding goes through decodeGroups(), which rejects nothing and reads unknown characters as
 * zero bits. decode() keeps the zero bytes that padding stands for; decodeExact() cuts them off.
 */
#include "app/cipher/Base64.h"

#include <array>
#include <cstdint>

namespace base64 {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Both markers lie above 63, the highest value a character can decode to.
constexpr std::uint8_t padding = 255;
constexpr std::uint8_t invalid = 254;

// Bit 7 of a character is ignored for alphabet characters, as the stored
// values of older files may rely on it.
constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = invalid;
  for (std::uint8_t v = 0; v < 64; ++v) {
    const auto c = static_cast<std::uint8_t>(alphabet[v]);
    table[c] = v;
    table[c + 128] = v;
  }
  table['='] = padding;
  table['=' + 128] = padding;
  return table;
}
constexpr auto decodeTable = makeDecodeTable();

// Codes 7 to 13 include bell and backspace besides tab and the line breaks.
bool isWhitespace(char c) { return (c >= 7 && c <= 13) || c == ' '; }

// Decoded bytes and the number of them that padding stands for.
QByteArray decodeGroups(QByteArrayView text, qsizetype* padded) {
  QByteArray kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (!isWhitespace(c)) kept.append(c);
  }
  // Rounding up gives an incomplete last group its three bytes too, its missing characters being
  // read as padding: "QUI" yields 'A', 'B' and a zero byte, with one byte counted as padded.
  const qsizetype groups = (kept.size() + 3) / 4;
  QByteArray out(groups * 3, Qt::Uninitialized);
  qsizetype padCount = 0;
  for (qsizetype g = 0; g < groups; ++g) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      const qsizetype at = g * 4 + i;
      std::uint8_t v = at < kept.size() ? decodeTable[static_cast<std::uint8_t>(kept[at])] : padding;
      if (v == padding) {
        // Only the last group counts; an '=' further up just adds zero bits.
        if (g == groups - 1) ++padCount;
        v = 0;
      } else if (v == invalid) {
        // An unknown character still takes its place in the group, so the characters after it keep
        // their positions.
        v = 0;
      }
      bits = (bits << 6) | v;
    }
    out[g * 3] = static_cast<char>(bits >> 16);
    out[g * 3 + 1] = static_cast<char>(bits >> 8);
    out[g * 3 + 2] = static_cast<char>(bits);
  }
  // A group gives at most two padded bytes: "Q===" has three padding characters but still leaves
  // one byte.
  if (padded) *padded = std::min<qsizetype>(padCount, 2);
  return out;
}

}  // namespace

QByteArray encode(QByteArrayView bytes) {
  QByteArray text;
  // Four characters for each group of three bytes begun: 4 bytes need 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t bits = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    text.append(alphabet[bits >> 18]);
    text.append(alphabet[(bits >> 12) & 63]);
    text.append(alphabet[(bits >> 6) & 63]);
    text.append(alphabet[bits & 63]);
  }
  if (const qsizetype rest = n - i; rest > 0) {
    // Missing bytes count as zero bits: the single byte 'A' (0x41) gives 16 and 16, so "QQ==".
    const std::uint32_t bits = (p[i] << 16) | (rest == 2 ? p[i + 1] << 8 : 0);
    text.append(alphabet[bits >> 18]);
    text.append(alphabet[(bits >> 12) & 63]);
    text.append(rest == 2 ? alphabet[(bits >> 6) & 63] : '=');
    text.append('=');
  }
  return text;
}

QByteArray encodeWide(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size() * 2);
  for (QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  return encode(bytes);
}

QByteArray decode(QByteArrayView text) { return decodeGroups(text, nullptr); }

QByteArray decodeWide(const QString& text) {
  QByteArray narrow;
  narrow.reserve(text.size());
  for (QChar c : text) narrow.append(static_cast<char>(c.unicode() & 0xFF));
  return decode(narrow);
}

QByteArray decodeExact(QByteArrayView text) {
  qsizetype padded = 0;
  QByteArray bytes = decodeGroups(text, &padded);
  bytes.chop(padded);
  return bytes;
}

}  // namespace base64
