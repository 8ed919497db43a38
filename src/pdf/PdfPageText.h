// The text operations of a page, read by our own interpreter of the page's
// content stream: for each operation that shows text (Tj, TJ, ' and ") the
// text state it runs in and its strings with their glyphs, and where the
// operation stands in the content so that it can be rewritten.
//
// Bad content never stops the reading: unbalanced q/Q, BT without ET, an
// unknown font or a broken map skip what they concern and add a line to
// `problems`.
#pragma once

#include "pdf/PdfDocument.h"
#include "pdf/PdfTextFont.h"
#include "pdf/TextMatrix.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace pdf {

// The graphics and text state an operation shows its text in.
struct TextState {
  TextMatrix ctm;          // current transformation matrix
  TextMatrix textMatrix;   // Tm at the start of the operation's first string
  TextMatrix lineMatrix;   // Tlm
  double fontSize = 0;     // Tf size (text space)
  double charSpacing = 0;  // Tc
  double wordSpacing = 0;  // Tw
  double horizontalScaling = 100;  // Tz, in percent
  double rise = 0;         // Ts
  double leading = 0;      // TL
  int renderMode = 0;      // Tr
  QByteArray fontResource;  // the font's name in the page resources (without "/")
  std::shared_ptr<const TextFont> font;
  // The fill colour as the content set it (colour-space and colour
  // operators, ready to be written again) and as RGB (0x00BBGGRR).
  QByteArray fillColourOperators;
  std::uint32_t fillColour = 0;

  // Positions along the line: to the right in text space, or for a
  // vertical font down its y axis (the format's vertical mode: no
  // horizontal scaling, and Tc and Tw add to the upward move).
  bool vertical() const { return font && font->vertical(); }
  TextMatrix along(double s) const { return vertical() ? TextMatrix::translation(0, -s) : TextMatrix::translation(s, 0); }
  // The move along the line after a glyph, spacing included.
  double advance(const TextGlyph& glyph) const {
    const double spacing = charSpacing + (glyph.wordSpace ? wordSpacing : 0);
    if (vertical()) return glyph.width / 1000 * fontSize - spacing;
    return (glyph.width / 1000 * fontSize + spacing) * horizontalScaling / 100;
  }
  // Character spacing along the line.
  double spacingAlong() const { return vertical() ? -charSpacing : charSpacing * horizontalScaling / 100; }
  // A TJ number as a move back along the line, and back.
  double kerningOf(double number) const {
    return vertical() ? -number / 1000 * fontSize : number / 1000 * fontSize * horizontalScaling / 100;
  }
  double numberOfKerning(double kerning) const {
    const double unit = vertical() ? -fontSize / 1000 : fontSize * horizontalScaling / 100000;
    return unit != 0 ? kerning / unit : 0;
  }
};

// One string of an operation: a Tj string or one string of a TJ array.
struct TextEntry {
  double kerning = 0;  // the array numbers before it, in text space (the position along the line moves back by it)
  QByteArray bytes;    // the string's bytes as they stand
  std::vector<TextGlyph> glyphs;
  double advance = 0;  // advance along the line in text space, spacing and scaling included
};

struct TextOperation {
  int index = 0;           // ordinal among the page's text-showing operations
  // 0: the page's own content. Otherwise the ordinal of the form or the
  // annotation's appearance it was read from, in the order they were drawn
  // (its offset and length are in that stream, not in `content`).
  int source = 0;
  qsizetype offset = 0;    // where the operation (its operands first) starts in the content
  qsizetype length = 0;    // bytes up to the end of its operator
  QByteArray op;           // "Tj", "TJ", "'" or "\""
  TextState state;         // the state its first string is shown in
  std::vector<TextEntry> entries;
  double trailingKerning = 0;  // numbers after the last string (text space, along the line)
  // Tm after the operation (the next operation starts here).
  TextMatrix endMatrix;
};

struct PageText {
  QByteArray content;  // the page's content streams, joined
  std::vector<TextOperation> operations;
  QStringList problems;
};

// Reads the text operations of page `page` (1 is the first): its own
// content, the forms it draws (Do) with their matrices and resources, and
// the normal appearances of its annotations that are shown, each fitted to
// its rectangle; all in the order they are drawn. Throws
// PdfError for a page outside the document, and StreamTooLarge when the
// page's content or a font's map decodes past its limit.
PageText readPageText(const PdfDocument& document, int page = 1);

// The page position (default user space) of every glyph origin of the page,
// with its character and its advance end: the text layer's view of the
// page, for checks against other readers. A vertical font's origin is the
// point its glyph hangs from, the middle of its top.
struct PlacedGlyph {
  QString text;
  Point origin, end;
  double fontSize = 0;  // effective size on the page
};
std::vector<PlacedGlyph> placeGlyphs(const PageText& page);

}  // namespace pdf
