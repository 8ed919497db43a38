// Fonts loaded by name for new text (`pdfFontType::load`): one of the 14
// standard fonts (not embedded, metrics from the AFM files) or a font file
// that fontconfig finds by family and style (TrueType or OpenType, embedded
// whole; Type 1, .pfb or .pfa, embedded as its clear-text, encrypted and
// trailer portions). Measures text and writes it in a Windows code page.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace pdf {

class NamedFont {
 public:
  virtual ~NamedFont() = default;
  // The name written into the document (BaseFont).
  virtual QByteArray baseFont() const = 0;
  // Advance of a character in 1/1000 of the font size (0 when the font
  // lacks it).
  virtual double width(QChar character) const = 0;
  // The font program to embed (empty for a standard font) and whether it
  // is an OpenType font with CFF outlines (else TrueType).
  virtual QByteArray program() const { return {}; }
  virtual bool cffOutlines() const { return false; }
  // A Type 1 program: the lengths of its clear-text and encrypted portions
  // (the trailer follows); null for the other kinds.
  struct Type1Lengths {
    qint64 clearText = 0, encrypted = 0, trailer = 0;
  };
  virtual std::optional<Type1Lengths> type1() const { return std::nullopt; }
  // Metrics for the font descriptor, in 1/1000 of the font size.
  struct Metrics {
    int ascent = 800, descent = -200, capHeight = 700;
    int bbox[4] = {-200, -200, 1000, 900};
    double italicAngle = 0;
    bool fixedPitch = false;
  };
  virtual Metrics metrics() const { return {}; }
};

// Finds fonts by family and style; one per text job (it owns the FreeType
// and fontconfig handles it uses, so jobs on other threads do not meet).
class NamedFontLoader {
 public:
  NamedFontLoader();
  ~NamedFontLoader();
  NamedFontLoader(const NamedFontLoader&) = delete;
  NamedFontLoader& operator=(const NamedFontLoader&) = delete;

  // style: 0 regular, 1 italic, 2 bold, 3 bold italic. Null when no font of
  // that family is installed (fontconfig's nearest substitute of another
  // family does not count). `why` says what was found instead.
  std::shared_ptr<NamedFont> load(const QString& family, int style, QString* why = nullptr);
  // Fonts in this folder count as installed from now on.
  void addFontFolder(const QString& folder);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A Type 1 font file (.pfb segments, or the clear text up to "eexec"
// followed by binary or hexadecimal encrypted text) as the format embeds
// it: clear text, the encrypted portion in binary, then the trailer of
// zeros and "cleartomark" (when the file has one). Null when it is none.
std::optional<std::pair<QByteArray, NamedFont::Type1Lengths>> type1Program(const QByteArray& file);

// The 8-bit text of `text` in Windows code page `codePage` (1250 to 1258);
// characters it lacks become "?". `missing` counts them.
QByteArray encodeCodePage(const QString& text, int codePage, int* missing = nullptr);
// The character of one byte of a code page (0 when unused).
QChar decodeCodePage(unsigned char byte, int codePage);

}  // namespace pdf
