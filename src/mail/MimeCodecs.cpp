/*
 * Turns texts and bytes into the forms that mail headers and bodies may carry, and reads Base64
 * leniently. The body encoders work on bytes; the functions that fold header text take a QString
 * and cut only between characters. headerPhrase() and headerParameter() both use
 * isPrintableAscii() to choose between a quoted string and an encoded form. Base64Lines alone
 * keeps state between calls: write() as often as needed, then finish() once for the short last
 * line.
 */
#include "mail/MimeCodecs.h"

#include "app/cipher/Base64.h"

#include <QString>

#include <algorithm>

namespace mime {
namespace {

const char hexDigits[] = "0123456789ABCDEF";

void appendEscape(QByteArray& out, unsigned char byte) {
  out += '=';
  out += hexDigits[byte >> 4];
  out += hexDigits[byte & 0x0F];
}

bool isBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The inside of a "Q" encoded word: bytes 0x21-0x7E other than "=", "?"
// and "_" stay, every other byte is "=XX".
void appendQEncoded(QByteArray& out, QByteArrayView bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte <= 0x7E && byte != '=' && byte != '?' && byte != '_') {
      out += c;
    } else {
      appendEscape(out, byte);
    }
  }
}

bool isPrintableAscii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

// RFC 2231's attribute characters: what stands unencoded in an extended value.
bool isAttributeCharacter(unsigned char c) {
  // The characters "*", "'" and "%" are left out because the extended form uses them itself, as
  // section mark, charset delimiter and escape.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         QByteArrayView("!#$&+-.^_`|~").contains(char(c));
}

}  // namespace

QByteArray quotedPrintable(QByteArrayView bytes) {
  constexpr int blankLimit = 64;
  constexpr int breakAt = 65;
  QByteArray out;
  out.reserve(bytes.size() * 3 / 2 + 16);
  int column = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // A blank kept at column 63 brings the line to 64, below the break limit, so no soft break
    // directly follows a raw blank. The longest line comes from an escape begun at column 64: 67
    // characters and the "=", 68 in all.
    const bool plain = (byte >= 0x21 && byte <= 0x7E && byte != '=') || ((byte == ' ' || byte == '\t') && column < blankLimit);
    if (plain) {
      out += c;
      column += 1;
    } else {
      appendEscape(out, byte);
      column += 3;
    }
    if (column >= breakAt) {
      out += "=\r\n";
      column = 0;
    }
  }
  return out;
}

void Base64Lines::emitLine(QByteArrayView line, QByteArray& out) {
  if (started_) out += "\r\n";
  out += base64::encode(line);
  started_ = true;
}

void Base64Lines::write(QByteArrayView bytes, QByteArray& out) {
  if (!pending_.isEmpty()) {
    // Completes the kept bytes to one full line first. With 50 kept and 10 given, 7 fill the line
    // and the other 3 are kept for the next call.
    const qsizetype needed = std::min<qsizetype>(lineBytes - pending_.size(), bytes.size());
    pending_ += bytes.first(needed);
    bytes = bytes.sliced(needed);
    if (pending_.size() < lineBytes) return;
    emitLine(pending_, out);
    pending_.clear();
  }
  // 57 bytes are whole groups of three and give exactly 76 characters, so padding can occur only
  // in the last line.
  while (bytes.size() >= lineBytes) {
    emitLine(bytes.first(lineBytes), out);
    bytes = bytes.sliced(lineBytes);
  }
  pending_ = bytes.toByteArray();
}

void Base64Lines::finish(QByteArray& out) {
  if (!pending_.isEmpty()) emitLine(pending_, out);
  pending_.clear();
}

QByteArray dotStuffed(QByteArrayView text) {
  QByteArray out;
  out.reserve(text.size() + text.size() / 64 + 1);
  // Expects the whole text in one call: its first byte counts as a line start, and a CR LF at the
  // end of one call is not remembered by the next. An undoubled lone dot on a line would end the
  // SMTP data phase.
  if (text.startsWith('.')) out += '.';
  for (qsizetype i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '\n' && i > 0 && text[i - 1] == '\r' && i + 1 < text.size() && text[i + 1] == '.') out += '.';
  }
  return out;
}

