// Inside the PDF layer only: the text layer's qpdf side (fonts from their
// dictionaries, the content of a page).
#pragma once

#include "pdf/CMapParser.h"
#include "pdf/DocumentBudget.h"
#include "pdf/PdfTextFont.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <QStringList>

#include <map>
#include <memory>

namespace pdf {

// What the fonts of one document share while it is read: the maps and
// width tables of objects several fonts name, parsed once (known by their
// object, which the open document keeps), and the document's budget.
struct FontReading {
  struct Map {
    QPDFObjectHandle held;  // keeps the key's object (a direct one too) alive
    std::shared_ptr<const CMap> map;  // null: it cannot be read
    bool vertical = false;  // its text sets writing mode 1
  };
  struct Widths {
    QPDFObjectHandle held;
    QHash<std::uint32_t, double> widths;
    bool cut = false;  // entries past the per-font cap were dropped
  };
  DocumentBudget budget;
  std::map<const QPDFObject*, Map> maps;
  std::map<const QPDFObject*, Widths> widthTables;
};

class TextFontBuilder {
 public:
  // The font of a font dictionary; problems (a broken ToUnicode map, a
  // missing width table) are added to `problems` and the font is still made.
  // Throws DocumentTooLarge when the document passes a cap of `reading`.
  static std::shared_ptr<const TextFont> build(QPDFObjectHandle font, QStringList& problems, FontReading& reading);
  // Whether the font dictionary names an embedded font program (its own
  // descriptor's, or its descendant font's): read without building the font.
  static bool embedsProgram(QPDFObjectHandle font);
};

// The decoded data of a stream; a stream that cannot be decoded gives
// nothing and `ok` false, one that decodes to more than `limit` bytes throws
// StreamTooLarge.
QByteArray streamData(QPDFObjectHandle stream, qsizetype limit, bool* ok = nullptr);

// The number of an object handle (0 for direct objects and non-numbers).
double numberOf(QPDFObjectHandle object, double fallback = 0);

}  // namespace pdf
