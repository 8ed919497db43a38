/*
 * Finds a font by family and style, measures it, supplies the bytes to embed, and converts text to
 * and from Windows code pages. A load tries the standard-font metrics first and asks fontconfig
 * when they have no match; the file found is read into memory, opened with FreeType and reduced to
 * widths and descriptor figures in thousandths of the font size. Type 1 files are also split into
 * their portions. The fontconfig and FreeType handles are created on first need and stay in the
 * loader, while the returned fonts hold no handle.
 */
#include "pdf/PdfNamedFont.h"

#include "pdf/GlyphNames.h"
#include "pdf/StandardFontMetrics.h"

#include <QFile>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_ADVANCES_H
#include FT_FONT_FORMATS_H

#include <iconv.h>

#include <cerrno>

namespace pdf {

namespace {

// Font files larger than this are not embedded.
constexpr qint64 maxFontFileBytes = 64 * 1024 * 1024;

// A font described by metrics alone: program() stays empty, so there is nothing to embed. It keeps
// a reference to the metrics, which must outlive it.
class StandardNamedFont : public NamedFont {
 public:
  explicit StandardNamedFont(const StandardFontMetrics& m) : m_(m) {}
  QByteArray baseFont() const override { return m_.baseName; }
  // Widths are stored by glyph name, so the character is translated to its name first; a name
  // without a width gives 0.
  double width(QChar c) const override { return m_.widthByName.value(glyphNameOfUnicode(c.unicode()), 0); }
  Metrics metrics() const override {
    Metrics m;
    m.ascent = m_.ascent;
    m.descent = m_.descent;
    m.capHeight = m_.capHeight;
    for (int i = 0; i < 4; ++i) m.bbox[i] = m_.bbox[std::size_t(i)];
    m.italicAngle = m_.italicAngle;
    return m;
  }

 private:
  const StandardFontMetrics& m_;
};

// A font read from a file. Everything is taken out of the FreeType face beforehand, so the object
// stays valid after the face and the loader are gone.
class FileNamedFont : public NamedFont {
 public:
  FileNamedFont(QByteArray name, QByteArray data, bool cff, std::optional<Type1Lengths> type1, QHash<char16_t, double> widths,
                Metrics metrics)
      : name_(std::move(name)), data_(std::move(data)), cff_(cff), type1_(type1), widths_(std::move(widths)), metrics_(metrics) {}
  QByteArray baseFont() const override { return name_; }
  double width(QChar c) const override { return widths_.value(c.unicode(), 0); }
  QByteArray program() const override { return data_; }
  bool cffOutlines() const override { return cff_; }
  std::optional<Type1Lengths> type1() const override { return type1_; }
  Metrics metrics() const override { return metrics_; }

