/*
 * Reads font dictionaries into immutable fonts that split shown strings into codes, advances and
 * text. The builder resolves encodings, widths, text maps and the embedded program up front, so
 * decoding a string needs no access to the document. CMaps and width arrays are kept in the
 * FontReading passed to each build, which lets fonts that name the same object share one parsed
 * result and charges its budget once for it. Missing or malformed parts mostly fall back to
 * defaults, some with a line in the problem list, while an oversized map stream ends the build
 * with StreamTooLarge.
 */
#include "pdf/PdfTextFont.h"

#include "pdf/CMapParser.h"
#include "pdf/CappedBuffer.h"
#include "pdf/GlyphNames.h"
#include "pdf/QpdfText.h"
#include "pdf/StandardFontMetrics.h"

#include <qpdf/QPDFExc.hh>

#include <algorithm>
#include <iterator>
#include <memory>

namespace pdf {

namespace {

// Searched both ways, from letters to character and back, so each letter sequence may stand here
// only once.
constexpr std::array<Ligature, 12> ligatureTable = {{
    {0x0132, "IJ"},
    {0x0133, "ij"},
    {0x0152, "OE"},
    {0x0153, "oe"},
    {0x1D6B, "ue"},
    {0xFB00, "ff"},
    {0xFB01, "fi"},
    {0xFB02, "fl"},
    {0xFB03, "ffi"},
    {0xFB04, "ffl"},
    {0xFB05, "ft"},
    {0xFB06, "st"},
}};

// Maps and programs larger than this are refused (no real font needs it).
constexpr qsizetype maxCMapBytes = 8 * 1024 * 1024;
// Width arrays of composite fonts: entries beyond this many in all (items
// and ranges together: a few bytes of ranges stand for billions of glyphs)
// are ignored.
constexpr int maxWidthEntries = 65536;
// The order counts: the builder takes its program details from the first of these keys that holds
// a stream.
constexpr const char* fontFileKeys[] = {"/FontFile", "/FontFile2", "/FontFile3"};

// A mapped text of several letters that a ligature stands for becomes that
// ligature, so that one glyph stays one character.
QString foldLigature(const QString& text) {
  // The shortest entries have two letters. The whole text must match: "fi" becomes U+FB01, but
  // "fix" stays as it is.
  if (text.size() < 2) return text;
  for (const Ligature& l : ligatureTable) {
    if (text == QLatin1String(l.letters)) return QString(QChar(l.character));
  }
  return text;
}

// Drops the leading slash that qpdf keeps in names, so callers compare with plain "Type0".
// Anything but a name gives an empty array, which the encoding code takes as "none named".
QByteArray nameOf(QPDFObjectHandle object) {
  return object.isName() ? QByteArray::fromStdString(object.getName()).mid(1) : QByteArray();
}

// The writing mode of an embedded CMap's own text ("/WMode 1 def").
bool writesVertically(const QByteArray& cmap) {
  const qsizetype at = cmap.indexOf("/WMode");
  if (at < 0) return false;
  qsizetype i = at + 6;
  while (i < cmap.size() && (cmap[i] == ' ' || cmap[i] == '\n' || cmap[i] == '\r' || cmap[i] == '\t')) ++i;
  return i < cmap.size() && cmap[i] == '1';
}

// The vertical advances of /W2 (c [w1y v1x v1y ...] or first last w1y v1x
// v1y), as advances down the page; entries beyond `budget` in all are not
// read. True when some were cut.
bool readVerticalAdvances(QPDFObjectHandle w2, int& budget, QHash<std::uint32_t, double>& advances) {
  const int n = w2.isArray() ? std::min(w2.getArrayNItems(), maxWidthEntries) : 0;
  for (int i = 0; i < n;) {
    const double first = numberOf(w2.getArrayItem(i), -1);
    // An item that is not a number, or is negative, ends the reading; the advances found so far
    // stay.
    if (first < 0) return false;
    QPDFObjectHandle next = w2.getArrayItem(i + 1);
    if (next.isArray()) {
      // The integer division drops an incomplete last triple. Of each triple just the first number
      // is used, its sign turned: -900 becomes an advance of 900 down the page.
      const int triples = next.getArrayNItems() / 3;
      const int m = std::min(triples, budget);
      for (int k = 0; k < m; ++k) advances.insert(std::uint32_t(first) + std::uint32_t(k), -numberOf(next.getArrayItem(3 * k)));
      budget -= m;
      if (m < triples) return true;
      i += 2;
    } else {
      const double last = numberOf(next, -1);
      const double advance = -numberOf(w2.getArrayItem(i + 2));
      if (last < first) return false;
      double cid = first;
      // The budget bounds the loop however large `last` is. With 10 entries left, the range 5 to
      // 20 sets CIDs 5 to 14 and stops with cid at 15, which the next line reports as cut.
      for (; cid <= last && budget > 0; ++cid, --budget) advances.insert(std::uint32_t(cid), advance);
      if (cid <= last) return true;
      i += 5;
    }
  }
  return false;
}

// A CMap stream, parsed once however many fonts name it.
const FontReading::Map& sharedMap(QPDFObjectHandle stream, FontReading& reading) {
  // The key is the object's address, so two fonts that refer to the same stream meet in one entry.
  auto [entry, isNew] = reading.maps.try_emplace(stream.getObjectPtr());
  FontReading::Map& known = entry->second;
  // A stream that could not be used is also remembered, with a null map, and is not parsed again.
  // Callers must check for that null.
  if (!isNew) return known;
  // Holding the object keeps its address from being reused by another one while it serves as the
  // key.
  known.held = stream;
  bool ok = false;
  const QByteArray bytes = streamData(stream, maxCMapBytes, &ok);
  // Kept apart from the map, so the writing mode still counts when the map itself turns out
  // unusable.
  known.vertical = writesVertically(bytes);
  CMap parsed = CMap::parse(bytes);
  // Either content is enough to keep the map, because the two uses differ: a ToUnicode map needs
  // mappings, an encoding needs code space ranges. The builder checks for the one it wants.
  if (ok && (!parsed.empty() || parsed.hasCodeSpace())) {
    reading.budget.addMapEntries(parsed.entryCount());
    known.map = std::make_shared<const CMap>(std::move(parsed));
  }
  return known;
}

// The widths of a /W array (c [w1 w2 ...] and first last w), read once
// however many fonts name it; at most `maxWidthEntries`, items and ranges
// together (the rest take the default width).
const FontReading::Widths& sharedWidths(QPDFObjectHandle w, FontReading& reading) {
  auto [entry, isNew] = reading.widthTables.try_emplace(w.getObjectPtr());
  FontReading::Widths& table = entry->second;
  if (!isNew) return table;
  table.held = w;
  const int n = w.isArray() ? std::min(w.getArrayNItems(), maxWidthEntries) : 0;
  int budget = maxWidthEntries;
  // For example, "3 [500 600] 10 20 250" gives CID 3 the width 500, CID 4 the width 600 and CIDs
  // 10 to 20 the width 250. A malformed item ends the reading and keeps what came before it.
  for (int i = 0; i < n && !table.cut;) {
    const double first = numberOf(w.getArrayItem(i), -1);
    if (first < 0) break;
    QPDFObjectHandle next = w.getArrayItem(i + 1);
    if (next.isArray()) {
      const int m = std::min(next.getArrayNItems(), budget);
      for (int k = 0; k < m; ++k) table.widths.insert(std::uint32_t(first) + std::uint32_t(k), numberOf(next.getArrayItem(k)));
      table.cut = m < next.getArrayNItems();
      budget -= m;
      i += 2;
    } else {
      const double last = numberOf(next, -1);
      const double width = numberOf(w.getArrayItem(i + 2));
      if (last < first) break;
      double cid = first;
      for (; cid <= last && budget > 0; ++cid, --budget) table.widths.insert(std::uint32_t(cid), width);
      // Still being inside the range means the budget ran out; the flag also ends the outer loop.
      table.cut = cid <= last;
      i += 3;
    }
  }
  // Charged once per array, since later fonts return early above.
  reading.budget.addWidthEntries(table.widths.size());
  return table;
}

bool descriptorEmbeds(QPDFObjectHandle descriptor) {
  if (!descriptor.isDictionary()) return false;
  return std::any_of(std::begin(fontFileKeys), std::end(fontFileKeys),
                     [&](const char* key) { return descriptor.getKey(key).isStream(); });
}

}  // namespace

// Looks at the font's own descriptor first, then at that of the first descendant, where a
// composite font keeps it. Nothing is decoded, so this needs no FontReading.
bool TextFontBuilder::embedsProgram(QPDFObjectHandle dict) {
  if (!dict.isDictionary()) return false;
  if (descriptorEmbeds(dict.getKey("/FontDescriptor"))) return true;
  QPDFObjectHandle descendants = dict.getKey("/DescendantFonts");
  if (!descendants.isArray() || descendants.getArrayNItems() == 0) return false;
  QPDFObjectHandle cidFont = descendants.getArrayItem(0);
  return cidFont.isDictionary() && descriptorEmbeds(cidFont.getKey("/FontDescriptor"));
}

// The result points into the static table, so it stays valid and must not be freed.
const Ligature* ligatureOf(QChar character) {
  for (const Ligature& l : ligatureTable) {
    if (l.character == character.unicode()) return &l;
  }
  return nullptr;
}

// Returns the fallback for anything that is not a finite number. Callers pass -1 where a negative
// value cannot be valid, to tell a missing number from a real 0.
double numberOf(QPDFObjectHandle object, double fallback) {
  double value = fallback;
  if (object.getValueAsNumber(value) && std::isfinite(value)) return value;
  return fallback;
}

// Gives the stream's data with its general-purpose filters undone. There are three outcomes: the
// bytes with `ok` set, an empty array with `ok` false for an unreadable stream, and StreamTooLarge
// beyond the limit. `ok` is what tells an empty stream from a failed one.
QByteArray streamData(QPDFObjectHandle stream, qsizetype limit, bool* ok) {
  if (ok) *ok = false;
  if (!stream.isStream()) return {};
  // Capped while the filters inflate, not measured after.
  CappedBuffer buffer("stream", std::size_t(limit));
  try {
    if (!stream.pipeStreamData(&buffer, 0, qpdf_dl_generalized, false, false) && !buffer.exceeded()) return {};
  } catch (const std::exception&) {
    // An exception after the limit was passed goes on to the StreamTooLarge below; any other means
    // the data cannot be read.
    if (!buffer.exceeded()) return {};
  }
  if (buffer.exceeded()) throw StreamTooLarge(std::size_t(limit));
  if (ok) *ok = true;
  return buffer.bytes();
}

TextFont::TextFont() = default;
TextFont::~TextFont() = default;

std::vector<TextGlyph> TextFont::decode(const QByteArray& bytes) const {
  std::vector<TextGlyph> glyphs;
  glyphs.reserve(std::size_t(bytes.size()));
  if (!composite_) {
    for (const char b : bytes) {
      const int code = static_cast<unsigned char>(b);
      // The scale is applied here and not in the stored widths; it differs from 1 just for Type 3
      // fonts.
      glyphs.push_back({std::uint32_t(code), 1, simpleTexts_[std::size_t(code)],
                        simpleWidths_[std::size_t(code)] * widthScale_, code == 32});
    }
    return glyphs;
  }
  // The step is the code's own length, so the loop relies on codeLength() returning at least 1.
  for (qsizetype i = 0; i < bytes.size();) {
    const int length = encoding_->codeLength(bytes.constData() + i, bytes.size() - i);
    std::uint32_t code = 0;
    // The first byte is the highest: 0x01 0x2C gives 300. The second condition stops at the end of
    // a string that breaks off inside a code.
    for (int k = 0; k < length && i + k < bytes.size(); ++k) code = (code << 8) | static_cast<unsigned char>(bytes[i + k]);
    TextGlyph glyph;
    glyph.code = code;
    glyph.length = length;
    // A code the encoding does not map is shown as CID 0 and takes that glyph's width.
    const std::uint32_t cid = encoding_->cid(code, length).value_or(0);
    glyph.width = vertical_ ? cidVerticalAdvances_.value(cid, defaultVerticalAdvance_) : cidWidths_.value(cid, defaultWidth_);
    // A two-byte code of value 32 does not count, as the format applies word spacing to the
    // single-byte code alone.
    glyph.wordSpace = length == 1 && code == 32;
    if (toUnicode_) glyph.text = foldLigature(toUnicode_->text(code, length).value_or(QString()));
    // Without a text the glyph still gets one character, so that no glyph vanishes from the text.
    if (glyph.text.isEmpty()) glyph.text = QString(QChar(0xFFFD));
    glyphs.push_back(std::move(glyph));
    i += length;
  }
  return glyphs;
}

std::shared_ptr<const TextFont> TextFontBuilder::build(QPDFObjectHandle dict, QStringList& problems,
                                                      FontReading& reading) {
  reading.budget.addFont();
  auto font = std::make_shared<TextFont>();
  // The caller gets a usable font, not null: it decodes each byte to a glyph of width 0 with empty
  // text.
  if (!dict.isDictionary()) {
    problems << QStringLiteral("A font is not a dictionary");
    return font;
  }
  font->baseFont_ = nameOf(dict.getKey("/BaseFont"));
  const QByteArray subtype = nameOf(dict.getKey("/Subtype"));

  if (QPDFObjectHandle map = dict.getKey("/ToUnicode"); map.isStream()) {
    const std::shared_ptr<const CMap>& parsed = sharedMap(map, reading).map;
    // A map with nothing but code space ranges is no help for text and is reported like an
    // unreadable one. One-byte fonts then go by glyph names, composite ones by U+FFFD.
    if (parsed && !parsed->empty()) font->toUnicode_ = parsed;
    if (!font->toUnicode_) {
      problems << QStringLiteral("The ToUnicode map of font %1 cannot be read").arg(QString::fromLatin1(font->baseFont_));
    }
  }

  QPDFObjectHandle descriptor = dict.getKey("/FontDescriptor");
  if (subtype == "Type0") {
    font->composite_ = true;
    QPDFObjectHandle encoding = dict.getKey("/Encoding");
    if (encoding.isStream()) {
      const FontReading::Map& map = sharedMap(encoding, reading);
      const bool usable = map.map && map.map->hasCodeSpace();
      // An encoding is set on both paths, before the descendant is looked at, because decode()
      // uses it unchecked for composite fonts.
      font->encoding_ = usable ? map.map : std::make_shared<const CMap>(CMap::identity());
      // Either the stream's dictionary or the CMap's own text can make the font vertical.
      font->vertical_ = numberOf(encoding.getDict().getKey("/WMode")) == 1 || map.vertical;
    } else {
      // Identity-H/V; other predefined maps are taken as two-byte codes.
      font->encoding_ = std::make_shared<const CMap>(CMap::identity());
      font->vertical_ = nameOf(encoding).endsWith("-V");
    }
    QPDFObjectHandle descendants = dict.getKey("/DescendantFonts");
    QPDFObjectHandle cidFont = descendants.isArray() && descendants.getArrayNItems() > 0 ? descendants.getArrayItem(0)
                                                                                         : QPDFObjectHandle::newNull();
    if (cidFont.isDictionary()) {
      font->defaultWidth_ = numberOf(cidFont.getKey("/DW"), 1000);
      // Replaces the outer font's descriptor, so that the program details at the end come from the
      // descendant.
      descriptor = cidFont.getKey("/FontDescriptor");
      const FontReading::Widths& widths = sharedWidths(cidFont.getKey("/W"), reading);
      font->cidWidths_ = widths.widths;
      bool cut = widths.cut;
      // Vertical advances get what the widths left over: after 60000 widths, 5536 entries remain.
      int budget = maxWidthEntries - int(widths.widths.size());
      if (font->vertical_) {
        if (QPDFObjectHandle dw2 = cidFont.getKey("/DW2"); dw2.isArray() && dw2.getArrayNItems() == 2) {
          // The second number is the advance, so [880 -1000] gives 1000 down the page.
          font->defaultVerticalAdvance_ = -numberOf(dw2.getArrayItem(1), -1000);
        }
        // The call must stand before the "||": the other way round, widths already cut would skip
        // reading the advances.
        cut = readVerticalAdvances(cidFont.getKey("/W2"), budget, font->cidVerticalAdvances_) || cut;
        reading.budget.addWidthEntries(font->cidVerticalAdvances_.size());
      }
      if (cut) {
        problems << QStringLiteral("The widths of font %1 go beyond %2 glyphs: the rest take the default width")
                        .arg(QString::fromLatin1(font->baseFont_))
                        .arg(maxWidthEntries);
      }
      if (descriptor.isDictionary()) {
        // For composite fonts the key alone decides the kind. The Subtype of a FontFile3 is not
        // looked at, and subKind stays -1.
        if (descriptor.getKey("/FontFile2").isStream()) font->program_.kind = 4;
        else if (descriptor.getKey("/FontFile3").isStream()) font->program_.kind = 1;
      }
    } else {
      problems << QStringLiteral("The composite font %1 has no descendant font").arg(QString::fromLatin1(font->baseFont_));
    }
  } else {
    // One-byte fonts: the encoding gives each code a glyph name.
    const StandardFontMetrics* standard = standardFontMetrics(font->baseFont_);
    // Glyph name per code: filled from a base encoding first, then overwritten one by one by
    // /Differences.
    std::array<QByteArray, 256> names;
    const StandardFontMetrics* standardEncoding = standardFontMetrics("Helvetica");
    // A name other than the three known ones, or none, falls back to the font's built-in encoding
    // if it is a symbolic standard font, then to Helvetica's built-in encoding, and last to
    // WinAnsi.
    auto baseEncoding = [&](const QByteArray& encodingName) {
      for (int code = 0; code < 256; ++code) {
        if (encodingName == "MacRomanEncoding") {
          names[std::size_t(code)] = macRomanGlyphName(code);
        } else if (encodingName == "WinAnsiEncoding" || encodingName == "PDFDocEncoding") {
          names[std::size_t(code)] = winAnsiGlyphName(code);
        } else if (standard && standard->symbolic) {
          names[std::size_t(code)] = standard->builtInEncoding[std::size_t(code)];
        } else if (standardEncoding) {
          names[std::size_t(code)] = standardEncoding->builtInEncoding[std::size_t(code)];
        } else {
          names[std::size_t(code)] = winAnsiGlyphName(code);
        }
      }
    };
    QPDFObjectHandle encoding = dict.getKey("/Encoding");
    if (encoding.isName()) {
      baseEncoding(nameOf(encoding));
    } else if (encoding.isDictionary()) {
      baseEncoding(nameOf(encoding.getKey("/BaseEncoding")));
      QPDFObjectHandle differences = encoding.getKey("/Differences");
      const int n = differences.isArray() ? std::min(differences.getArrayNItems(), 4096) : 0;
      int code = 0;
      for (int i = 0; i < n; ++i) {
        QPDFObjectHandle item = differences.getArrayItem(i);
        // A number sets the code for the names that follow: [65 /B /C 97 /d] names 65 B, 66 C and
        // 97 d. Names that fall outside 0 to 255 are skipped.
        if (item.isNumber()) code = int(numberOf(item));
        else if (item.isName() && code >= 0 && code < 256) names[std::size_t(code++)] = nameOf(item);
      }
    } else {
      baseEncoding(subtype == "TrueType" ? QByteArray("WinAnsiEncoding") : QByteArray());
    }
    QPDFObjectHandle widths = dict.getKey("/Widths");
    const int firstChar = int(numberOf(dict.getKey("/FirstChar"), 0));
    const double missing = descriptor.isDictionary() ? numberOf(descriptor.getKey("/MissingWidth"), 0) : 0;
    for (int code = 0; code < 256; ++code) {
      const QByteArray& name = names[std::size_t(code)];
      double width = missing;
      const int index = code - firstChar;
      // With a FirstChar of 32, code 65 reads item 33. A code outside the array can still get its
      // width from the standard metrics, by glyph name, before the missing width applies.
      if (widths.isArray() && index >= 0 && index < widths.getArrayNItems()) {
        width = numberOf(widths.getArrayItem(index), missing);
      } else if (standard && !name.isEmpty()) {
        width = standard->widthByName.value(name, missing);
      }
      font->simpleWidths_[std::size_t(code)] = width;
      QString text;
      // The sources are tried from the most to the least specific: the font's own map, the glyph
      // name, the code itself if it is printable ASCII, then U+FFFD.
      if (font->toUnicode_) text = foldLigature(font->toUnicode_->text(std::uint32_t(code), 1).value_or(QString()));
      if (text.isEmpty() && !name.isEmpty()) text = foldLigature(unicodeOfGlyphName(name));
      if (text.isEmpty() && code >= 32 && code < 127) text = QString(QChar(code));
      if (text.isEmpty()) text = QString(QChar(0xFFFD));
      font->simpleTexts_[std::size_t(code)] = text;
    }
    if (!widths.isArray() && !standard) {
      problems << QStringLiteral("Font %1 has no widths").arg(QString::fromLatin1(font->baseFont_));
    }
    if (subtype == "Type3") {
      QPDFObjectHandle matrix = dict.getKey("/FontMatrix");
      // The usual 0.001 gives a factor of 1. A matrix starting with 0.01 gives 10, so a width of
      // 50 counts as 500 thousandths.
      if (matrix.isArray() && matrix.getArrayNItems() == 6) font->widthScale_ = numberOf(matrix.getArrayItem(0), 0.001) * 1000;
      // Set even without a descriptor, since the glyphs of a Type 3 font are defined in its
      // dictionary.
      font->program_.kind = 9;
      font->program_.subKind = 4;
    }
    if (descriptor.isDictionary()) {
      // Any subtype not named here, Type1 included, counts as 3.
      const int typeKind = subtype == "MMType1" ? 0 : subtype == "TrueType" ? 1 : subtype == "Type3" ? 4 : 3;
      if (descriptor.getKey("/FontFile").isStream() || descriptor.getKey("/FontFile2").isStream()) {
        font->program_.kind = 9;
        font->program_.subKind = typeKind;
      } else if (QPDFObjectHandle file3 = descriptor.getKey("/FontFile3"); file3.isStream()) {
        const QByteArray kind3 = nameOf(file3.getDict().getKey("/Subtype"));
        // A FontFile3 with a missing or unknown Subtype gets 5.
        font->program_.kind = kind3 == "Type1C" ? 0 : kind3 == "CIDFontType0C" ? 1 : kind3 == "OpenType" ? 2 : 5;
        font->program_.subKind = typeKind;
      }
    }
  }
  // Serves both kinds of font. The object and generation numbers identify the program's stream,
  // and stay 0 when there is none.
  if (descriptor.isDictionary()) {
    for (const char* key : fontFileKeys) {
      QPDFObjectHandle file = descriptor.getKey(key);
      if (!file.isStream()) continue;
      font->program_.objectId = file.getObjectID();
      font->program_.generation = file.getGeneration();
      QPDFObjectHandle fileDict = file.getDict();
      font->program_.length1 = qint64(numberOf(fileDict.getKey("/Length1")));
      font->program_.length2 = qint64(numberOf(fileDict.getKey("/Length2")));
      font->program_.length3 = qint64(numberOf(fileDict.getKey("/Length3")));
      break;
    }
  }
  return font;
}

}  // namespace pdf
