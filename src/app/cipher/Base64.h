// Base64 with the standard alphabet and '=' padding, never with line breaks:
// stored passwords, byte-valued attributes of the settings and data files,
// payloads of queued packages. Results are returned by value, so any thread
// may use it at any time.
#pragma once

#include <QByteArray>
#include <QString>

namespace base64 {

QByteArray encode(QByteArrayView bytes);
// The UTF-16LE code units of the text, without a terminator.
QByteArray encodeWide(const QString& text);

// Whitespace (bytes 7-13 and 32) is skipped anywhere. Every group of four
// characters yields three bytes, also a group ending in padding (the padding
// bytes are zero), so readers that need the exact length carry it themselves.
// A last group of fewer than four characters is read as if padded; characters
// outside the alphabet count as zero bits. Decoding never fails.
QByteArray decode(QByteArrayView text);
// Keeps the low byte of every UTF-16 code unit (no code-page conversion) and
// decodes the result.
QByteArray decodeWide(const QString& text);

// As decode, but without the zero bytes that stand for padding.
QByteArray decodeExact(QByteArrayView text);

}  // namespace base64