 private:
  QByteArray name_, data_;
  bool cff_;
  std::optional<Type1Lengths> type1_;
  QHash<char16_t, double> widths_;
  Metrics metrics_;
};

bool isSpace(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The segments of a .pfb file: clear text before the first binary segment,
// the binary segments, and the text after them.
std::optional<std::pair<QByteArray, NamedFont::Type1Lengths>> pfbProgram(const QByteArray& file) {
  QByteArray clear, encrypted, trailer;
  for (qsizetype at = 0; at + 2 <= file.size();) {
    // Each segment starts with 0x80 and a type byte (1 text, 2 binary, 3 end). Types 1 and 2 add a
    // four-byte length, lowest byte first: 80 01 05 00 00 00 announces 5 bytes of text that start
    // at at + 6, and the next segment is at at + 11.
    if (static_cast<unsigned char>(file[at]) != 0x80) return std::nullopt;
    const int type = static_cast<unsigned char>(file[at + 1]);
    if (type == 3) break;
    if (at + 6 > file.size() || (type != 1 && type != 2)) return std::nullopt;
    const auto byte = [&](int i) { return quint32(static_cast<unsigned char>(file[at + 2 + i])); };
    const qint64 length = byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
    // Compared with the bytes left after the header, so a length past the end of the file rejects
    // it instead of yielding a shortened segment.
    if (length > file.size() - at - 6) return std::nullopt;
    const QByteArray segment = file.mid(at + 6, length);
    // Text goes to the clear portion until the first binary segment has arrived, and to the
    // trailer from then on.
    if (type == 2) encrypted += segment;
    else (encrypted.isEmpty() ? clear : trailer) += segment;
    at += 6 + length;
  }
  if (clear.isEmpty() || encrypted.isEmpty()) return std::nullopt;
  return std::make_pair(clear + encrypted + trailer, NamedFont::Type1Lengths{clear.size(), encrypted.size(), trailer.size()});
}

}  // namespace

// Both branches return the joined program with the three lengths that cut it up again, so the
// lengths add up to the size of the bytes.
std::optional<std::pair<QByteArray, NamedFont::Type1Lengths>> type1Program(const QByteArray& file) {
  if (file.startsWith('\x80')) return pfbProgram(file);
  if (!file.startsWith("%!")) return std::nullopt;
  const qsizetype eexec = file.indexOf("eexec");
  if (eexec < 0) return std::nullopt;
  // The white space after "eexec" stays in the clear-text portion; the encrypted portion starts at
  // the first other character.
  qsizetype start = eexec + 5;
  while (start < file.size() && isSpace(file[start])) ++start;
  // The trailer: 512 zeros (with line ends) and "cleartomark" at the end.
  qsizetype end = file.size();
  if (const qsizetype mark = file.lastIndexOf("cleartomark"); mark > start) {
    // Walks back from "cleartomark" over zeros and white space, counting just the zeros and
    // stopping at 512. With fewer than 64 there is no recognisable trailer: `end` stays at the end
    // of the file and the trailer is empty.
    qsizetype zeros = mark, count = 0;
    while (zeros > start && count < 512 && (file[zeros - 1] == '0' || isSpace(file[zeros - 1]))) count += file[--zeros] == '0';
    if (count >= 64) end = zeros;
  }
  const QByteArray clear = file.left(start), trailer = file.mid(end);
  QByteArray encrypted = file.mid(start, end - start);
  // Hexadecimal encrypted text (a .pfa): the format embeds it in binary.
  if (encrypted.size() >= 4 && std::all_of(encrypted.begin(), encrypted.begin() + 4, [](char c) { return hexValue(c) >= 0; })) {
    // Two digits make one byte, the high half first: "4a 6F" gives 4 * 16 + 10 = 74 and 6 * 16 +
    // 15 = 111. Line ends and other characters that are not digits are passed over, also between
    // the two digits of a pair.
    QByteArray binary;
    int high = -1;
    for (const char c : encrypted) {
      const int v = hexValue(c);
      if (v < 0) continue;
      if (high < 0) {
        high = v;
      } else {
        binary += char(high * 16 + v);
        high = -1;
      }
    }
    encrypted = binary;
  }
  if (encrypted.isEmpty()) return std::nullopt;
  return std::make_pair(clear + encrypted + trailer, NamedFont::Type1Lengths{clear.size(), encrypted.size(), trailer.size()});
}

// Owns both library handles and releases them with the loader. A face opened in load() is closed
// before load() returns, so none is left when FreeType shuts down.
struct NamedFontLoader::Impl {
  FT_Library freetype = nullptr;
  FcConfig* config = nullptr;
  QStringList folders;

