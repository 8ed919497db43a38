// CPDF::changeText: the reading pass (runs, matches), the changes applied to
// the runs' pieces, and the writing pass, which rewrites each changed text
// operation in place in page 1's content and appends the new texts.
#include "pdf/CPDF.h"

#include "pdf/GlyphNames.h"
#include "pdf/PdfNamedFont.h"
#include "pdf/PdfTextFont.h"
#include "pdf/PdfWriter.h"
#include "pdf/QpdfDocument.h"
#include "pdf/QpdfText.h"

#include <QFileInfo>

#include <cmath>

namespace pdf {

namespace {

// Fixed notation with five decimals, since PDF numbers have no exponent form. The decimals
// guarantee a point, so chopping zeros can't eat into the whole part: 12.5 becomes "12.50000" and
// then "12.5", 100 becomes "100.00000", "100." and then "100".
QByteArray num(double v) {
  if (std::abs(v) < 1e-9) return "0";
  QByteArray text = QByteArray::number(v, 'f', 5);
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text;
}

// A PDF name ("/VF1") as qpdf takes it, built in one piece: GCC 12 at -O3
// warns on prepending to a temporary std::string.
std::string slashedName(const QByteArray& name) { return ('/' + name).toStdString(); }

QByteArray matrixText(const TextMatrix& m) {
  return num(m.a) + ' ' + num(m.b) + ' ' + num(m.c) + ' ' + num(m.d) + ' ' + num(m.e) + ' ' + num(m.f);
}

// Hexadecimal strings need no escaping, so any byte, including parentheses and backslashes, can
// stand in the content.
QByteArray hexString(const QByteArray& bytes) { return '<' + bytes.toHex() + '>'; }

// The RGB colour of a `newcolor` value (red in the low byte).
QByteArray colourOperators(std::uint32_t colour) {
  // Each byte is scaled to 0..1: 0x0000FF gives "1 0 0 rg" (red) and 0xFF0000 gives "0 0 1 rg"
  // (blue).
  return num((colour & 0xFF) / 255.0) + ' ' + num(((colour >> 8) & 0xFF) / 255.0) + ' ' +
         num(((colour >> 16) & 0xFF) / 255.0) + " rg";
}

}  // namespace

// The text state written so far at one place of the content: each value is
// set only when it changes; `restore` puts back what the content relies on.
class TextOutput {
 public:
  // `fonts` is a handle to the page's own /Font dictionary, so keys added through it show up in
  // the page. The code page is fixed here because the font dictionaries and the encoded strings
  // must agree on it.
  TextOutput(QPDF& qpdf, QPDFObjectHandle fonts, int codePage) : qpdf_(qpdf), fonts_(fonts), codePage_(codePage) {}

  // The spacing, scaling, rise and render mode defaults are PDF's initial values; the empty font
  // and the size of -1 match no real setting, so a first font is always written.
  struct State {
    QByteArray font;
    double fontSize = -1;
    QByteArray colour;
    double charSpacing = 0, wordSpacing = 0, scaling = 100, rise = 0;
    int renderMode = 0;
  };
  // Starts writing where the content's state is `original` (unknown: all
  // values are written).
  void begin(const std::optional<State>& original) {
    // `original` also decides whether `restore` does anything. Output of an earlier place that was
    // not fetched with `take` is dropped.
    original_ = original;
    current_ = original.value_or(State{});
    known_ = original.has_value();
    out_.clear();
  }
  void font(const QByteArray& resource, double size) {
    if (!known_ || resource != current_.font || size != current_.fontSize) out_ += '/' + resource + ' ' + num(size) + " Tf\n";
    current_.font = resource;
    current_.fontSize = size;
  }
  void colour(const QByteArray& ops) {
    // Empty operators mean that no colour is asked for; the colour set before then stays in force.
    if (ops.isEmpty()) return;
    if (!known_ || ops != current_.colour) out_ += ops + '\n';
    current_.colour = ops;
  }
  // `now` refers to a member of `current_`, so the remembered value moves along with what is
  // written.
  void value(double& now, double wanted, const char* op) {
    if (!known_ || now != wanted) out_ += num(wanted) + ' ' + op + '\n';
    now = wanted;
  }
  // Sets all five values and only then marks the state as known. If `known_` were set earlier, a
  // value equal to its default would be left out although the content's real state is unknown.
  void spacing(double tc, double tw, double tz, double ts, int tr) {
    value(current_.charSpacing, tc, "Tc");
    value(current_.wordSpacing, tw, "Tw");
    value(current_.scaling, tz, "Tz");
    value(current_.rise, ts, "Ts");
    if (!known_ || current_.renderMode != tr) out_ += QByteArray::number(tr) + " Tr\n";
    current_.renderMode = tr;
    known_ = true;
  }
  // Tm is absolute, so a string's place does not depend on how far the string before it advanced.
  // It also replaces the line matrix, which is why `writeRun` sets that again at its end.
  void show(const TextMatrix& tm, const QByteArray& bytes) { out_ += matrixText(tm) + " Tm " + hexString(bytes) + " Tj\n"; }
  // Bypasses `current_`: text that changes a tracked value must set it to what `current_` already
  // holds, or later comparisons go wrong.
  void raw(const QByteArray& text) { out_ += text; }
  // Puts back the state the content after this place relies on.
  void restore() {
    // Without a known original state there is nothing to go back to, as for the new texts at the
    // end of the content.
    if (!original_) return;
    const State& o = *original_;
    if (current_.font != o.font || current_.fontSize != o.fontSize) out_ += '/' + o.font + ' ' + num(o.fontSize) + " Tf\n";
    if (current_.colour != o.colour && !o.colour.isEmpty()) out_ += o.colour + '\n';
    if (current_.charSpacing != o.charSpacing) out_ += num(o.charSpacing) + " Tc\n";
    if (current_.wordSpacing != o.wordSpacing) out_ += num(o.wordSpacing) + " Tw\n";
    if (current_.scaling != o.scaling) out_ += num(o.scaling) + " Tz\n";
    if (current_.rise != o.rise) out_ += num(o.rise) + " Ts\n";
    if (current_.renderMode != o.renderMode) out_ += QByteArray::number(o.renderMode) + " Tr\n";
  }
  QByteArray take() { return std::exchange(out_, {}); }

