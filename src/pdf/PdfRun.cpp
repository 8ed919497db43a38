/*
 * Turns one text-showing operation into a run of pieces with page positions, and finds where a
 * change's existing text lies in that run. init comes first: it fills text, pieces and
 * glyphPositions, which the matching reads. An index called a glyph counts QChars of text, and
 * glyphPositions has one entry more than text, for the end of the run. isOnLine leaves the run's
 * extent in t1 and t2 of the change; findChange reads t1 to choose its search direction, so it
 * needs the values set for the same run.
 */
#include "pdf/PdfRun.h"

#include "pdf/PdfTextFont.h"

#include <cmath>

namespace pdf {

namespace {

// Length at which init refuses a string: 1999 characters pass, 2000 throw.
constexpr int maxPieceLength = 2000;

// Both indexes are clamped to the last position, so neither position list may be empty.
QString traceText(const char* what, int i, int t, const pdfRunType& run, const pdfChangeType& change, int glyph) {
  const Point& g = run.glyphPositions[std::size_t(std::min<std::size_t>(std::size_t(i), run.glyphPositions.size() - 1))];
  const Point& c = change.glyphPositions[std::size_t(std::min<std::size_t>(std::size_t(glyph), change.glyphPositions.size() - 1))];
  return QStringLiteral("===== %1 i %2 t %3 text %4 (%5,%6 - %7,%8) change %9 (%10,%11)")
      .arg(QLatin1String(what))
      .arg(i)
      .arg(t)
      .arg(run.text)
      .arg(g.x)
      .arg(g.y)
      .arg(run.start.x)
      .arg(run.start.y)
      .arg(change.existingText)
      .arg(c.x)
      .arg(c.y);
}

}  // namespace

// Searches from the back because an empty piece shares its firstGlyph with the piece after it:
// with first glyphs 0, 5, 5, glyph 5 belongs to piece 2, which holds the character.
int pdfRunType::pieceOfGlyph(int glyph) const {
  for (std::size_t p = pieces.size(); p-- > 0;) {
    if (pieces[p].firstGlyph <= glyph) return int(p);
  }
  return 0;
}

// Keeps a pointer to op, so op must outlive its use through the run, and appends to pieces, which
// must be empty on entry. Too long a string throws partway and leaves the run incomplete.
void pdfRunType::init(const TextOperation& op, pdfFontType* fontRecord, const QString& name) {
  operation = &op;
  index = op.index;
  font = fontRecord;
  fontName = name;
  const TextState& s = op.state;
  matrix = TextMatrix::translation(0, s.rise) * s.textMatrix * s.ctm;
  // Size as seen on the page: a Tf size of 1 under a text matrix that scales by 12 gives 12.
  fontSize = roundUp4(distance(matrix.apply(0, 0), matrix.apply(0, s.fontSize)));
  // The direction the text advances in: down the text space for a
  // vertical font.
  rotation = roundUp4(s.vertical() ? std::atan2(-matrix.d, -matrix.c) : std::atan2(matrix.b, matrix.a));
  renderMode = s.renderMode;
  horizontalScaling = s.horizontalScaling;
  charSpacing = s.charSpacing;
  wordSpacing = s.wordSpacing;
  fillColour = s.fillColour;

  // One piece per string; the x offset runs with the kerning and advances.
  std::vector<std::vector<double>> widths;
  std::vector<std::vector<bool>> wordSpaces;
  double x = 0;
  for (const TextEntry& entry : op.entries) {
    pdfPieceType piece;
    x -= entry.kerning;
    piece.kerning = entry.kerning;
    piece.advance = entry.advance;
    piece.matrix = s.along(x) * matrix;
    x += entry.advance;
    std::vector<double> w;
    std::vector<bool> ws;
    for (const TextGlyph& glyph : entry.glyphs) {
      // A glyph without text stands as a space, so that it keeps a place in text, codes and
      // widths. A glyph for several characters puts its whole width on the first: "fi" of width
      // 500 at size 12 gives 6 and 0.
      const QString t = glyph.text.isEmpty() ? QStringLiteral(" ") : glyph.text;
      for (qsizetype k = 0; k < t.size(); ++k) {
        const bool zero = t[k] == QChar(0);
        piece.zeroChars |= zero;
        piece.text += zero ? QChar(u' ') : t[k];
        piece.codes.emplace_back();
        w.push_back(k == 0 ? glyph.width / 1000 * s.fontSize : 0);
        ws.push_back(k == 0 && glyph.wordSpace);
      }
    }
    // The bytes of each glyph, to write unchanged text with its own font.
    qsizetype at = 0;
    std::size_t c = 0;
    const QByteArray& bytes = entry.bytes;
    for (const TextGlyph& glyph : entry.glyphs) {
      const int length = glyph.length;
      const QString t = glyph.text.isEmpty() ? QStringLiteral(" ") : glyph.text;
      // The first character of a glyph holds its bytes and the others stay empty, so the codes
      // joined in order do not repeat a byte.
      if (c < piece.codes.size()) piece.codes[c] = bytes.mid(at, length);
      at += length;
      c += std::size_t(t.size());
    }
    piece.fontName = name;
    piece.fontSize = fontSize;
    piece.textFontSize = s.fontSize;
    piece.fillColour = s.fillColour;
    piece.fillColourOperators = s.fillColourOperators;
    piece.charSpacing = s.charSpacing;
    piece.wordSpacing = s.wordSpacing;
    piece.font = fontRecord;
    if (piece.text.size() >= maxPieceLength) throw TextJobError(QStringLiteral("String too long"));
    widths.push_back(std::move(w));
    wordSpaces.push_back(std::move(ws));
    pieces.push_back(std::move(piece));
  }

  // Glyph layout in text space, then onto the page.
  text.clear();
  for (const auto& p : pieces) text += p.text;
  std::vector<double> xs(std::size_t(text.size()) + 1, 0);
  bool wideWordSpacing = false;
  const double th = s.horizontalScaling / 100;
  const bool vertical = s.vertical();
  auto pointAt = [&](double along) { return (s.along(along) * matrix).apply(0, 0); };
  int k = 0;
  std::vector<double> pieceX(pieces.size());
  x = 0;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    x -= pieces[p].kerning;
    pieceX[p] = x;
    pdfPieceType& piece = pieces[p];
    piece.firstGlyph = k;
    // Overwrites the end stored by the piece before, so that the kerning counts in this piece's
    // start.
    xs[std::size_t(k)] = x;
    for (qsizetype j = 0; j < piece.text.size(); ++j) {
      double w = widths[p][std::size_t(j)];
      if (piece.text[j] == u' ') {
        ++piece.foundSpaces;
        if (wordSpaces[p][std::size_t(j)]) {
          w += vertical ? -s.wordSpacing : s.wordSpacing;
          if (s.wordSpacing > 0.5) wideWordSpacing = true;
        }
      }
      w = vertical ? w - s.charSpacing : (w + s.charSpacing) * th;
      xs[std::size_t(k + j + 1)] = xs[std::size_t(k + j)] + w;
    }
    piece.foundChars = int(piece.text.size());
    // The spacing after the last character is left out: two widths of 6 with Tc 1 at 100 percent
    // give positions 0, 7, 14 and a natural width of 13.
    piece.naturalWidth = xs[std::size_t(k + piece.text.size())] - xs[std::size_t(k)] - s.spacingAlong();
    k += int(piece.text.size());
    // Moves by the advance that came with the string, not by the sum of the widths above, so a
    // difference inside one piece does not shift the next.
    x += piece.advance;
  }
  glyphPositions.resize(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) glyphPositions[i] = pointAt(xs[i]);
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    pdfPieceType& piece = pieces[p];
    piece.start = glyphPositions[std::size_t(piece.firstGlyph)];
    piece.end = pointAt(xs[std::size_t(piece.firstGlyph)] + piece.naturalWidth);
    piece.targetWidth = distance(piece.start, piece.end);
  }
  // Holds at least the end position, so front() is valid even for an operation without strings.
  start = glyphPositions.front();
  width = pieces.empty() ? 0 : distance(pieces.front().start, pieces.back().end);

  // Wide word spacing: each word gets a piece of its own with its position.
  if (!wideWordSpacing) return;
  std::vector<pdfPieceType> split;
  for (pdfPieceType& piece : pieces) {
    qsizetype from = 0;
    bool first = true;
    // Runs one step past the text to emit the last word. A cut falls after a space, so "ab cd"
    // gives "ab " and "cd"; a space at the very end makes no cut, as that would leave an empty
    // part.
    for (qsizetype j = 0; j <= piece.text.size(); ++j) {
      const bool cut = j < piece.text.size() && piece.text[j] == u' ' && j + 1 < piece.text.size();
      if (!cut && j < piece.text.size()) continue;
      const qsizetype to = cut ? j + 1 : piece.text.size();
      pdfPieceType part = piece;
      part.text = piece.text.mid(from, to - from);
      part.codes.assign(piece.codes.begin() + from, piece.codes.begin() + to);
      part.firstGlyph = piece.firstGlyph + int(from);
      part.start = glyphPositions[std::size_t(part.firstGlyph)];
      const std::size_t last = std::size_t(part.firstGlyph + part.text.size());
      part.end = glyphPositions[last];
      part.matrix.e = part.start.x;
      part.matrix.f = part.start.y;
      part.foundChars = int(part.text.size());
      part.foundSpaces = part.spaceCount();
      part.naturalWidth = xs[last] - xs[std::size_t(part.firstGlyph)] - s.spacingAlong();
      part.targetWidth = distance(part.start, part.end);
      if (!first) {
        part.positioned = true;
        part.madeByProgram = true;
        // The kerning stands before the whole string, so it stays with the first word; repeating
        // it would count the move twice.
        part.kerning = 0;
      }
      split.push_back(std::move(part));
      first = false;
      from = to;
      if (!cut) break;
    }
  }
  // Also reaches a piece that was a string of its own and follows one ending in a space.
  for (std::size_t p = 1; p < split.size(); ++p) {
    if (split[p - 1].text.endsWith(u' ')) split[p].positioned = true;
  }
  pieces = std::move(split);
}