QByteArray decodeBase64Lenient(QByteArrayView text) {
  QByteArray alphabetOnly;
  alphabetOnly.reserve(text.size());
  for (const char c : text) {
    if (isBase64Character(c)) alphabetOnly += c;
  }
  // Whole groups only: what a group of one character could carry is no byte.
  const qsizetype rest = alphabetOnly.size() % 4;
  // Padding was filtered out with the other characters and is rebuilt here: "TWE=" shrinks to
  // "TWE", gets its "=" back and decodes to the two bytes "Ma".
  if (rest == 1) alphabetOnly.chop(1);
  if (rest == 2) alphabetOnly += "==";
  if (rest == 3) alphabetOnly += "=";
  return base64::decodeExact(alphabetOnly);
}

QByteArray quotedHeaderText(QByteArrayView text) {
  QByteArray out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\r' || c == '\n' || c == '\0') {
      out += ' ';
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out;
}

QByteArray utf8EncodedWords(const QString& text, int headerNameLength) {
  constexpr qsizetype wordLimit = 75;
  const QByteArray open = "=?utf-8?Q?";
  const QByteArray close = "?=";
  QByteArray out;
  QByteArray word = open;
  qsizetype limit = wordLimit - headerNameLength;
  for (qsizetype i = 0; i < text.size();) {
    // One character: a surrogate pair stays whole.
    const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    QByteArray encoded;
    appendQEncoded(encoded, text.mid(i, length).toUtf8());
    // A word is closed only once it holds a character, so a tight limit cannot produce an empty
    // word here. The frame takes 12 of the 75 characters, which leaves 63 in a later word: ten
    // characters of two UTF-8 bytes need 60, and the eleventh, with 6 more, opens a new word.
    if (word.size() > open.size() && word.size() + encoded.size() + close.size() > limit) {
      out += word + close + "\r\n ";
      word = open;
      limit = wordLimit;
    }
    word += encoded;
    i += length;
  }
  return out + word + close;
}

QByteArray headerParameter(QByteArrayView name, const QString& value, qsizetype lineStart) {
  constexpr qsizetype lineLimit = 78;
  const bool plain = isPrintableAscii(value);
  // The value character by character, each in its final form (a quoted
  // string's escape or a character's percent-encoded UTF-8 bytes), so that
  // no section cuts one.
  QList<QByteArray> units;
  for (qsizetype i = 0; i < value.size();) {
    const qsizetype length = value[i].isHighSurrogate() && i + 1 < value.size() ? 2 : 1;
    const QByteArray bytes = value.mid(i, length).toUtf8();
    i += length;
    if (plain) {
      units << quotedHeaderText(bytes);
      continue;
    }
    QByteArray unit;
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (isAttributeCharacter(byte)) {
        unit += c;
      } else {
        unit += '%';
        unit += hexDigits[byte >> 4];
        unit += hexDigits[byte & 0x0F];
      }
    }
    units << unit;
  }
  const QByteArray charset = plain ? QByteArray() : QByteArray("utf-8''");
  const QByteArray open = plain ? QByteArray("=\"") : QByteArray("*=") + charset;
  const QByteArray close = plain ? QByteArray("\"") : QByteArray();
  // With 30 characters already on the line, a form of 47 still fits, as 30 + 47 + 1 for the ";" is
  // 78; one of 48 is folded.
  const QByteArray whole = name.toByteArray() + open + units.join() + close;
  // On the header line when it fits there with the ";" that may follow.
  if (units.isEmpty() || lineStart + whole.size() + 1 <= lineLimit) return whole;
  // Else RFC 2231 continuations, one folded line each: name*0*=utf-8''...;
  QByteArray out;
  int section = 0;
  for (qsizetype at = 0; at < units.size(); ++section) {
    // Only section 0 names the charset; plain sections are each a quoted string of their own.
    const QByteArray head = name.toByteArray() + '*' + QByteArray::number(section) +
                            (plain ? QByteArray("=\"") : QByteArray("*=") + (section == 0 ? charset : QByteArray()));
    QByteArray line = " " + head;
    // At least one character per section, whatever its length.
    do {
      line += units[at++];
    } while (at < units.size() && line.size() + units[at].size() + close.size() + 1 <= lineLimit);
    out += "\r\n" + line + close + (at < units.size() ? ";" : "");
  }
  return out;
}

QByteArray headerPhrase(const QString& text) {
  // No name may end the header line.
  QString flat = text;
  for (QChar& c : flat) {
    if (c.unicode() < 0x20) c = QLatin1Char(' ');
  }
  // Characters below 0x20 are gone by now, so it is DEL and non-ASCII characters that lead to
  // encoded words. An empty name gives an empty quoted string.
  if (isPrintableAscii(flat)) return '"' + quotedHeaderText(flat.toLatin1()) + '"';
  return utf8EncodedWords(flat, 0);
}

}  // namespace mime