  // The resource of a font loaded by name, added to the page on first use.
  QByteArray resourceOf(pdfFontType& record) {
    if (!record.resourceName.isEmpty()) return record.resourceName;
    QByteArray name;
    // Takes the first free name, so a font the page already has is not replaced: if /VF1 exists,
    // the new font becomes /VF2.
    for (int n = 1;; ++n) {
      name = "VF" + QByteArray::number(n);
      if (!fonts_.hasKey(slashedName(name))) break;
    }
    fonts_.replaceKey(slashedName(name), fontDictionary(*record.named));
    record.resourceName = name;
    return name;
  }
  int codePage() const { return codePage_; }

 private:
  // Builds a simple font with one byte per character for codes 32 to 255. Widths, encoding and
  // ToUnicode all come from the same loop over the code page, so they agree with each other and
  // with the bytes `encodeCodePage` makes. The embedded program, if there is one, decides the kind
  // of font dictionary and descriptor entry.
  QPDFObjectHandle fontDictionary(const NamedFont& font) {
    QByteArray widths = "[";
    QByteArray differences = "[32";
    QByteArray cmap;
    int entries = 0;
    for (int code = 32; code < 256; ++code) {
      const QChar c = decodeCodePage(static_cast<unsigned char>(code), codePage_);
      // /Widths needs one entry for each code from /FirstChar to /LastChar, 224 here, so an
      // unassigned code still gets a 0 instead of being skipped.
      widths += num(c.isNull() ? 0 : font.width(c)) + ' ';
      differences += " /" + (c.isNull() ? QByteArray(".notdef") : glyphNameOfUnicode(c.unicode()));
      if (!c.isNull()) {
        // Maps the code back to its character for searching and copying: code 65 gives "<41>
        // <0041>". Unassigned codes get no line and are not counted in `entries`.
        cmap += '<' + QByteArray::number(code, 16).rightJustified(2, '0') + "> <" +
                QByteArray::number(c.unicode(), 16).rightJustified(4, '0') + ">\n";
        ++entries;
      }
    }
    widths += "]";
    differences += "]";
    const QByteArray toUnicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /VandrelText def /CMapType 2 def\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n" +
        QByteArray::number(entries) + " beginbfchar\n" + cmap +
        "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
    // Code page 1252 has a predefined PDF encoding; for the others the glyph names are listed one
    // after another from code 32.
    const QByteArray encoding = codePage_ == 1252 ? QByteArray("/WinAnsiEncoding")
                                                  : "<< /Type /Encoding /Differences " + differences + " >>";
    const QByteArray base = font.baseFont();
    QPDFObjectHandle dict = QPDFObjectHandle::parse(
        ("<< /Type /Font /FirstChar 32 /LastChar 255 /Widths " + widths + " /Encoding " + encoding + " >>").toStdString());
    // The name is set as an object and not pasted into the parsed text, where a space or delimiter
    // in it would end the name early; qpdf escapes it when writing.
    dict.replaceKey("/BaseFont", QPDFObjectHandle::newName(slashedName(base)));
    dict.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&qpdf_, toUnicode.toStdString()));
    const QByteArray program = font.program();
    // Without a program to embed, the dictionary only names the font, and the viewer has to supply
    // it.
    if (program.isEmpty()) {
      dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1"));
      return qpdf_.makeIndirectObject(dict);
    }
    const NamedFont::Metrics m = font.metrics();
    QPDFObjectHandle descriptor = QPDFObjectHandle::parse(
        ("<< /Type /FontDescriptor /Flags " + QByteArray(m.fixedPitch ? "33" : "32") + " /FontBBox [" +
         QByteArray::number(m.bbox[0]) + ' ' + QByteArray::number(m.bbox[1]) + ' ' + QByteArray::number(m.bbox[2]) + ' ' +
         QByteArray::number(m.bbox[3]) + "] /ItalicAngle " + num(m.italicAngle) + " /Ascent " +
         QByteArray::number(m.ascent) + " /Descent " + QByteArray::number(m.descent) + " /CapHeight " +
         QByteArray::number(m.capHeight) + " /StemV 80 >>")
            .toStdString());
    descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(slashedName(base)));
    QPDFObjectHandle file = QPDFObjectHandle::newStream(&qpdf_, program.toStdString());
    // A Type 1 program consists of a clear text part, an encrypted part and a trailer. Readers
    // find the borders by these three lengths, so they must add up to the parts of the very bytes
    // embedded.
    if (const std::optional<NamedFont::Type1Lengths> type1 = font.type1()) {
      QPDFObjectHandle fileDict = file.getDict();
      fileDict.replaceKey("/Length1", QPDFObjectHandle::newInteger(type1->clearText));
      fileDict.replaceKey("/Length2", QPDFObjectHandle::newInteger(type1->encrypted));
      fileDict.replaceKey("/Length3", QPDFObjectHandle::newInteger(type1->trailer));
      descriptor.replaceKey("/FontFile", file);
      dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1"));
      dict.replaceKey("/FontDescriptor", qpdf_.makeIndirectObject(descriptor));
      return qpdf_.makeIndirectObject(dict);
    }
    if (font.cffOutlines()) {
      file.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/OpenType"));
      descriptor.replaceKey("/FontFile3", file);
    } else {
      // /Length1 is the size of the program after decoding, so it stays right if the stream is
      // compressed on writing.
      file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(program.size()));
      descriptor.replaceKey("/FontFile2", file);
    }
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/TrueType"));
    dict.replaceKey("/FontDescriptor", qpdf_.makeIndirectObject(descriptor));
    return qpdf_.makeIndirectObject(dict);
  }

  QPDF& qpdf_;
  QPDFObjectHandle fonts_;
  int codePage_;
  std::optional<State> original_;
  State current_;
  // Whether `current_` can be relied on; while it is false every value is written, even one that
  // seems unchanged.
  bool known_ = false;
  QByteArray out_;
};

