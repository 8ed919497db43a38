#include "engine/ftp/FtpNames.h"

#include "platform/TextCodec.h"

#include <QStringDecoder>

#include <algorithm>

namespace ftp {
namespace {

bool isValidUtf8(QByteArrayView bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoding runs when its result becomes a QString.
  const QString text = decoder.decode(bytes);
  return !decoder.hasError();
}

}  // namespace

QString decodeServerName(QByteArrayView bytes) {
  return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : platform::fromAnsi(bytes);
}

std::optional<QByteArray> windows1252(const QString& text) {
  QByteArray bytes = platform::toAnsi(text);
  // A character Windows-1252 has no byte for came out as '?'.
  if (bytes.count('?') != text.count(QLatin1Char('?'))) return std::nullopt;
  return bytes;
}

bool hasWindows1252Form(const QString& text) {
  const bool beyondAscii = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; });
  return beyondAscii && windows1252(text).has_value();
}

}  // namespace ftp