  ~Impl() {
    if (freetype) FT_Done_FreeType(freetype);
    if (config) FcConfigDestroy(config);
  }
  // Loading the configuration scans the installed fonts, so it waits until a font is not a
  // standard one. Folders named before that moment are added here, later ones directly by
  // addFontFolder().
  FcConfig* fontconfig() {
    if (!config) {
      config = FcInitLoadConfigAndFonts();
      for (const QString& folder : folders) {
        FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(QFile::encodeName(folder).constData()));
      }
    }
    return config;
  }
};

NamedFontLoader::NamedFontLoader() : impl_(std::make_unique<Impl>()) {}
NamedFontLoader::~NamedFontLoader() = default;

void NamedFontLoader::addFontFolder(const QString& folder) {
  if (impl_->folders.contains(folder)) return;
  impl_->folders << folder;
  if (impl_->config) {
    FcConfigAppFontAddDir(impl_->config, reinterpret_cast<const FcChar8*>(QFile::encodeName(folder).constData()));
  }
}

// `style` is a bit set: 1 is italic, 2 is bold. A null result comes with `why` filled in when
// another family was matched or the file's format is unsuitable; on the other failures `why` is
// left as it was.
std::shared_ptr<NamedFont> NamedFontLoader::load(const QString& family, int style, QString* why) {
  // The standard fonts by their own names and the usual aliases.
  static const char* const styleSuffix[] = {"", ",Italic", ",Bold", ",BoldItalic"};
  const QByteArray latin = family.toLatin1();
  if (const StandardFontMetrics* m = standardFontMetrics(latin + styleSuffix[style & 3])) {
    return std::make_shared<StandardNamedFont>(*m);
  }
  static const char* const standardStyles[][4] = {
      {"Helvetica", "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique"},
      {"Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic"},
      {"Courier", "Courier-Oblique", "Courier-Bold", "Courier-BoldOblique"},
  };
  for (const auto& names : standardStyles) {
    // The part before the hyphen also counts as the family: "Times-Roman" gives "Times", so
    // "Times" with style 2 selects "Times-Bold".
    const QByteArray base = QByteArray(names[0]).split('-').front();
    if (latin == base || latin == names[0]) {
      if (const StandardFontMetrics* m = standardFontMetrics(names[style & 3])) return std::make_shared<StandardNamedFont>(*m);
    }
  }
  if (style == 0) {
    if (const StandardFontMetrics* m = standardFontMetrics(latin)) return std::make_shared<StandardNamedFont>(*m);
  }

  FcConfig* config = impl_->fontconfig();
  if (!config) return nullptr;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
  FcPatternAddInteger(pattern, FC_WEIGHT, (style & 2) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (style & 1) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // fontconfig expects both substitutions on a pattern before it is matched: the first applies the
  // configured rules, the second fills in the properties still unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return nullptr;
  // Frees the match on every return below. `value` and `fileName` point into it, so it has to live
  // until the file name has been used.
  std::unique_ptr<FcPattern, void (*)(FcPattern*)> matched(match, FcPatternDestroy);
  // FcFontMatch gives the nearest font even when the family is not installed, so the names must be
  // compared. A font can carry several family names, and one equal name, whatever its case, is
  // enough; the first name is the one reported in `why`.
  bool sameFamily = false;
  QString found;
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(value));
    if (found.isEmpty()) found = name;
    if (name.compare(family, Qt::CaseInsensitive) == 0) sameFamily = true;
  }
  FcChar8* fileName = nullptr;
  if (!sameFamily || FcPatternGetString(match, FC_FILE, 0, &fileName) != FcResultMatch) {
    if (why) *why = found;
    return nullptr;
  }
  int faceIndex = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
  QFile file(QFile::decodeName(reinterpret_cast<const char*>(fileName)));
  if (file.size() > maxFontFileBytes || !file.open(QIODevice::ReadOnly)) return nullptr;
  // FreeType reads from this buffer without copying it, so it must outlive the face. Being
  // declared before `owned`, it is destroyed after it.
  const QByteArray data = file.readAll();