namespace {

// The length of a text-space unit along the text on the page (down the
// text space's y axis for vertical writing).
double directionScale(const TextMatrix& m, bool vertical) { return vertical ? std::hypot(m.c, m.d) : std::hypot(m.a, m.b); }

// A font loaded by name set in a vertical line: each character on its own,
// centred on the line and hanging from its position, one em down from the
// last (the format's default vertical metrics).
constexpr double verticalOrigin = 880;

// Whether the piece is written with the document's own font and bytes.
bool keepsOwnGlyphs(const pdfPieceType& piece, const pdfRunType& run) {
  // The original bytes can be reused only if font and size are unchanged and each character still
  // has its code. `insertChars` adds characters with empty codes, so a piece that received new
  // text fails here and is written with a font loaded by name.
  if (piece.fontName != run.fontName || !run.operation || piece.textFontSize != run.operation->state.fontSize) return false;
  return std::all_of(piece.codes.begin(), piece.codes.end(), [](const QByteArray& c) { return !c.isEmpty(); }) &&
         piece.codes.size() == std::size_t(piece.text.size());
}

// The length of the piece on the page: advances plus spacing, without the spacing after the last
// character, then scaled by the matrix. Two characters of width 500 at size 12 with spacing 1,
// unscaled, give 2 * (6 + 1) - 1 = 13. With `own` the run must have an operation; otherwise `run`
// is not touched.
double measure(const pdfPieceType& piece, const pdfRunType& run, bool own, double th, bool vertical) {
  // Vertical writing: no horizontal scaling, and the spacing moves up.
  const double sign = vertical ? -1 : 1;
  if (vertical) th = 1;
  double width = 0;
  if (own) {
    for (const QByteArray& code : piece.codes) {
      // The widths are thousandths of the font size. Word spacing goes by the glyph's `wordSpace`
      // flag here, and by the space character for a font loaded by name.
      for (const TextGlyph& g : run.operation->state.font->decode(code)) {
        width += (g.width / 1000 * piece.textFontSize + sign * (piece.charSpacing + (g.wordSpace ? piece.wordSpacing : 0))) * th;
      }
    }
  } else if (piece.font && piece.font->named) {
    for (const QChar c : piece.text) {
      const double advance = vertical ? piece.textFontSize : piece.font->named->width(c) / 1000 * piece.textFontSize;
      width += (advance + sign * (piece.charSpacing + (c == u' ' ? piece.wordSpacing : 0))) * th;
    }
  }
  return (width - sign * piece.charSpacing * th) * directionScale(piece.matrix, vertical);
}

// Writes a piece in a font loaded by name, at `tm` (text space to content):
// one string, or for a vertical line one character at a time.
void showNamed(TextOutput& out, const pdfPieceType& piece, const TextMatrix& tm, const QByteArray& bytes, bool vertical) {
  if (!vertical) {
    out.show(tm, bytes);
    return;
  }
  // `along` is the distance already used down the line. At size 10 a character of width 600 is
  // moved 3 to the left and 8.8 down from its position, and the next one starts 10 lower, less the
  // spacing. The step has to match the vertical advance in `measure`, or fitting and drawing drift
  // apart.
  double along = 0;
  for (qsizetype i = 0; i < piece.text.size() && i < bytes.size(); ++i) {
    const QChar c = piece.text[i];
    const double width = piece.font && piece.font->named ? piece.font->named->width(c) : 0;
    const double size = piece.textFontSize / 1000;
    out.show(TextMatrix::translation(-width / 2 * size, -along - verticalOrigin * size) * tm, bytes.mid(i, 1));
    along += piece.textFontSize - piece.charSpacing - (c == u' ' ? piece.wordSpacing : 0);
  }
}

// Removes characters and their codes together; the two lists must stay parallel, one code per
// character. A range past the end is cut: 9 characters from index 3 of "Hello" removes two. The
// clamping looks at the text only, so `codes` must be as long as the text on entry.
void eraseChars(pdfPieceType& piece, qsizetype at, qsizetype count) {
  at = std::clamp<qsizetype>(at, 0, piece.text.size());
  count = std::clamp<qsizetype>(count, 0, piece.text.size() - at);
  piece.text.remove(at, count);
  piece.codes.erase(piece.codes.begin() + at, piece.codes.begin() + at + count);
}

void insertChars(pdfPieceType& piece, qsizetype at, const QString& text) {
  at = std::clamp<qsizetype>(at, 0, piece.text.size());
  piece.text.insert(at, text);
  // The empty codes keep the lists parallel and mark the characters as having no bytes in the
  // document's font, which `keepsOwnGlyphs` looks for.
  piece.codes.insert(piece.codes.begin() + at, std::size_t(text.size()), QByteArray());
}

}  // namespace