// Solves the run's start and end as t on the line start + t * (dx, dy), along x or y by
// nearHorizontal; at the run's start the other coordinate may be off by up to 1 unit. A run at x
// 80, unrotated and 40 wide, against a change at x 100 with dx 50 gives t1 -0.4 and t2 0.4, an
// overlap. A return on rotation leaves the t values of an earlier call.
bool isOnLine(pdfChangeType& c, const pdfRunType& run) {
  if (std::abs(c.rotation - run.rotation) > 0.01) return false;
  if (c.nearHorizontal) {
    if (c.dx == 0) return false;
    c.t1 = (run.start.x - c.start.x) / c.dx;
    if (std::abs(c.t1 * c.dy + c.start.y - run.start.y) > 1.0) return false;
    c.t2 = (std::cos(c.rotation) * run.width + run.start.x - c.start.x) / c.dx;
  } else {
    if (c.dy == 0) return false;
    c.t1 = (run.start.y - c.start.y) / c.dy;
    if (std::abs(c.t1 * c.dx + c.start.x - run.start.x) > 1.0) return false;
    c.t2 = (std::sin(c.rotation) * run.width + run.start.y - c.start.y) / c.dy;
  }
  // The last case is a run that covers the whole change, with both its ends outside.
  return (c.t1 >= 0 && c.t1 <= 1) || (c.t2 >= 0 && c.t2 <= 1) || (c.t1 < 0 && c.t2 > 1);
}

