#include "pdf/PdfPageText.h"

#include "pdf/CappedBuffer.h"
#include "pdf/QpdfDocument.h"
#include "pdf/QpdfText.h"

#include <qpdf/QPDFExc.hh>

#include <map>

namespace pdf {

namespace {

// Bounds against hostile content: deeper q nesting, more entries in one
// operation and more operations are not followed.
constexpr std::size_t maxStateDepth = 1024;
constexpr std::size_t maxEntriesPerOperation = 20000;
constexpr std::size_t maxOperations = 200000;
constexpr qsizetype maxContentBytes = 256 * 1024 * 1024;

struct GraphicsState {
  TextMatrix ctm;
  double charSpacing = 0, wordSpacing = 0, horizontalScaling = 100, rise = 0, leading = 0, fontSize = 0;
  int renderMode = 0;
  QByteArray fontResource;
  std::shared_ptr<const TextFont> font;
  QByteArray fillSpace, fillValue;  // the last colour-space and colour operators
  std::uint32_t fillColour = 0;
};

std::uint32_t rgbOf(double r, double g, double b) {
  auto byte = [](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

std::uint32_t colourOf(const std::vector<double>& v) {
  if (v.size() == 1) return rgbOf(v[0], v[0], v[0]);
  if (v.size() == 3) return rgbOf(v[0], v[1], v[2]);
  if (v.size() == 4) return rgbOf((1 - v[0]) * (1 - v[3]), (1 - v[1]) * (1 - v[3]), (1 - v[2]) * (1 - v[3]));
  return 0;
}

class Interpreter : public QPDFObjectHandle::ParserCallbacks {
 public:
  Interpreter(PageText& out, QPDFObjectHandle resources) : out_(out), fonts_(resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull()) {}

  void handleObject(QPDFObjectHandle object, size_t offset, size_t length) override {
    if (!object.isOperator()) {
      if (operands_.empty()) operandsStart_ = qsizetype(offset);
      if (operands_.size() < 16) operands_.push_back(object);
      return;
    }
    const qsizetype start = operands_.empty() ? qsizetype(offset) : operandsStart_;
    const qsizetype end = qsizetype(offset + length);
    try {
      apply(QByteArray::fromStdString(object.getOperatorValue()), start, end);
    } catch (const StreamTooLarge&) {
      throw;
    } catch (const std::exception& e) {
      problem(QStringLiteral("An operator at offset %1 is skipped: %2").arg(offset).arg(QString::fromLocal8Bit(e.what())));
    }
    operands_.clear();
  }
  void handleEOF() override {
    if (!stack_.empty()) problem(QStringLiteral("The content leaves %1 saved states unrestored").arg(stack_.size()));
  }

 private:
  double number(std::size_t i) const { return i < operands_.size() ? numberOf(QPDFObjectHandle(operands_[i])) : 0; }
  std::vector<double> numbers() const {
    std::vector<double> v;
    for (auto o : operands_) {
      if (o.isNumber()) v.push_back(numberOf(o));
    }
    return v;
  }
  TextMatrix matrixOperands() const { return {number(0), number(1), number(2), number(3), number(4), number(5)}; }
  void problem(const QString& text) {
    if (out_.problems.size() < 100) out_.problems << text;
  }

  void apply(const QByteArray& op, qsizetype start, qsizetype end) {
    GraphicsState& g = state_;
    const auto raw = [&] { return out_.content.mid(start, end - start); };
    if (op == "q") {
      if (stack_.size() < maxStateDepth) stack_.push_back(g);
      else ++ignoredSaves_;
    } else if (op == "Q") {
      if (ignoredSaves_ > 0) {
        --ignoredSaves_;
      } else if (stack_.empty()) {
        problem(QStringLiteral("Q without q at offset %1").arg(start));
      } else {
        g = stack_.back();
        stack_.pop_back();
      }
    } else if (op == "cm" && operands_.size() == 6) {
      g.ctm = matrixOperands() * g.ctm;
    } else if (op == "BT") {
      if (inText_) problem(QStringLiteral("BT inside a text object at offset %1").arg(start));
      inText_ = true;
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
      g.fontSize = number(1);
      setFont(operands_[0]);
    } else if (op == "Td") {
      tlm_ = TextMatrix::translation(number(0), number(1)) * tlm_;
      tm_ = tlm_;
    } else if (op == "TD") {
      g.leading = -number(1);
      tlm_ = TextMatrix::translation(number(0), number(1)) * tlm_;
      tm_ = tlm_;
    } else if (op == "Tm" && operands_.size() == 6) {
      tlm_ = tm_ = matrixOperands();
    } else if (op == "T*") {
      nextLine();
    } else if (op == "Tj" || op == "'" || op == "\"" || op == "TJ") {
      showText(op, start, end);
    } else if (op == "g" || op == "rg" || op == "k") {
      g.fillSpace.clear();
      g.fillValue = raw();
      g.fillColour = colourOf(numbers());
    } else if (op == "cs") {
      g.fillSpace = raw();
      g.fillValue.clear();
      g.fillColour = 0;
    } else if (op == "sc" || op == "scn") {
      g.fillValue = raw();
      g.fillColour = colourOf(numbers());
    }
  }

  void nextLine() {
    tlm_ = TextMatrix::translation(0, -state_.leading) * tlm_;
    tm_ = tlm_;
  }

  void setFont(QPDFObjectHandle name) {
    GraphicsState& g = state_;
    g.font.reset();
    g.fontResource = name.isName() ? QByteArray::fromStdString(name.getName()).mid(1) : QByteArray();
    QPDFObjectHandle dict = fonts_.isDictionary() && name.isName() ? fonts_.getKey(name.getName()) : QPDFObjectHandle::newNull();
    if (!dict.isDictionary()) {
      problem(QStringLiteral("Font %1 is not in the page's resources").arg(QString::fromLatin1(g.fontResource)));
      return;
    }
    const auto key = std::make_pair(dict.getObjectID(), dict.getGeneration());
    if (key.first != 0) {
      if (const auto it = fontCache_.find(key); it != fontCache_.end()) {
        g.font = it->second;
        return;
      }
    }
    g.font = TextFontBuilder::build(dict, out_.problems);
    if (key.first != 0) fontCache_[key] = g.font;
  }

  void showText(const QByteArray& op, qsizetype start, qsizetype end) {
    GraphicsState& g = state_;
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
    operation.index = int(out_.operations.size());
    operation.offset = start;
    operation.length = end - start;
    operation.op = op;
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
    s.fillColourOperators = g.fillSpace.isEmpty() ? g.fillValue : g.fillSpace + ' ' + g.fillValue;
    s.fillColour = g.fillColour;

    const double scale = g.horizontalScaling / 100;
    double x = 0;
    double pendingKerning = 0;
    auto addString = [&](const std::string& bytes) {
      TextEntry entry;
      entry.kerning = pendingKerning;
      pendingKerning = 0;
      x -= entry.kerning;
      entry.bytes = QByteArray::fromStdString(bytes);
      entry.glyphs = g.font->decode(entry.bytes);
      double advance = 0;
      for (const TextGlyph& glyph : entry.glyphs) {
        advance += (glyph.width / 1000 * g.fontSize + g.charSpacing + (glyph.wordSpace ? g.wordSpacing : 0)) * scale;
      }
      entry.advance = advance;
      x += advance;
      operation.entries.push_back(std::move(entry));
    };
    QPDFObjectHandle operand = operands_.empty() ? QPDFObjectHandle::newNull() : operands_.back();
    if (op == "TJ") {
      const int n = operand.isArray() ? operand.getArrayNItems() : 0;
      for (int i = 0; i < n && operation.entries.size() < maxEntriesPerOperation; ++i) {
        QPDFObjectHandle item = operand.getArrayItem(i);
        if (item.isString()) {
          addString(item.getStringValue());
        } else if (item.isNumber()) {
          pendingKerning += numberOf(item) / 1000 * g.fontSize * scale;
        }
      }
    } else if (operand.isString()) {
      addString(operand.getStringValue());
    }
    x -= pendingKerning;
    operation.trailingKerning = pendingKerning;
    tm_ = TextMatrix::translation(x, 0) * tm_;
    operation.endMatrix = tm_;
    if (operation.entries.empty()) return;  // moves only
    out_.operations.push_back(std::move(operation));
  }

  PageText& out_;
  QPDFObjectHandle fonts_;
  std::vector<QPDFObjectHandle> operands_;
  qsizetype operandsStart_ = 0;
  GraphicsState state_;
  std::vector<GraphicsState> stack_;
  std::size_t ignoredSaves_ = 0;
  TextMatrix tm_, tlm_;
  bool inText_ = false;
  std::map<std::pair<int, int>, std::shared_ptr<const TextFont>> fontCache_;
};

}  // namespace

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
  Interpreter interpreter(text, page.getAttribute("/Resources", false));
  try {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&impl.qpdf, text.content.toStdString());
    QPDFObjectHandle::parseContentStream(stream, &interpreter);
  } catch (const StreamTooLarge&) {
    impl.passWarnings();
    throw;
  } catch (const std::exception& e) {
    text.problems << QStringLiteral("The page's content is read only in part: %1").arg(QString::fromLocal8Bit(e.what()));
  }
  impl.passWarnings();
  return text;
}

std::vector<PlacedGlyph> placeGlyphs(const PageText& page) {
  std::vector<PlacedGlyph> glyphs;
  for (const TextOperation& operation : page.operations) {
    const TextState& s = operation.state;
    const TextMatrix toPage = TextMatrix::translation(0, s.rise) * s.textMatrix * s.ctm;
    const double size = distance(toPage.apply(0, 0), toPage.apply(0, s.fontSize));
    const double scale = s.horizontalScaling / 100;
    double x = 0;
    for (const TextEntry& entry : operation.entries) {
      x -= entry.kerning;
      for (const TextGlyph& glyph : entry.glyphs) {
        const double width = glyph.width / 1000 * s.fontSize * scale;
        glyphs.push_back({glyph.text, toPage.apply(x, 0), toPage.apply(x + width, 0), size});
        x += width + (s.charSpacing + (glyph.wordSpace ? s.wordSpacing : 0)) * scale;
      }
    }
  }
  return glyphs;
}

}  // namespace pdf