// Turns each text operation into a run and tries every change on it. Replacements collect matches,
// possibly from several operations, and such runs are kept in `changedRuns_`. New texts take the
// first operation on their line as a model for font, size and direction. Runs own the matches;
// changes hold plain pointers to them, so the runs must live until writing is done.
void CPDF::readingPass(const PageText& page) {
  trace(QStringLiteral("reading pdf"));
  auto run = std::make_unique<pdfRunType>();
  for (const TextOperation& operation : page.operations) {
    pdfFontType* font = fontOfRun(operation.state.font);
    *run = pdfRunType{};
    run->init(operation, font, font->name);
    for (auto& changePtr : changes_) {
      pdfChangeType& change = *changePtr;
      if (!isOnLine(change, *run)) continue;
      if (change.hasExistingText) {
        // Only the page's own content is rewritten: text that a form or an
        // annotation draws is read, not changed.
        if (operation.source != 0) continue;
        if (std::unique_ptr<pdfMatchType> match = run->findChange(change, trace_)) {
          match->t1 = change.t1;
          match->t2 = change.t2;
          change.matches.push_back(match.get());
          run->matches.push_back(std::move(match));
        }
      } else if (!change.applied) {
        // The model is a run of its own, so the operation on the page does not count as changed.
        // `applied` serves here as "already has a model", which makes the first operation on the
        // line win, and is reset at the end of the pass.
        auto placement = std::make_unique<pdfRunType>();
        placement->init(operation, font, font->name);
        change.applied = true;
        auto match = std::make_unique<pdfMatchType>();
        match->run = placement.get();
        match->change = &change;
        change.matches.push_back(match.get());
        placement->matches.push_back(std::move(match));
        placementRuns_.push_back(std::move(placement));
      }
    }
    if (!run->matches.empty()) {
      // The run is handed over with its address unchanged, so pointers to it stay valid; a fresh
      // object is needed only then, and otherwise the same one is reused.
      changedRuns_.push_back(std::move(run));
      run = std::make_unique<pdfRunType>();
    }
  }
  // Placed means written from here on: a change is applied when written.
  for (auto& change : changes_) {
    if (!change->hasExistingText) change->applied = false;
  }
}

