// Inside the PDF layer only: the text layer's qpdf side (fonts from their
// dictionaries, the content of a page).
#pragma once

#include "pdf/PdfTextFont.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <QStringList>

#include <memory>

namespace pdf {

class TextFontBuilder {
 public:
  // The font of a font dictionary; problems (a broken ToUnicode map, a
  // missing width table) are added to `problems` and the font is still made.
  static std::shared_ptr<const TextFont> build(QPDFObjectHandle font, QStringList& problems);
};

// The decoded data of a stream; a stream that cannot be decoded gives
// nothing and `ok` false, one that decodes to more than `limit` bytes throws
// StreamTooLarge.
QByteArray streamData(QPDFObjectHandle stream, qsizetype limit, bool* ok = nullptr);

// The number of an object handle (0 for direct objects and non-numbers).
double numberOf(QPDFObjectHandle object, double fallback = 0);

}  // namespace pdf