  if (!impl_->freetype && FT_Init_FreeType(&impl_->freetype) != 0) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(impl_->freetype, reinterpret_cast<const FT_Byte*>(data.constData()), FT_Long(data.size()),
                         faceIndex, &face) != 0) {
    return nullptr;
  }
  std::unique_ptr<FT_FaceRec_, FT_Error (*)(FT_Face)> owned(face, FT_Done_Face);
  std::optional<std::pair<QByteArray, NamedFont::Type1Lengths>> type1;
  if (!FT_IS_SFNT(face) && faceIndex == 0 && qstrcmp(FT_Get_Font_Format(face), "Type 1") == 0) type1 = type1Program(data);
  // The file is embedded whole, so a face picked by a nonzero index (one inside a collection, for
  // instance) is refused.
  if ((!FT_IS_SFNT(face) && !type1) || faceIndex != 0) {
    if (why) *why = found + QStringLiteral(" (not a TrueType, OpenType or Type 1 file)");
    return nullptr;
  }
  // With no buffer given, the call reports just the table's length and succeeds when the table
  // exists. A "glyf" table means TrueType outlines; an sfnt font without one is passed on as CFF.
  FT_ULong glyfLength = 0;
  const bool truetype = type1 || FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &glyfLength) == 0;
  // Font units become thousandths of the em: with 2048 units per em an ascender of 1854 gives
  // 905.27, rounded to 905. A face that states no em size is taken to have 1000 units.
  const double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  auto scaled = [&](double v) { return int(std::lround(v * 1000 / unitsPerEm)); };
  QHash<char16_t, double> widths;
  FT_UInt glyph = 0;
  // Glyph 0 marks the end of the character map. Codes come in ascending order, so the loop can
  // stop at the first one that does not fit a 16-bit QChar.
  for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0; code = FT_Get_Next_Char(face, code, &glyph)) {
    if (code > 0xFFFF) break;
    FT_Fixed advance = 0;
    // Without scaling the advance is in font units: 1139 of 2048 gives about 556.15. Widths keep
    // their fraction, unlike the descriptor metrics.
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) == 0) widths.insert(char16_t(code), advance * 1000 / unitsPerEm);
  }
  NamedFont::Metrics metrics;
  metrics.ascent = scaled(face->ascender);
  metrics.descent = scaled(face->descender);
  metrics.capHeight = metrics.ascent;
  // The OS/2 table has a capital height from version 2 on; without it the ascent stands in.
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version >= 2) {
    metrics.capHeight = scaled(os2->sCapHeight);
  }
  metrics.bbox[0] = scaled(face->bbox.xMin);
  metrics.bbox[1] = scaled(face->bbox.yMin);
  metrics.bbox[2] = scaled(face->bbox.xMax);
  metrics.bbox[3] = scaled(face->bbox.yMax);
  // The flag tells just whether the face is italic, so all italic faces get the same angle.
  metrics.italicAngle = (face->style_flags & FT_STYLE_FLAG_ITALIC) ? -12 : 0;
  metrics.fixedPitch = FT_IS_FIXED_WIDTH(face);
  QByteArray postscript = FT_Get_Postscript_Name(face) ? QByteArray(FT_Get_Postscript_Name(face)) : latin;
  // Spaces are removed because the name goes into the document as BaseFont; the family name serves
  // when the face has no PostScript name.
  postscript.replace(' ', "");
  if (type1) {
    // Embeds the rebuilt program, not the file: segment headers and hexadecimal text are gone, and
    // the lengths refer to these bytes.
    return std::make_shared<FileNamedFont>(postscript, type1->first, false, type1->second, std::move(widths), metrics);
  }
  return std::make_shared<FileNamedFont>(postscript, data, !truetype, std::nullopt, std::move(widths), metrics);
}

namespace {

// iconv descriptors are per call: conversions happen a few times per job.
QByteArray convert(const QString& text, int codePage, int* missing) {
  // The byte order is spelled out because plain "UTF-16" may involve a byte-order mark; the
  // little-endian form matches a char16_t in memory on a little-endian machine.
  const QByteArray target = "CP" + QByteArray::number(codePage);
  iconv_t cd = iconv_open(target.constData(), "UTF-16LE");
  QByteArray out;
  int lacking = 0;
  // An unknown code page counts every character as missing, and the result keeps one byte per
  // UTF-16 unit.
  if (cd == iconv_t(-1)) {
    if (missing) *missing = int(text.size());
    return QByteArray(text.size(), '?');
  }
  for (const QChar c : text) {
    char16_t unit = c.unicode();
    char* in = reinterpret_cast<char*>(&unit);
    std::size_t inLeft = 2;
    char buffer[8];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    // A character that would need more than one byte is treated as lacking too, since callers get
    // one byte per unit.
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == std::size_t(-1) || outPtr - buffer != 1) {
      out += '?';
      ++lacking;
      // Puts the descriptor back into its initial state, so that a failed character does not
      // affect the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else {
      out += buffer[0];
    }
  }
  iconv_close(cd);
  if (missing) *missing = lacking;
  return out;
}

}  // namespace

QByteArray encodeCodePage(const QString& text, int codePage, int* missing) { return convert(text, codePage, missing); }

QChar decodeCodePage(unsigned char byte, int codePage) {
  // Code page 1252 is answered from the built-in table and needs no iconv.
  if (codePage == 1252) return QChar(winAnsiUnicode(byte));
  const QByteArray source = "CP" + QByteArray::number(codePage);
  iconv_t cd = iconv_open("UTF-16LE", source.constData());
  if (cd == iconv_t(-1)) return QChar();
  char in[1] = {char(byte)};
  char* inPtr = in;
  std::size_t inLeft = 1;
  char16_t out[2] = {0, 0};
  char* outPtr = reinterpret_cast<char*>(out);
  std::size_t outLeft = sizeof out;
  const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1);
  iconv_close(cd);
  return ok ? QChar(out[0]) : QChar();
}

}  // namespace pdf