// Edits the run's pieces in memory and writes nothing. For each match the old text is erased, the
// piece is split if the new text can't share it, and the new text is inserted; afterwards pieces
// are merged, empty ones dropped, and the untouched leading entries counted for `writeRun`.
void CPDF::applyMatches(pdfRunType& run) {
  if (run.matches.empty()) return;
  for (auto& match : run.matches) {
    if (match->chosen < 0) match->chosen = 0;
  }
  // `writeRun` copies what stands before this piece as whole array entries. The start therefore
  // steps back from pieces made by splitting to the one that begins the entry.
  int first = run.matches.front()->candidate().piece;
  while (first > 0 && run.pieces[std::size_t(first)].madeByProgram) --first;
  run.firstChangedPiece = first;

  // Later positions first, so that splitting a piece leaves the indices of
  // earlier matches as they are.
  std::vector<pdfMatchType*> order;
  for (auto& match : run.matches) order.push_back(match.get());
  std::stable_sort(order.begin(), order.end(),
                   [](const pdfMatchType* a, const pdfMatchType* b) { return a->candidate().start > b->candidate().start; });
  for (pdfMatchType* match : order) {
    pdfChangeType& c = *match->change;
    const pdfCandidate& k = match->candidate();
    c.fontName = run.fontName;
    c.fontSize = run.fontSize;
    if (c.newFontName.isEmpty()) c.newFontName = run.fontName;
    pdfFontType* font = fontByName(c.newFontName, run.font);
    // Even a change that keeps the font name needs a loaded font, because inserted characters have
    // no codes of the document's font. Without one the old text stays, `applied` stays false and
    // `changeText` warns.
    if (!font || font->status != 1) continue;
    std::size_t p = std::size_t(std::clamp(k.piece, 0, int(run.pieces.size()) - 1));
    const qsizetype l = k.indexInPiece;
    if (k.offset > 0) {
      // The rest of a change that began in an earlier run.
      eraseChars(run.pieces[p], 0, k.length);
      // Points to the run where the change began, or to nothing if that is this run.
      // `joinContinuedChanges` uses it to move the remaining text behind the replacement.
      run.link = c.matches.front()->run != &run ? c.matches.front()->run : nullptr;
      run.pieces[p].changed = true;
      run.modified = true;
      c.applied = true;
      continue;
    }
    pdfPieceType* piece = &run.pieces[p];
    // Only the part of the match inside this piece: with a length of 8 and 5 characters left in
    // the piece, 5 are erased here.
    const qsizetype inPiece = std::min<qsizetype>(k.length, piece->text.size() - l);
    eraseChars(*piece, l, inPiece);
    qsizetype at = l;
    // Splits so that the new text stands alone. Replacing "12" by "15" in "Total 12 EUR" first
    // leaves "Total  EUR", then cuts it into "Total " and " EUR", and then moves " EUR" to a third
    // piece, leaving an empty one in the middle for "15".
    if (c.needsOwnPiece(run.fontName, run.fontSize)) {
      if (l > 0) {
        pdfPieceType tail = *piece;
        eraseChars(*piece, l, piece->text.size() - l);
        eraseChars(tail, 0, l);
        tail.firstGlyph = piece->firstGlyph + int(l);
        tail.start = run.glyphPositions[std::size_t(std::min<int>(tail.firstGlyph, int(run.glyphPositions.size()) - 1))];
        tail.madeByProgram = true;
        // Not positioned means that `writeRun` sets the piece where the one before it ended, so
        // the text shifts with the length of the replacement.
        tail.positioned = false;
        run.pieces.insert(run.pieces.begin() + std::ptrdiff_t(p) + 1, std::move(tail));
        ++p;
        // The insertion may have moved the elements, so the old pointer is no longer valid and is
        // fetched again by index.
        piece = &run.pieces[p];
        at = 0;
      }
      if (!piece->text.isEmpty()) {
        pdfPieceType rest = *piece;
        eraseChars(*piece, 0, piece->text.size());
        rest.firstGlyph = piece->firstGlyph + int(k.length);
        rest.madeByProgram = true;
        rest.positioned = false;
        run.pieces.insert(run.pieces.begin() + std::ptrdiff_t(p) + 1, std::move(rest));
        piece = &run.pieces[p];
      }
      piece->fontName = c.newFontName;
      piece->font = font;
      if (c.newFontSize != 0 && run.fontSize > 0) {
        // `textFontSize` is the operand of Tf and `fontSize` the size on the page. Scaling by the
        // ratio leaves the matrix alone: operand 1 at page size 12 becomes 1.5 for a new size of
        // 18.
        piece->textFontSize = piece->textFontSize * c.newFontSize / run.fontSize;
        piece->fontSize = c.newFontSize;
      }
      // Only a position that differs from the old start pins the piece; otherwise it flows with
      // the text before it.
      if (c.newPosition.x != c.start.x || c.newPosition.y != c.start.y) {
        piece->start = c.newPosition;
        piece->positioned = true;
      }
    } else if (inPiece < k.length) {
      // The match runs on into the following pieces.
      qsizetype left = k.length - inPiece;
      // Takes the rest of the match from the front of the following pieces. They are marked for
      // merging instead of being erased here, since removing them now would shift the indices
      // other matches still use.
      for (std::size_t q = p + 1; q < run.pieces.size() && left > 0; ++q) {
        const qsizetype take = std::min<qsizetype>(left, run.pieces[q].text.size());
        eraseChars(run.pieces[q], 0, take);
        run.pieces[q].mergeIntoPrevious = true;
        left -= take;
      }
    }
    if (c.hasNewColour) {
      piece->hasNewColour = true;
      piece->fillColour = std::uint32_t(c.newColour);
      piece->fillColourOperators = colourOperators(std::uint32_t(c.newColour));
    }
    insertChars(*piece, at, c.newText);
    piece->placementType = c.replacementType;
    piece->changed = true;
    run.modified = true;
    c.applied = true;
  }
  // Merge, drop empty pieces (not the first), count the kept entries.
  for (std::size_t q = run.pieces.size(); q-- > 1;) {
    if (!run.pieces[q].mergeIntoPrevious) continue;
    pdfPieceType& previous = run.pieces[q - 1];
    previous.text += run.pieces[q].text;
    previous.codes.insert(previous.codes.end(), run.pieces[q].codes.begin(), run.pieces[q].codes.end());
    previous.end = run.pieces[q].end;
    previous.foundSpaces += run.pieces[q].foundSpaces;
    previous.foundChars += run.pieces[q].foundChars;
    // The joined piece now covers both stretches of the line, so the width that fitting aims at is
    // taken anew from its start to its end.
    previous.targetWidth = distance(previous.start, previous.end);
    run.pieces.erase(run.pieces.begin() + std::ptrdiff_t(q));
  }
  // The first changed piece stays even when empty, because `firstChangedPiece` must go on pointing
  // at it.
  for (std::size_t q = run.pieces.size(); q-- > 1;) {
    if (run.pieces[q].text.isEmpty() && int(q) > run.firstChangedPiece) run.pieces.erase(run.pieces.begin() + std::ptrdiff_t(q));
  }
  // Pieces made by splitting have no array entry of their own: three pieces before the first
  // change, one of them made here, mean two entries to copy.
  int made = 0;
  for (int q = 0; q < run.firstChangedPiece; ++q) made += run.pieces[std::size_t(q)].madeByProgram ? 1 : 0;
  run.keptPieces = run.firstChangedPiece - made;
}

