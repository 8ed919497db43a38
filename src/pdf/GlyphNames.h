// Character names of fonts and the single-byte encodings of the format,
// mapped to Unicode: enough for the Latin text fonts print work meets, the
// "uniXXXX" and "uXXXX" forms and ligature names such as "f_i".
#pragma once

#include <QByteArray>
#include <QString>

namespace pdf {

// The Unicode text of a glyph name; empty when the name is unknown.
QString unicodeOfGlyphName(const QByteArray& name);
// The glyph name of a character of WinAnsiEncoding (codes 32 to 255);
// empty for an unused code.
QByteArray winAnsiGlyphName(int code);
// The glyph name of a character of MacRomanEncoding (codes 32 to 255);
// empty for an unused code.
QByteArray macRomanGlyphName(int code);
// The character of a WinAnsiEncoding code (0 when unused).
char16_t winAnsiUnicode(int code);
// The glyph name of a Unicode character (the standard name where the
// character has one, else "uniXXXX").
QByteArray glyphNameOfUnicode(char16_t u);

}  // namespace pdf
