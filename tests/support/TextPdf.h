// PDFs with hand-written page content and fonts, for the text layer's tests:
// every byte of the page's text operators is the test's own.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace testsupport {

struct TextPdf {
  QByteArray content;  // page 1's content stream
  // Font resources: name (without "/") -> the font dictionary's text. A
  // dictionary may refer to the extra objects as "N 0 R", numbered from
  // `firstExtraObject` in order.
  QList<std::pair<QByteArray, QByteArray>> fonts;
  QList<QByteArray> extraObjects;  // whole object bodies ("<< ... >>" or a stream)
  QByteArray resources;    // further entries of the page's resources ("/XObject << ... >>")
  QByteArray pageEntries;  // further entries of the page dictionaries ("/Annots [...]")
  double width = 612, height = 792;
  int pages = 1;  // further pages repeat page 1's content
  static constexpr int firstExtraObject = 10;
};

QByteArray makeTextPdf(const TextPdf& pdf);

// A stream object body with `data` (uncompressed).
QByteArray streamObject(const QByteArray& data, const QByteArray& extraDictEntries = {});

// Two TrueType fonts sharing one embedded `program`: F1 as DejaVuSans and
// F2 as the subset `subsetTag`+DejaVuSans-Bold, each showing one letter.
QByteArray embeddedFontPdf(const QByteArray& program, const QByteArray& subsetTag);

// A ToUnicode map of one-byte or two-byte codes to single characters.
QByteArray toUnicodeMap(const QList<std::pair<unsigned, QString>>& codes, int codeBytes);

// The words of a page as pdftotext -bbox reports them (top-left origin).
struct WordBox {
  QString text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
QList<WordBox> pdfWordBoxes(const QString& path, int page = 1);

}  // namespace testsupport