// Moves the text left over after a change that spans operations to the end of the run holding the
// replacement, so that it follows the new text. Needs the links and final pieces from
// `applyMatches`, so it runs after that has handled all runs.
void CPDF::joinContinuedChanges() {
  for (auto& run : changedRuns_) {
    if (!run->link || run->pieces.empty()) continue;
    pdfRunType* origin = run->link;
    // A linked run may itself continue an earlier one, so the links are followed to the first run;
    // the guard ends the walk if they form a circle.
    for (int guard = 0; origin->link && guard < 1000; ++guard) origin = origin->link;
    if (origin->pieces.empty()) continue;
    pdfPieceType& last = origin->pieces.back();
    last.text += run->pieces.front().text;
    last.codes.insert(last.codes.end(), run->pieces.front().codes.begin(), run->pieces.front().codes.end());
    run->pieces.erase(run->pieces.begin());
    // What stays of this operation is written from its own start.
    if (!run->pieces.empty()) run->pieces.front().positioned = true;
  }
}

// Returns the operators that take the place of one text operation: the untouched entries as they
// were, then each remaining piece at its own matrix, then the original state and position, so the
// content behind it works as before.
QByteArray CPDF::writeRun(pdfRunType& run, TextOutput& out) {
  const TextOperation& op = *run.operation;
  const TextState& s = op.state;
  TextOutput::State original;
  original.font = s.fontResource;
  original.fontSize = s.fontSize;
  original.colour = s.fillColourOperators;
  original.charSpacing = s.charSpacing;
  original.wordSpacing = s.wordSpacing;
  original.scaling = s.horizontalScaling;
  original.rise = s.rise;
  original.renderMode = s.renderMode;
  out.begin(original);
  // The operator's own line move and spacing stay.
  if (op.op == "'") out.raw("T*\n");
  // The " operator sets both spacings and moves to the next line before showing text. The values
  // are the operation's own, so `current_` stays right although `raw` does not update it.
  if (op.op == "\"") out.raw(num(s.wordSpacing) + " Tw " + num(s.charSpacing) + " Tc T*\n");
  const double th = s.horizontalScaling / 100;
  const bool vertical = s.vertical();
  // The entries before the first change keep their bytes and kerning and are shown without a Tm,
  // from the position the content has reached.
  if (run.keptPieces > 0 && s.fontSize != 0) {
    QByteArray kept = "[";
    for (int e = 0; e < run.keptPieces && e < int(op.entries.size()); ++e) {
      if (op.entries[std::size_t(e)].kerning != 0) kept += num(s.numberOfKerning(op.entries[std::size_t(e)].kerning)) + ' ';
      kept += hexString(op.entries[std::size_t(e)].bytes) + ' ';
    }
    out.raw(kept + "] TJ\n");
  }
  // Pieces are placed in page coordinates, but Tm works under the transformation in force at this
  // place, so that is taken out again.
  const TextMatrix toContent = s.ctm.inverted();
  out.spacing(s.charSpacing, s.wordSpacing, s.horizontalScaling, 0, run.renderMode);
  Point previousEnd = run.start;
  for (std::size_t p = std::size_t(std::max(run.firstChangedPiece, 0)); p < run.pieces.size(); ++p) {
    pdfPieceType& piece = run.pieces[p];
    if (piece.text.isEmpty()) continue;
    const bool own = keepsOwnGlyphs(piece, run);
    QByteArray resource, bytes;
    if (own) {
      resource = s.fontResource;
      for (const QByteArray& code : piece.codes) bytes += code;
    } else {
      pdfFontType* font = fontByName(piece.fontName, run.font);
      if (!font || font->status != 1) continue;
      piece.font = font;
      resource = out.resourceOf(*font);
      bytes = encodeCodePage(piece.text, out.codePage());
    }
    // Text behind a replacement moves along with it; the first changed piece keeps its own start.
    if (!piece.positioned && int(p) > run.firstChangedPiece) piece.start = previousEnd;
    // Fitting: the new text against the width the old one took.
    const double wn = measure(piece, run, own, th, vertical);
    // Positive when the new text is shorter than the old. With 60 for the old and 50 for the new,
    // type 1 moves the start by 10, so the right ends meet, and type 4 by 5, so the middles meet.
    // Both move along the rotated line.
    const double d = piece.targetWidth - wn;
    const double cosR = std::cos(run.rotation), sinR = std::sin(run.rotation);
    if (piece.changed && piece.placementType == 1) piece.start = {piece.start.x + d * cosR, piece.start.y + d * sinR};
    if (piece.changed && piece.placementType == 4) piece.start = {piece.start.x + d / 2 * cosR, piece.start.y + d / 2 * sinR};
    // The difference relative to the font size: type 2 leaves differences up to a hundredth alone,
    // 0.12 at size 12.
    const double e = piece.fontSize > 0 ? d / piece.fontSize : 0;
    if (piece.changed && piece.placementType == 2 && std::abs(e) > 0.01) {
      // Spacing along the line: vertical writing spaces upward, unscaled.
      const double sign = vertical ? -1 : 1;
      double tc = sign * piece.charSpacing, tw = sign * piece.wordSpacing;
      // Spacing operands are in text space, so the matrix scale and, on horizontal lines, the
      // horizontal scaling are divided out.
      const double dText = d / (directionScale(piece.matrix, vertical) * (vertical ? 1 : th));
      const int chars = std::max<int>(int(piece.text.size()), 1);
      const int spaces = piece.spaceCount();
      // Spaces take the whole difference when the text must grow, or when their word spacing is
      // large enough to shrink: 10 over two spaces adds 5 to each.
      if (spaces >= 1 && (d > 0 || spaces * tw > -dText)) {
        tw += dText / spaces;
      } else {
        // Otherwise the gaps between characters take it, after word spacing is given up. For -6
        // with three spaces of word spacing 1 and 13 characters, dropping the word spacing saves 3
        // and the 12 gaps take -0.25 each. The last character has no gap, and a single character
        // divides by 1.
        tc += (dText + (d <= 0 ? spaces * std::max(tw, 0.0) : 0)) / std::max(chars - 1, 1);
        if (d <= 0 && tw > 0) tw = 0;
      }
      piece.charSpacing = sign * tc;
      piece.wordSpacing = sign * tw;
    }
    out.font(resource, piece.textFontSize);
    out.colour(piece.fillColourOperators);
    out.spacing(piece.charSpacing, piece.wordSpacing, s.horizontalScaling, 0, run.renderMode);
    TextMatrix m = piece.matrix;
    // The matrix supplies only size and direction; the position is the start as moved by flow and
    // alignment.
    m.e = piece.start.x;
    m.f = piece.start.y;
    if (own) out.show(m * toContent, bytes);
    else showNamed(out, piece, m * toContent, bytes, vertical);
    // Measured again, since fitting may have changed the spacing; the next flowing piece starts at
    // this end.
    const double written = measure(piece, run, own, th, vertical);
    previousEnd = {piece.start.x + written * cosR, piece.start.y + written * sinR};
  }
  // Must come before the closing move, because a TJ number is scaled by the font size and
  // horizontal scaling in force.
  out.restore();
  // The content after the operation continues where the operation ended.
  QByteArray tail = matrixText(s.lineMatrix) + " Tm\n";
  // Tm sets both text and line matrix to the line's start, so later line moves count from the
  // right place. The TJ number then advances the text matrix alone to where the original operation
  // ended, however long the new text is.
  const TextMatrix along = op.endMatrix * s.lineMatrix.inverted();
  const double moved = vertical ? along.f : -along.e;
  if (s.fontSize != 0 && moved != 0) tail += "[" + num(s.numberOfKerning(moved)) + "] TJ\n";
  return out.take() + tail;
}

