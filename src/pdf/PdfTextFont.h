// A font of a page as the text layer needs it: how its strings split into
// character codes, each code's advance width and text, and what kind of
// font program it embeds. Built from the font dictionary (inside the layer);
// immutable afterwards.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pdf {

class CMap;

// One glyph of a shown string.
struct TextGlyph {
  std::uint32_t code = 0;
  int length = 1;        // bytes of the code
  QString text;          // usually one character; a ligature is its own character
  // Advance in 1/1000 of the font size along the writing direction: to the
  // right, or for a vertical font down the page (its -w1y, 1000 by default).
  double width = 0;
  bool wordSpace = false;  // the one-byte code 32: word spacing applies
};

// The font program a font embeds. The kinds follow the numbering the
// extraction table uses: FontFile3 subtypes 0 Type1C, 1 CIDFontType0C,
// 2 OpenType (3 and 4 are not met); 9 a FontFile or FontFile2 whose
// sub-kind is the font type (0 MMType1, 1 TrueType, 2 Type0, 3 Type1,
// 4 Type3). -1 when nothing is embedded.
struct FontProgramInfo {
  int kind = -1;
  int subKind = -1;
  int objectId = 0, generation = 0;  // the program's stream
  qint64 length1 = 0, length2 = 0, length3 = 0;
};

class TextFont {
 public:
  TextFont();
  ~TextFont();
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  // The name as the document gives it (BaseFont), with any subset tag.
  const QByteArray& baseFont() const { return baseFont_; }
  std::vector<TextGlyph> decode(const QByteArray& bytes) const;
  bool composite() const { return composite_; }
  // Vertical writing (Identity-V or a CMap of writing mode 1): glyphs
  // advance down the text space's y axis by their vertical metrics.
  bool vertical() const { return vertical_; }
  const FontProgramInfo& program() const { return program_; }

 private:
  friend class TextFontBuilder;
  QByteArray baseFont_;
  bool composite_ = false;
  bool vertical_ = false;
  // The factor from the font's width units to 1/1000 of the font size
  // (1 except for Type 3 fonts, whose matrix sets it).
  double widthScale_ = 1;
  // One-byte fonts.
  std::array<double, 256> simpleWidths_{};
  std::array<QString, 256> simpleTexts_{};
  // Composite fonts: codes -> CIDs -> widths.
  std::shared_ptr<const CMap> encoding_;
  QHash<std::uint32_t, double> cidWidths_;  // implicitly shared by fonts sharing one /W
  double defaultWidth_ = 1000;
  // Vertical fonts: the advances down the page (-w1y of /W2 and /DW2).
  QHash<std::uint32_t, double> cidVerticalAdvances_;
  double defaultVerticalAdvance_ = 1000;
  std::shared_ptr<const CMap> toUnicode_;  // shared by the fonts that share the map
  FontProgramInfo program_;
};

// A ligature character of the text layer and the letters it stands for.
struct Ligature {
  char16_t character;
  const char* letters;
};
// The ligature of `character` (U+0132, U+0133, U+0152, U+0153, U+1D6B and
// U+FB00 to U+FB06), null when it is none.
const Ligature* ligatureOf(QChar character);

}  // namespace pdf
