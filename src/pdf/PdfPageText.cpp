/*
 * Reads the text a page shows as a list of operations with position, font and colour, and works
 * out where each glyph lies. The page's content streams are decoded into one buffer and parsed by
 * an interpreter that follows the graphics state; each text-showing operator that has strings
 * becomes an operation. Forms get an interpreter of their own that starts from the drawing state,
 * and annotation appearances are read afterwards in the same way. One shared record carries the
 * fonts, decoded forms and limits through all of this. Damage is noted as a problem and reading
 * goes on where it can, while an exceeded document limit is thrown.
 */
#include "pdf/PdfPageText.h"

#include "pdf/CappedBuffer.h"
#include "pdf/QpdfDocument.h"
#include "pdf/QpdfText.h"

#include <qpdf/QPDFExc.hh>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <tuple>

namespace pdf {

namespace {

// Bounds against hostile content: deeper q nesting, more entries in one
// operation and more operations are not followed.
constexpr std::size_t maxStateDepth = 1024;
constexpr std::size_t maxEntriesPerOperation = 20000;
constexpr std::size_t maxOperations = 200000;
// Applies to the joined content of one page and, separately, to the content of one form.
constexpr qsizetype maxContentBytes = 256 * 1024 * 1024;
// Forms drawn inside forms deeper than this are not followed; the forms
// and appearances read for one page are bounded in number, and their
// content counts against the document's budget with the page's own (a form
// drawn twice counts twice); annotations past this many are not read.
constexpr int maxNestedForms = 32;
constexpr int maxFormsDrawn = 100000;
constexpr int maxAnnotations = 4096;

// What q saves and Q restores, copied as a whole. Forms receive a copy as well, so nothing they
// set reaches the content that draws them. The text matrices are not part of it and live in the
// interpreter.
struct GraphicsState {
  TextMatrix ctm;
  double charSpacing = 0, wordSpacing = 0, horizontalScaling = 100, rise = 0, leading = 0, fontSize = 0;
  int renderMode = 0;
  // The name without its slash. It is kept when the lookup fails, so a name here with a null
  // `font` means a font that could not be found.
  QByteArray fontResource;
  std::shared_ptr<const TextFont> font;
  QByteArray fillSpace, fillValue;  // the last colour-space and colour operators
  std::uint32_t fillColour = 0;
};

// Packs red into the lowest byte, after clamping each part to 0 to 1: (1, 0.5, 0) gives 255, 128
// and 0, that is 0x0080FF.
std::uint32_t rgbOf(double r, double g, double b) {
  auto byte = [](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

// The number of components alone picks the model: 1 is grey, 3 is RGB, 4 is CMYK. CMYK (0, 1, 1,
// 0) gives (1, 0, 0), pure red. Any other number, as with a pattern that has just a name, gives
// black.
std::uint32_t colourOf(const std::vector<double>& v) {
  if (v.size() == 1) return rgbOf(v[0], v[0], v[0]);
  if (v.size() == 3) return rgbOf(v[0], v[1], v[2]);
  if (v.size() == 4) return rgbOf((1 - v[0]) * (1 - v[3]), (1 - v[1]) * (1 - v[3]), (1 - v[2]) * (1 - v[3]));
  return 0;
}

using FontKey = std::tuple<int, int, const QPDFObject*>;
using FontCache = std::map<FontKey, std::shared_ptr<const TextFont>>;

// What the page and the forms it draws share while one page is read.
struct PageReading {
  // Needed to create the streams that hold decoded content.
  QPDF& qpdf;
  PageText& out;
  FontCache fonts;
  // Holding the handle keeps the object alive, so its address, which is its key in `fonts`, cannot
  // come to mean another font.
  std::vector<QPDFObjectHandle> heldFonts;  // the direct ones among them
  std::vector<std::pair<int, int>> formsOpen;  // the forms being read, outermost first
  // Each form's content, decoded once however often it is drawn, as a
  // stream of its own for the parser (null: it cannot be read).
  std::map<std::pair<int, int>, QPDFObjectHandle> formContents;
  // The fonts' shared maps and widths, and the caps of the document.
  FontReading fontReading;
  int sources = 0;  // forms and appearances read so far
  // Set when the limit on drawings has been reported, so that it is reported once and not for each
  // further form.
  bool formsCut = false;
};

// Stops at 100 entries, so content that is damaged throughout cannot grow the list without end.
void problemOf(PageText& out, const QString& text) {
  if (out.problems.size() < 100) out.problems << text;
}

// Interprets one content stream. qpdf hands over the operands first and their operator after them,
// so operands are collected until an operator arrives. `content` is kept by reference: it must
// outlive the interpreter and be the very bytes being parsed, since offsets from the parser are
// used to cut pieces out of it.
class Interpreter : public QPDFObjectHandle::ParserCallbacks {
 public:
  // `source` tells the contents apart: 0 is the page itself, and each drawing of a form or
  // appearance has a number of its own.
  Interpreter(PageReading& reading, const QByteArray& content, QPDFObjectHandle resources, int source = 0,
              const GraphicsState& initial = {})
      : reading_(reading),
        out_(reading.out),
        content_(content),
        resources_(resources),
        fonts_(resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull()),
        source_(source),
        state_(initial) {}

  // Reads the content of a form (or an annotation's appearance) drawn in
  // `state`: its own resources, else those of the content drawing it.
  static void readForm(PageReading& reading, QPDFObjectHandle form, GraphicsState state, QPDFObjectHandle inherited) {
    const auto key = std::make_pair(form.getObjectID(), form.getGeneration());
    // With the list of operations full, a form could add nothing more, so it is not even decoded.
    if (reading.out.operations.size() >= maxOperations) return;
    // Looks just at the forms now being read, so a form drawn twice in a row is read twice, while
    // one that reaches itself, directly or through others, is stopped.
    if (std::find(reading.formsOpen.begin(), reading.formsOpen.end(), key) != reading.formsOpen.end()) {
      problemOf(reading.out, QStringLiteral("Form %1 draws itself and is not followed").arg(key.first));
      return;
    }
    if (reading.formsOpen.size() >= std::size_t(maxNestedForms)) {
      problemOf(reading.out, QStringLiteral("Forms nested deeper than %1 are not followed").arg(maxNestedForms));
      return;
    }
    if (reading.sources >= maxFormsDrawn) {
      if (!std::exchange(reading.formsCut, true)) {
        problemOf(reading.out, QStringLiteral("Forms past %1 drawings are not read").arg(maxFormsDrawn));
      }
      return;
    }
    // The entry is made before decoding, so a form whose content cannot be decoded is tried and
    // reported a single time.
    auto [known, isNew] = reading.formContents.try_emplace(key);
    if (isNew) {
      bool ok = false;
      const QByteArray bytes = streamData(form, maxContentBytes, &ok);
      // The new stream holds decoded bytes and has no filter, which is why its raw data below is
      // the content itself.
      if (ok) known->second = QPDFObjectHandle::newStream(&reading.qpdf, bytes.toStdString());
      else problemOf(reading.out, QStringLiteral("The content of form %1 cannot be read").arg(key.first));
    }
    QPDFObjectHandle stream = known->second;
    if (stream.isNull()) return;
    const std::shared_ptr<Buffer> data = stream.getRawStreamData();
    // This wraps the buffer without copying it. `data` has to stay alive for as long as the
    // interpreter reads `content`.
    const QByteArray content = QByteArray::fromRawData(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
    reading.fontReading.budget.addContentBytes(content.size());
    QPDFObjectHandle dict = form.getDict();
    QPDFObjectHandle matrix = dict.getKey("/Matrix");
    if (matrix.isArray() && matrix.getArrayNItems() == 6) {
      TextMatrix m;
      double* values[] = {&m.a, &m.b, &m.c, &m.d, &m.e, &m.f};
      // The last argument is the identity matrix's value for that place: 1 for the first and
      // fourth entries, 0 for the others.
      for (int i = 0; i < 6; ++i) *values[i] = numberOf(matrix.getArrayItem(i), i == 0 || i == 3 ? 1 : 0);
      // The left factor acts first: a point of the form goes through the form's matrix and then
      // through the matrix in force where it is drawn.
      state.ctm = m * state.ctm;
    }
    QPDFObjectHandle resources = dict.getKey("/Resources");
    // `formsOpen` must mirror the chain of forms being read, since the checks for loops and depth
    // rely on it. The guard removes the entry however the function is left, also by an exception.
    reading.formsOpen.push_back(key);
    struct Close {
      PageReading& reading;
      ~Close() { reading.formsOpen.pop_back(); }
    } close{reading};
    Interpreter interpreter(reading, content, resources.isDictionary() ? resources : inherited, ++reading.sources, state);
    try {
      QPDFObjectHandle::parseContentStream(stream, &interpreter);
    } catch (const DocumentTooLarge&) {
      // This handler has to come before the one for std::exception, from which DocumentTooLarge
      // derives; otherwise an exceeded limit would turn into a mere problem and reading would go
      // on.
      throw;
    } catch (const std::exception& e) {
      problemOf(reading.out, QStringLiteral("Form %1 is read only in part: %2").arg(key.first).arg(QString::fromLocal8Bit(e.what())));
    }
  }

  void handleObject(QPDFObjectHandle object, size_t offset, size_t length) override {
    if (!object.isOperator()) {
      // The first operand's offset starts the operation's range. For "(Hi) Tj" at offset 10 the
      // operator is at 15 with length 2, so the range is 10 to 17 and covers the operands too.
      if (operands_.empty()) operandsStart_ = qsizetype(offset);
      // At most 16 operands are kept, so a long run without an operator uses no more memory. A TJ
      // array is one operand, whatever its length.
      if (operands_.size() < 16) operands_.push_back(object);
      return;
    }
    const qsizetype start = operands_.empty() ? qsizetype(offset) : operandsStart_;
    const qsizetype end = qsizetype(offset + length);
    try {
      apply(QByteArray::fromStdString(object.getOperatorValue()), start, end);
    } catch (const DocumentTooLarge&) {
      throw;
    } catch (const std::exception& e) {
      // A failing operator costs just itself: its operands are cleared below and the parser goes
      // on with the next one.
      problem(QStringLiteral("An operator at offset %1 is skipped: %2").arg(offset).arg(QString::fromLocal8Bit(e.what())));
    }
    operands_.clear();
  }
  void handleEOF() override {
    if (!stack_.empty()) problem(QStringLiteral("The content leaves %1 saved states unrestored").arg(stack_.size()));
  }

 private:
  // A missing operand reads as 0.
  double number(std::size_t i) const { return i < operands_.size() ? numberOf(QPDFObjectHandle(operands_[i])) : 0; }
  // Takes the numbers and leaves out names, so the pattern name that may end the operands of scn
  // does not count as a colour component.
  std::vector<double> numbers() const {
    std::vector<double> v;
    for (auto o : operands_) {
      if (o.isNumber()) v.push_back(numberOf(o));
    }
    return v;
  }
  TextMatrix matrixOperands() const { return {number(0), number(1), number(2), number(3), number(4), number(5)}; }
  void problem(const QString& text) { problemOf(out_, text); }

  // Applies one operator to the state. `start` and `end` bound its operands and itself in the
  // content. Operators that are not listed, and those tested for an operand count that have
  // another one, change nothing.
  void apply(const QByteArray& op, qsizetype start, qsizetype end) {
    GraphicsState& g = state_;
    const auto raw = [&] { return content_.mid(start, end - start); };
    if (op == "q") {
      // Saves past the limit are counted instead of stored, so that the Q of each can be matched.
      if (stack_.size() < maxStateDepth) stack_.push_back(g);
      else ++ignoredSaves_;
    } else if (op == "Q") {
      // The innermost saves are the ones that were not stored, so their Qs come first. After 1026
      // q the stack holds 1024 and the count is 2: two Qs lower the count and the third one
      // restores a state.
      if (ignoredSaves_ > 0) {
        --ignoredSaves_;
      } else if (stack_.empty()) {
        problem(QStringLiteral("Q without q at offset %1").arg(start));
      } else {
        g = stack_.back();
        stack_.pop_back();
      }
    } else if (op == "cm" && operands_.size() == 6) {
      // The new matrix goes on the left, so it acts before the one already in force.
      g.ctm = matrixOperands() * g.ctm;
    } else if (op == "BT") {
      if (inText_) problem(QStringLiteral("BT inside a text object at offset %1").arg(start));
      inText_ = true;
      // Each text object starts from the identity. ET leaves the matrices alone; the next BT
      // resets them.
      tm_ = tlm_ = TextMatrix{};
    } else if (op == "ET") {
      inText_ = false;
    } else if (op == "Tc") {
      g.charSpacing = number(0);
    } else if (op == "Tw") {
      g.wordSpacing = number(0);
    } else if (op == "Tz") {
      g.horizontalScaling = number(0);
    } else if (op == "TL") {
      g.leading = number(0);
    } else if (op == "Ts") {
      g.rise = number(0);
    } else if (op == "Tr") {
      g.renderMode = int(number(0));
    } else if (op == "Tf" && operands_.size() == 2) {
      // The size takes effect even when the font is not found.
      g.fontSize = number(1);
      setFont(operands_[0]);
    } else if (op == "Td") {
      // Moves from the start of the current line, not from where the last text ended: after a line
      // start at (10, 20), "0 -12 Td" leads to (10, 8) under an unscaled text matrix.
      tlm_ = TextMatrix::translation(number(0), number(1)) * tlm_;
      tm_ = tlm_;
    } else if (op == "TD") {
      // The vertical move also becomes the leading, with its sign turned: "0 -14 TD" sets 14, and
      // a later T* goes down by another 14.
      g.leading = -number(1);
      tlm_ = TextMatrix::translation(number(0), number(1)) * tlm_;
      tm_ = tlm_;
    } else if (op == "Tm" && operands_.size() == 6) {
      // Replaces both matrices; unlike cm, it does not build on the earlier value.
      tlm_ = tm_ = matrixOperands();
    } else if (op == "T*") {
      nextLine();
    } else if (op == "Tj" || op == "'" || op == "\"" || op == "TJ") {
      showText(op, start, end);
    } else if (op == "g" || op == "rg" || op == "k") {
      // These operators choose a device colour space themselves. An earlier cs is forgotten, or it
      // would be written in front of them in fillColourOperators.
      g.fillSpace.clear();
      g.fillValue = raw();
      g.fillColour = colourOf(numbers());
    } else if (op == "cs") {
      g.fillSpace = raw();
      // A new space makes the old colour value meaningless; the packed colour is black until sc or
      // scn sets one.
      g.fillValue.clear();
      g.fillColour = 0;
    } else if (op == "sc" || op == "scn") {
      g.fillValue = raw();
      g.fillColour = colourOf(numbers());
    } else if (op == "Do" && operands_.size() == 1 && operands_[0].isName()) {
      drawForm(operands_[0].getName());
    }
  }

  // Looks the name up in this content's own resources. A name that leads to no form is passed over
  // without a problem.
  void drawForm(const std::string& name) {
    QPDFObjectHandle xobjects = resources_.isDictionary() ? resources_.getKey("/XObject") : QPDFObjectHandle::newNull();
    QPDFObjectHandle form = xobjects.isDictionary() ? xobjects.getKey(name) : QPDFObjectHandle::newNull();
    if (!form.isStream() || nameOfKey(form.getDict(), "/Subtype") != "/Form") return;  // images show no text
    readForm(reading_, form, state_, resources_);
  }
  static std::string nameOfKey(QPDFObjectHandle dict, const char* key) {
    QPDFObjectHandle value = dict.getKey(key);
    return value.isName() ? value.getName() : std::string();
  }

  void nextLine() {
    tlm_ = TextMatrix::translation(0, -state_.leading) * tlm_;
    tm_ = tlm_;
  }

  void setFont(QPDFObjectHandle name) {
    GraphicsState& g = state_;
    // The old font is dropped before the lookup, so text after a failed Tf is skipped and not
    // measured with the wrong font.
    g.font.reset();
    g.fontResource = name.isName() ? QByteArray::fromStdString(name.getName()).mid(1) : QByteArray();
    QPDFObjectHandle dict = fonts_.isDictionary() && name.isName() ? fonts_.getKey(name.getName()) : QPDFObjectHandle::newNull();
    if (!dict.isDictionary()) {
      problem(QStringLiteral("Font %1 is not in the page's resources").arg(QString::fromLatin1(g.fontResource)));
      return;
    }
    // Direct font dictionaries (a form drawn many times names the same
    // one) are known by their object, held while the page is read.
    const FontKey key = dict.isIndirect() ? FontKey{dict.getObjectID(), dict.getGeneration(), nullptr}
                                          : FontKey{0, 0, dict.getObjectPtr()};
    if (const auto it = reading_.fonts.find(key); it != reading_.fonts.end()) {
      g.font = it->second;
      return;
    }
    g.font = TextFontBuilder::build(dict, out_.problems, reading_.fontReading);
    reading_.fonts[key] = g.font;
    if (!dict.isIndirect()) reading_.heldFonts.push_back(dict);
  }

  // Records one showing operator and moves the text matrix past its text. The spacing and line
  // move of ' and " come first, so they hold even when the text itself is then skipped.
  void showText(const QByteArray& op, qsizetype start, qsizetype end) {
    GraphicsState& g = state_;
    // The operands are word spacing, character spacing and string, and both spacings stay in force
    // for the text that follows.
    if (op == "\"") {
      g.wordSpacing = number(0);
      g.charSpacing = number(1);
    }
    if (op == "'" || op == "\"") nextLine();
    if (!g.font) {
      if (!g.fontResource.isEmpty() || out_.operations.size() < maxOperations) {
        problem(QStringLiteral("Text at offset %1 has no usable font and is skipped").arg(start));
      }
      return;
    }
    if (out_.operations.size() >= maxOperations) return;
    TextOperation operation;
    // The index is the operation's place in the list; the check above and the append at the end
    // keep the two equal.
    operation.index = int(out_.operations.size());
    operation.source = source_;
    operation.offset = start;
    operation.length = end - start;
    operation.op = op;
    // A snapshot taken before the text matrix moves: textMatrix is where the first entry begins,
    // endMatrix further down is where the operation leaves off.
    TextState& s = operation.state;
    s.ctm = g.ctm;
    s.textMatrix = tm_;
    s.lineMatrix = tlm_;
    s.fontSize = g.fontSize;
    s.charSpacing = g.charSpacing;
    s.wordSpacing = g.wordSpacing;
    s.horizontalScaling = g.horizontalScaling;
    s.rise = g.rise;
    s.leading = g.leading;
    s.renderMode = g.renderMode;
    s.fontResource = g.fontResource;
    s.font = g.font;
    // The operators that set the colour again, in their order, such as "/Cs1 cs 0.5 scn". After g,
    // rg or k the value alone is enough.
    s.fillColourOperators = g.fillSpace.isEmpty() ? g.fillValue : g.fillSpace + ' ' + g.fillValue;
    s.fillColour = g.fillColour;

    // `x` is the distance covered since tm_. Kerning is kept as the amount to step back, hence the
    // subtractions.
    double x = 0;
    double pendingKerning = 0;
    auto addString = [&](const std::string& bytes) {
      TextEntry entry;
      // The numbers before a string belong to that string: in [(A) 30 20 (B)] both are added up
      // and stored with B.
      entry.kerning = pendingKerning;
      pendingKerning = 0;
      x -= entry.kerning;
      entry.bytes = QByteArray::fromStdString(bytes);
      entry.glyphs = g.font->decode(entry.bytes);
      double advance = 0;
      for (const TextGlyph& glyph : entry.glyphs) advance += s.advance(glyph);
      entry.advance = advance;
      x += advance;
      operation.entries.push_back(std::move(entry));
    };
    // The string or array is the last operand, also for ", which has two numbers before it.
    QPDFObjectHandle operand = operands_.empty() ? QPDFObjectHandle::newNull() : operands_.back();
    if (op == "TJ") {
      const int n = operand.isArray() ? operand.getArrayNItems() : 0;
      // Once the limit is reached, the rest of the array is ignored, numbers included.
      for (int i = 0; i < n && operation.entries.size() < maxEntriesPerOperation; ++i) {
        QPDFObjectHandle item = operand.getArrayItem(i);
        if (item.isString()) {
          addString(item.getStringValue());
        } else if (item.isNumber()) {
          pendingKerning += s.kerningOf(numberOf(item));
        }
      }
    } else if (operand.isString()) {
      addString(operand.getStringValue());
    }
    // Numbers after the last string have no entry to go with, but still move the position.
    x -= pendingKerning;
    operation.trailingKerning = pendingKerning;
    // The displacement acts in text space, before the matrix. The line matrix stays, so the next
    // Td starts from the line's beginning. This comes before the test for entries because a TJ of
    // numbers alone still shifts the text after it.
    tm_ = s.along(x) * tm_;
    operation.endMatrix = tm_;
    if (operation.entries.empty()) return;  // moves only
    out_.operations.push_back(std::move(operation));
  }

  PageReading& reading_;
  PageText& out_;
  const QByteArray& content_;
  QPDFObjectHandle resources_;
  QPDFObjectHandle fonts_;
  int source_ = 0;
  std::vector<QPDFObjectHandle> operands_;
  qsizetype operandsStart_ = 0;
  GraphicsState state_;
  std::vector<GraphicsState> stack_;
  // How many saves were not stored because the stack was full.
  std::size_t ignoredSaves_ = 0;
  TextMatrix tm_, tlm_;
  bool inText_ = false;
};

// The matrix that draws an annotation's appearance into its rectangle: the
// appearance's box, through its own matrix, fitted to the rectangle.
std::optional<TextMatrix> annotationMatrix(QPDFObjectHandle annotation, QPDFObjectHandle appearance) {
  auto four = [](QPDFObjectHandle array) -> std::optional<std::array<double, 4>> {
    if (!array.isArray() || array.getArrayNItems() != 4) return std::nullopt;
    std::array<double, 4> v{};
    for (int i = 0; i < 4; ++i) v[std::size_t(i)] = numberOf(array.getArrayItem(i));
    return v;
  };
  // Without four entries in both arrays there is no way to fit the appearance, and the caller
  // leaves the annotation out.
  const auto rect = four(annotation.getKey("/Rect"));
  const auto box = four(appearance.getDict().getKey("/BBox"));
  if (!rect || !box) return std::nullopt;
  TextMatrix m;
  QPDFObjectHandle matrix = appearance.getDict().getKey("/Matrix");
  if (matrix.isArray() && matrix.getArrayNItems() == 6) {
    double* values[] = {&m.a, &m.b, &m.c, &m.d, &m.e, &m.f};
    for (int i = 0; i < 6; ++i) *values[i] = numberOf(matrix.getArrayItem(i), i == 0 || i == 3 ? 1 : 0);
  }
  // All four corners are transformed because the matrix may rotate or skew the box; two opposite
  // corners would not give its bounds then.
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool first = true;
  for (const auto& [x, y] : {std::pair{(*box)[0], (*box)[1]}, {(*box)[2], (*box)[1]}, {(*box)[0], (*box)[3]}, {(*box)[2], (*box)[3]}}) {
    const Point p = m.apply(x, y);
    xMin = first ? p.x : std::min(xMin, p.x), xMax = first ? p.x : std::max(xMax, p.x);
    yMin = first ? p.y : std::min(yMin, p.y), yMax = first ? p.y : std::max(yMax, p.y);
    first = false;
  }
  // A rectangle may name any two opposite corners, so they are put in order first.
  const double rx0 = std::min((*rect)[0], (*rect)[2]), rx1 = std::max((*rect)[0], (*rect)[2]);
  const double ry0 = std::min((*rect)[1], (*rect)[3]), ry1 = std::max((*rect)[1], (*rect)[3]);
  // A box of no width or height keeps scale 1, which avoids a division by zero. Box 0 0 100 50
  // without a matrix in rectangle 200 300 400 400 gives scales 2 and 2 and offset (200, 300), so
  // its corner (100, 50) lands on (400, 400).
  const double sx = xMax > xMin ? (rx1 - rx0) / (xMax - xMin) : 1, sy = yMax > yMin ? (ry1 - ry0) / (yMax - yMin) : 1;
  // The form's own matrix is applied by the form reading.
  return TextMatrix{sx, 0, 0, sy, rx0 - xMin * sx, ry0 - yMin * sy};
}

// The normal appearance of an annotation that is shown: its stream, or the
// one its appearance state names.
QPDFObjectHandle shownAppearance(QPDFObjectHandle annotation) {
  if (!annotation.isDictionary()) return QPDFObjectHandle::newNull();
  const int flags = int(numberOf(annotation.getKey("/F")));
  if (flags & (2 | 32)) return QPDFObjectHandle::newNull();  // hidden, not viewed
  QPDFObjectHandle ap = annotation.getKey("/AP");
  QPDFObjectHandle normal = ap.isDictionary() ? ap.getKey("/N") : QPDFObjectHandle::newNull();
  // An annotation with several looks, such as a check box, holds a dictionary of streams here, and
  // /AS names the current one. Without that name nothing is shown.
  if (normal.isDictionary() && !normal.isStream()) {
    QPDFObjectHandle state = annotation.getKey("/AS");
    normal = state.isName() ? normal.getKey(state.getName()) : QPDFObjectHandle::newNull();
  }
  return normal.isStream() ? normal : QPDFObjectHandle::newNull();
}

}  // namespace

// Content that cannot be decoded gives an empty result with a problem, and the annotations are not
// read either. Warnings are passed on before each way out, so they are reported for failures too.
PageText readPageText(const PdfDocument& document, int pageNumber) {
  PdfDocument::Impl& impl = document.impl();
  QPDFPageObjectHelper& page = impl.page(pageNumber);
  PageText text;
  // Capped while the filters inflate, not measured after. Each stream is
  // piped here, not through qpdf's pipeContents, which inflates every stream
  // whole into a buffer of its own first.
  CappedBuffer buffer("page content", std::size_t(maxContentBytes));
  try {
    for (QPDFObjectHandle stream : page.getPageContents()) {
      // The limit is tested after each stream. The exception ends in the handler below, which asks
      // the buffer whether the limit or damage was the cause.
      if (!stream.pipeStreamData(&buffer, 0, qpdf_dl_specialized) || buffer.exceeded()) {
        throw std::runtime_error("errors while decoding content stream " + stream.unparse());
      }
      // Streams are joined as qpdf joins them: a line end between two.
      static const unsigned char lineEnd = '\n';
      buffer.write(&lineEnd, 1);
    }
    text.content = buffer.bytes();
  } catch (const std::exception& e) {
    impl.passWarnings();
    if (buffer.exceeded()) throw StreamTooLarge(std::size_t(maxContentBytes));
    text.problems << QStringLiteral("The page's content cannot be read: %1").arg(QString::fromLocal8Bit(e.what()));
    return text;
  }
  PageReading reading{impl.qpdf, text, {}, {}, {}, {}, {}};
  // `false` asks qpdf not to copy resources that pages share; they are just read here. Resources
  // inherited from the page tree are found as well.
  Interpreter interpreter(reading, text.content, page.getAttribute("/Resources", false));
  try {
    reading.fontReading.budget.addContentBytes(text.content.size());
    // Parsing the joined, decoded bytes makes the parser's offsets positions in `text.content`,
    // which is what an operation's offset refers to.
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&impl.qpdf, text.content.toStdString());
    QPDFObjectHandle::parseContentStream(stream, &interpreter);
  } catch (const DocumentTooLarge&) {
    impl.passWarnings();
    throw;
  } catch (const std::exception& e) {
    // The operations found before the failure are kept, and the annotations are still read.
    text.problems << QStringLiteral("The page's content is read only in part: %1").arg(QString::fromLocal8Bit(e.what()));
  }
  // The appearances of the page's annotations are drawn over its content.
  try {
    QPDFObjectHandle annotations = page.getObjectHandle().getKey("/Annots");
    const int n = annotations.isArray() ? std::min(annotations.getArrayNItems(), maxAnnotations) : 0;
    for (int i = 0; i < n; ++i) {
      QPDFObjectHandle annotation = annotations.getArrayItem(i);
      QPDFObjectHandle appearance = shownAppearance(annotation);
      if (appearance.isNull()) continue;
      const std::optional<TextMatrix> matrix = annotationMatrix(annotation, appearance);
      if (!matrix) continue;
      // Each appearance starts from a fresh state with its own placement, not from whatever state
      // the page's content ended in.
      GraphicsState state;
      state.ctm = *matrix;
      // There is no drawing content to inherit from, so an appearance without resources of its own
      // finds no fonts.
      Interpreter::readForm(reading, appearance, state, QPDFObjectHandle::newNull());
    }
  } catch (const DocumentTooLarge&) {
    impl.passWarnings();
    throw;
  } catch (const std::exception& e) {
    text.problems << QStringLiteral("The page's annotations are read only in part: %1").arg(QString::fromLocal8Bit(e.what()));
  }
  impl.passWarnings();
  return text;
}

// Repeats the steps of showText from the stored state, so its kerning and advances must be applied
// in the same order to reach the same positions.
std::vector<PlacedGlyph> placeGlyphs(const PageText& page) {
  std::vector<PlacedGlyph> glyphs;
  for (const TextOperation& operation : page.operations) {
    const TextState& s = operation.state;
    // The rise acts first, in text space, then the text matrix, then the page's matrix.
    const TextMatrix toPage = TextMatrix::translation(0, s.rise) * s.textMatrix * s.ctm;
    // Measures a vector as tall as the font size on the page, so scaling by the matrices counts:
    // size 1 under a text matrix of 12 0 0 12 0 0 gives 12.
    const double size = distance(toPage.apply(0, 0), toPage.apply(0, s.fontSize));
    // Horizontal scaling is a percentage and does not apply along a vertical line.
    const double scale = s.vertical() ? 1 : s.horizontalScaling / 100;
    auto at = [&](double along) { return (s.along(along) * toPage).apply(0, 0); };
    double x = 0;
    for (const TextEntry& entry : operation.entries) {
      x -= entry.kerning;
      for (const TextGlyph& glyph : entry.glyphs) {
        // Width 500 at size 10 without scaling is 5. The glyph's end comes from this width alone,
        // while the next glyph starts after the full advance.
        const double width = glyph.width / 1000 * s.fontSize * scale;
        glyphs.push_back({glyph.text, at(x), at(x + width), size});
        x += s.advance(glyph);
      }
    }
  }
  return glyphs;
}

}  // namespace pdf