// Writes the changes without existing text as one text object, from the last change to the first.
// A change with no usable size or font is skipped and stays unapplied, which `changeText` reports.
QByteArray CPDF::writeNewTexts(TextOutput& out) {
  out.begin(std::nullopt);
  QByteArray text;
  for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
    pdfChangeType& c = **it;
    if (c.hasExistingText) continue;
    pdfRunType* placement = c.matches.empty() ? nullptr : c.matches.front()->run;
    pdfPieceType piece;
    double rotation = c.rotation;
    const bool vertical = placement && placement->operation && placement->operation->state.vertical();
    if (placement && !placement->pieces.empty()) {
      piece = placement->pieces.front();
      piece.codes.clear();
      rotation = placement->rotation;
    } else {
      // With no line to follow, the matrix is a plain rotation without scale, so the Tf operand
      // equals the size on the page.
      piece.matrix = {std::cos(rotation), std::sin(rotation), -std::sin(rotation), std::cos(rotation), 0, 0};
      piece.fontSize = 0;
      piece.textFontSize = 1;
    }
    // Without a new size the text keeps the size of its line (or the
    // change's own), never a size of 0.
    const double size = c.newFontSize != 0 ? c.newFontSize : c.fontSize != 0 ? c.fontSize : piece.fontSize;
    if (size <= 0) continue;
    // On a model line the operand is scaled by the ratio, since the matrix may hold part of the
    // size: operand 1 at page size 10 becomes 1.4 for size 14.
    if (piece.fontSize > 0) piece.textFontSize = piece.textFontSize * size / piece.fontSize;
    else piece.textFontSize = size;
    piece.fontSize = size;
    const QString fontName = !c.newFontName.isEmpty() ? c.newFontName : placement ? placement->fontName : QString();
    if (fontName.isEmpty()) continue;
    pdfFontType* font = fontByName(fontName, placement ? placement->font : nullptr);
    if (!font || font->status != 1) continue;
    piece.font = font;
    piece.fontName = fontName;
    if (c.hasNewColour) piece.fillColourOperators = colourOperators(std::uint32_t(c.newColour));
    // `colour` ignores empty operators, so without this default the text would take the colour of
    // the new text written before it.
    if (piece.fillColourOperators.isEmpty()) piece.fillColourOperators = "0 g";
    piece.text = c.newText;
    piece.codes.assign(std::size_t(c.newText.size()), QByteArray());
    piece.start = c.newPosition;
    piece.targetWidth = c.width;
    piece.placementType = c.replacementType;
    piece.changed = true;
    const double th = (placement ? placement->horizontalScaling : 100) / 100;
    // An empty run is enough: without `own`, `measure` does not look at the run.
    pdfRunType dummy;
    const double wn = measure(piece, dummy, false, th, vertical);
    const double d = c.width - wn;
    // Aligned as in `writeRun`, with the width given in the change in place of an old text's
    // width.
    if (c.replacementType == 1) piece.start = {piece.start.x + d * std::cos(rotation), piece.start.y + d * std::sin(rotation)};
    if (c.replacementType == 4) piece.start = {piece.start.x + d / 2 * std::cos(rotation), piece.start.y + d / 2 * std::sin(rotation)};
    out.font(out.resourceOf(*font), piece.textFontSize);
    out.colour(piece.fillColourOperators);
    out.spacing(piece.charSpacing, piece.wordSpacing, th * 100, 0, 0);
    TextMatrix m = piece.matrix;
    m.e = piece.start.x;
    m.f = piece.start.y;
    // The matrix is used as it is, without an inverse transformation, because this text stands
    // after the closing Q, where page coordinates hold.
    showNamed(out, piece, m, encodeCodePage(piece.text, out.codePage()), vertical);
    c.applied = true;
  }
  text = out.take();
  return text.isEmpty() ? text : "BT\n" + text + "ET\n";
}

