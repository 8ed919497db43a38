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

#include <iconv.h>

#include <cerrno>

namespace pdf {

namespace {

// Font files larger than this are not embedded.
constexpr qint64 maxFontFileBytes = 64 * 1024 * 1024;

class StandardNamedFont : public NamedFont {
 public:
  explicit StandardNamedFont(const StandardFontMetrics& m) : m_(m) {}
  QByteArray baseFont() const override { return m_.baseName; }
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

class FileNamedFont : public NamedFont {
 public:
  FileNamedFont(QByteArray name, QByteArray data, bool cff, QHash<char16_t, double> widths, Metrics metrics)
      : name_(std::move(name)), data_(std::move(data)), cff_(cff), widths_(std::move(widths)), metrics_(metrics) {}
  QByteArray baseFont() const override { return name_; }
  double width(QChar c) const override { return widths_.value(c.unicode(), 0); }
  QByteArray program() const override { return data_; }
  bool cffOutlines() const override { return cff_; }
  Metrics metrics() const override { return metrics_; }

 private:
  QByteArray name_, data_;
  bool cff_;
  QHash<char16_t, double> widths_;
  Metrics metrics_;
};

}  // namespace

struct NamedFontLoader::Impl {
  FT_Library freetype = nullptr;
  FcConfig* config = nullptr;
  QStringList folders;

  ~Impl() {
    if (freetype) FT_Done_FreeType(freetype);
    if (config) FcConfigDestroy(config);
  }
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
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return nullptr;
  std::unique_ptr<FcPattern, void (*)(FcPattern*)> matched(match, FcPatternDestroy);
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
  const QByteArray data = file.readAll();

  if (!impl_->freetype && FT_Init_FreeType(&impl_->freetype) != 0) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(impl_->freetype, reinterpret_cast<const FT_Byte*>(data.constData()), FT_Long(data.size()),
                         faceIndex, &face) != 0) {
    return nullptr;
  }
  std::unique_ptr<FT_FaceRec_, FT_Error (*)(FT_Face)> owned(face, FT_Done_Face);
  if (!FT_IS_SFNT(face) || faceIndex != 0) {
    if (why) *why = found + QStringLiteral(" (not a TrueType or OpenType file)");
    return nullptr;
  }
  FT_ULong glyfLength = 0;
  const bool truetype = FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &glyfLength) == 0;
  const double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  auto scaled = [&](double v) { return int(std::lround(v * 1000 / unitsPerEm)); };
  QHash<char16_t, double> widths;
  FT_UInt glyph = 0;
  for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0; code = FT_Get_Next_Char(face, code, &glyph)) {
    if (code > 0xFFFF) break;
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) == 0) widths.insert(char16_t(code), advance * 1000 / unitsPerEm);
  }
  NamedFont::Metrics metrics;
  metrics.ascent = scaled(face->ascender);
  metrics.descent = scaled(face->descender);
  metrics.capHeight = metrics.ascent;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version >= 2) {
    metrics.capHeight = scaled(os2->sCapHeight);
  }
  metrics.bbox[0] = scaled(face->bbox.xMin);
  metrics.bbox[1] = scaled(face->bbox.yMin);
  metrics.bbox[2] = scaled(face->bbox.xMax);
  metrics.bbox[3] = scaled(face->bbox.yMax);
  metrics.italicAngle = (face->style_flags & FT_STYLE_FLAG_ITALIC) ? -12 : 0;
  metrics.fixedPitch = FT_IS_FIXED_WIDTH(face);
  QByteArray postscript = FT_Get_Postscript_Name(face) ? QByteArray(FT_Get_Postscript_Name(face)) : latin;
  postscript.replace(' ', "");
  return std::make_shared<FileNamedFont>(postscript, data, !truetype, std::move(widths), metrics);
}

namespace {

// iconv descriptors are per call: conversions happen a few times per job.
QByteArray convert(const QString& text, int codePage, int* missing) {
  const QByteArray target = "CP" + QByteArray::number(codePage);
  iconv_t cd = iconv_open(target.constData(), "UTF-16LE");
  QByteArray out;
  int lacking = 0;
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
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == std::size_t(-1) || outPtr - buffer != 1) {
      out += '?';
      ++lacking;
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
