// One text change of the first page of a PDF (`pdfChangeType`), read from a
// `replacement` element: the existing text `orgtext` with the positions of
// its glyphs, and the new text with its font, size, colour and placement;
// without `orgtext`, a new text placed at a given point.
#pragma once

#include "pdf/TextMatrix.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamAttributes>

#include <memory>
#include <stdexcept>
#include <vector>

namespace pdf {

struct pdfMatchType;

// A failure of a text job (`CPDF`), with the message the callers report.
class TextJobError : public std::runtime_error {
 public:
  explicit TextJobError(const QString& text, bool failNow = false)
      : std::runtime_error(text.toStdString()), failNow_(failNow) {}
  QString text() const { return QString::fromStdString(what()); }
  bool failNow() const { return failNow_; }

 private:
  bool failNow_;
};

// ceil(v × 10000) / 10000.
double roundUp4(double v);

struct pdfChangeType {
  QString existingText;
  bool hasExistingText = false;
  int glyphCount = 0;
  std::vector<Point> glyphPositions;
  Point start;
  double width = 0;
  double rotation = 0;
  double dx = 0, dy = 0;  // direction: width × (cos, sin)(rotation)
  bool nearHorizontal = true;
  double fontSize = 0;
  QString fontName;
  QString newText;
  int newTextLength = 0;
  Point newPosition;
  int replacementType = 2;
  QString newFontName;
  double newFontSize = 0;
  int newColour = 0;
  bool hasNewColour = false;
  bool applied = false;
  std::vector<pdfMatchType*> matches;  // not owned
  double t1 = 0, t2 = 0;

  // Fills the record from the attributes of one `replacement` element.
  // Throws TextJobError "xml must contain width larger zero".
  void readXML(const QXmlStreamAttributes& attributes);
  // The new text is written in a piece of its own.
  bool needsOwnPiece(const QString& runFontName, double runFontSize) const;
};

// Appends a change for every `replacement` element (any case, any depth) of
// the XML text, in document order. Errors of a change pass to the caller;
// the changes read before it stay in `changes`.
void readReplacements(std::vector<std::unique_ptr<pdfChangeType>>& changes, const QByteArray& xml);

}  // namespace pdf