// Reads the page, edits the runs in memory, then builds the new content and writes the file. All
// matches are applied before anything is written, since a change may reach over several
// operations.
void CPDF::changeText(const QString& input, const QString& output) {
  path_ = input;
  trace(QStringLiteral("Processing file %1 %2").arg(input, output));
  // Runs on every way out, exceptions included. It is declared before `document` and so is
  // destroyed after it; `document_` is therefore cleared before `clear` is called.
  struct Finish {
    CPDF& self;
    ~Finish() {
      self.document_ = nullptr;
      self.clear();
    }
  } finish{*this};
  if (changes_.empty()) throw TextJobError(QStringLiteral("No changes"));
  checkOverlaps();

  // Checked before the input is read, so a job that can't be written ends early: the target must
  // not be a folder, and its folder must exist and be writable.
  const QFileInfo target(output);
  if (target.isDir() || !QFileInfo(target.absolutePath()).isDir() || !QFileInfo(target.absolutePath()).isWritable()) {
    throw TextJobError(QStringLiteral("Could not open output file %1").arg(output));
  }
  auto libraryMessage = [this](const QString& w) {
    const QString line = QStringLiteral("Warning: %1").arg(w);
    warn(line);
    trace(line);
  };
  std::optional<PdfDocument> document;
  try {
    document.emplace(PdfDocument::open(input, libraryMessage));
  } catch (const PdfError&) {
    throw TextJobError(QStringLiteral("Could not open input file %1").arg(input));
  }
  if (document->pageCount() < 1) throw TextJobError(QStringLiteral("Could not import input file %1 (%2)").arg(input).arg(-1));
  document_ = &*document;
  const PageText page = readPageText(*document, 1);
  for (const QString& problem : page.problems) libraryMessage(problem);

  readingPass(page);
  for (auto& run : changedRuns_) applyMatches(*run);
  joinContinuedChanges();
  // Has to come before `TextOutput` is built, which takes the code page by value.
  chooseCodePage();

  trace(QStringLiteral("making changes to pdf"));
  PdfDocument::Impl& impl = document->impl();
  QPDFPageObjectHelper& pageHelper = impl.page(1);
  // The second argument asks qpdf to copy resources that are inherited or shared, so that fonts
  // added here don't reach other pages.
  QPDFObjectHandle resources = pageHelper.getAttribute("/Resources", true);
  if (!resources.isDictionary()) {
    resources = QPDFObjectHandle::newDictionary();
    pageHelper.getObjectHandle().replaceKey("/Resources", resources);
  }
  QPDFObjectHandle fonts = resources.getKey("/Font");
  // The font dictionary may be shared as well, so new names go into a copy; the font objects in it
  // remain the same.
  fonts = fonts.isDictionary() ? fonts.shallowCopy() : QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Font", fonts);
  TextOutput out(impl.qpdf, fonts, codePage_);

  QByteArray content;
  // The offset up to which the old content has been dealt with. For an operation at 100 with
  // length 20, bytes 0 to 99 are copied, the new operators follow, and copying goes on from 120.
  // The runs must therefore come in rising order of offset.
  qsizetype copied = 0;
  for (auto& run : changedRuns_) {
    // A run whose matches could not be applied is passed over, and its operation is copied
    // unchanged with the content around it.
    if (run->matches.empty() || !run->modified || !run->operation) continue;
    const TextOperation& op = *run->operation;
    content += page.content.mid(copied, op.offset - copied);
    content += '\n' + writeRun(*run, out);
    copied = op.offset + op.length;
  }
  content += page.content.mid(copied);
  const QByteArray newTexts = writeNewTexts(out);
  // The q and Q pair undoes whatever transformation and state the page's content leaves behind, so
  // the new texts start from the page's initial state.
  if (!newTexts.isEmpty()) content = "q\n" + content + "\nQ\n" + newTexts;

  // Comes after both writing steps, because new texts are marked as applied only in
  // `writeNewTexts`.
  for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
    const pdfChangeType& c = **it;
    if (!c.applied) {
      warn(QStringLiteral("change not applied : %1,%2 %3 ").arg(c.start.x).arg(c.start.y).arg(c.existingText));
    }
  }
  // One stream replaces the page's content, even if that was an array of several streams before.
  pageHelper.getObjectHandle().replaceKey("/Contents", QPDFObjectHandle::newStream(&impl.qpdf, content.toStdString()));
  try {
    writeDocument(*document, output, {}, libraryMessage);
  } catch (const PdfError& e) {
    // The cause goes to the trace only; the caller gets the general message about the output file.
    trace(e.text());
    throw TextJobError(QStringLiteral("Could not open output file %1").arg(output));
  }
}

}  // namespace pdf
