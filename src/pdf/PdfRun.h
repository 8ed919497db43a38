// The text runs of a page (`pdfRunType`): one per text-showing operation,
// with its pieces (`pdfPieceType`, one per string of the operation or made
// by splitting), a page position for every character, the on-line test of
// a change and the search of a change's existing text (`pdfMatchType`).
#pragma once

#include "pdf/PdfChange.h"
#include "pdf/PdfPageText.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace pdf {

struct pdfFontType;

struct pdfPieceType {
  TextMatrix matrix;  // text space -> page, its origin at the piece's start
  Point start, end;
  double naturalWidth = 0, targetWidth = 0;
  QString text;
  std::vector<QByteArray> codes;  // per character: its bytes on the page (empty for new text)
  QString fontName;
  double fontSize = 0;      // on the page
  double textFontSize = 0;  // the Tf size
  std::uint32_t fillColour = 0;
  QByteArray fillColourOperators;
  bool hasNewColour = false;
  double charSpacing = 0, wordSpacing = 0;
  double kerning = 0, advance = 0;
  int firstGlyph = 0;
  int foundSpaces = 0, foundChars = 0;
  int placementType = 0;
  pdfFontType* font = nullptr;
  bool changed = false, mergeIntoPrevious = false, positioned = false, madeByProgram = false, zeroChars = false;

  int spaceCount() const { return int(text.count(u' ')); }
};

struct pdfRunType;

struct pdfCandidate {
  int start = 0;   // index in the run's text
  int offset = 0;  // into the change's existing text
  int piece = 0, indexInPiece = 0;
  int length = 0;
  double score = 0;
};

struct pdfMatchType {
  pdfRunType* run = nullptr;
  pdfChangeType* change = nullptr;
  double t1 = 0, t2 = 0;
  std::vector<pdfCandidate> candidates;
  int chosen = -1;
  bool exact = false;
  const pdfCandidate& candidate() const { return candidates[std::size_t(chosen < 0 ? 0 : chosen)]; }
};

// Traces a line of the job (the caller's debug log).
using TraceSink = std::function<void(const QString&)>;

struct pdfRunType {
  int index = 0;
  QString text;
  std::vector<Point> glyphPositions;
  pdfFontType* font = nullptr;
  QString fontName;
  double fontSize = 0;
  double rotation = 0;
  Point start;
  double width = 0;
  TextMatrix matrix;
  double charSpacing = 0, wordSpacing = 0, horizontalScaling = 100;
  int renderMode = 0;
  std::uint32_t fillColour = 0;
  std::vector<pdfPieceType> pieces;
  std::vector<std::unique_ptr<pdfMatchType>> matches;
  int firstChangedPiece = 0, keptPieces = 0;
  bool modified = false;
  pdfRunType* link = nullptr;
  const TextOperation* operation = nullptr;  // the operation it was read from (null for new text)

  // Builds the run of `operation` (index, pieces, layout). Throws
  // TextJobError "String too long" for a piece of 2000 characters or more.
  void init(const TextOperation& operation, pdfFontType* font, const QString& fontName);
  // Null when the change's text is not in this run.
  std::unique_ptr<pdfMatchType> findChange(pdfChangeType& change, const TraceSink& trace) const;
  int pieceOfGlyph(int glyph) const;
};

// The change lies on the run's line (its projections go to the change).
bool isOnLine(pdfChangeType& change, const pdfRunType& run);

}  // namespace pdf