// Compares characters from a common start and records a candidate when either text runs out, since
// the change may go on beyond this run. A start within 1 unit of the change's position in x and y
// is exact: it replaces the earlier candidates and ends the search. Returns null when either text
// is empty or nothing fits.
std::unique_ptr<pdfMatchType> pdfRunType::findChange(pdfChangeType& change, const TraceSink& trace) const {
  auto match = std::make_unique<pdfMatchType>();
  match->change = &change;
  match->run = const_cast<pdfRunType*>(this);
  const QString& e = change.existingText;
  const int runLength = int(text.size()), changeLength = int(e.size());
  if (runLength == 0 || changeLength == 0) return nullptr;
  auto add = [&](pdfCandidate candidate, bool exact) {
    if (exact) {
      match->candidates = {candidate};
      match->exact = true;
      return true;
    }
    match->candidates.push_back(candidate);
    return false;
  };
  auto near = [&](int runGlyph, int changeGlyph) {
    const Point& r = glyphPositions[std::size_t(runGlyph)];
    const Point& g = change.glyphPositions[std::size_t(std::min<int>(changeGlyph, int(change.glyphPositions.size()) - 1))];
    return std::abs(r.x - g.x) < 1.0 && std::abs(r.y - g.y) < 1.0;
  };
  // Measured from the change's start for continuations too, so there it grows with the distance
  // into the change.
  auto score = [&](int runGlyph) {
    const Point& r = glyphPositions[std::size_t(runGlyph)];
    return std::abs(r.x - change.start.x) + std::abs(r.y - change.start.y);
  };

  // Forward: the change starts in this run.
  if (change.t1 < 0 || e[0] == text[0]) {
    for (int i = 0; i < runLength; ++i) {
      if (text[i] != e[0]) continue;
      const bool exact = near(i, 0);
      int s = 1, skipped = 0;
      while (i + s + skipped < runLength && s < changeLength) {
        const QChar r = text[i + s + skipped];
        // Spaces the change lacks are passed over: run "a b" and change "ab" end with s 2 and
        // skipped 1, so 3 run characters are covered.
        if (r == u' ' && e[s] != u' ') {
          ++skipped;
        } else if (r == e[s]) {
          ++s;
        } else if (const Ligature* l = ligatureOf(r); l && e.mid(s).startsWith(QLatin1String(l->letters))) {
          // For a run holding o, the fi ligature and t against "ofit", s goes from 1 to 3 and
          // skipped to -1, so the next run index is 2, the t.
          s += int(std::strlen(l->letters));
          // The ligature is one character of the run for several letters.
          skipped -= int(std::strlen(l->letters)) - 1;
        } else {
          break;
        }
      }
      if (s >= changeLength || i + s + skipped >= runLength) {
        const int piece = pieceOfGlyph(i);
        if (add({i, 0, piece, i - pieces[std::size_t(piece)].firstGlyph, s + skipped, score(i)}, exact)) break;
      } else if (exact && trace) {
        trace(traceText("match error1", i, s, *this, change, 0));
      }
    }
  }
  // Continuation: the run starts inside the change's extent.
  if (!match->exact && change.t1 > 0) {
    // Starts at 1 because position 0 belongs to the forward search. Run "world" in the change
    // "Hello world" meets at r 6 and covers 5 characters.
    for (int r = 1; r < changeLength; ++r) {
      if (e[r] != text[0]) continue;
      const bool exact = near(0, r);
      int s = r + 1, i = 1;
      while (s < changeLength && i < runLength) {
        if (text[i] == u' ' && e[s] != u' ') {
          ++i;
        } else if (text[i] == e[s]) {
          ++i;
          ++s;
        } else {
          break;
        }
      }
      if (s >= changeLength || i >= runLength) {
        if (add({0, r, 0, 0, i, score(0)}, exact)) break;
      } else if (exact && trace) {
        trace(traceText("match error2", 0, s, *this, change, r));
      }
    }
  }
  if (match->candidates.empty()) return nullptr;
  // The first candidate found is the initial choice; the scores are not compared here.
  match->chosen = 0;
  return match;
}

}  // namespace pdf
