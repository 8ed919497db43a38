/*
 * Walks the request's tree depth first and keeps the current page and frame as state: a page
 * element sets the page in which frames are looked up, and a textbox element sets the frame in
 * which texts are looked up. Parents must therefore be handled before their children. Each text is
 * written, checked for overflow, and then either counted or undone. Look-ups note their step in
 * lastDispatch and clear it on success, so a failing InDesign call leaves its step behind.
 */
#include "indesign/TextFrameChanges.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "indesign/CInDesignDoc.h"
#include "model/xml/XmlAttributes.h"

#include <QRegularExpression>

#include <algorithm>

#include <libxml/tree.h>

#include <vector>

namespace indesign {

namespace {

// The character tokens of the import document: 57344 plus the code.
constexpr int firstCharacterToken = 57345;
constexpr int lastCharacterToken = 57375;

enum class ChangeElement { other, page, textBox, text };

ChangeElement kindOf(const xmlNode* element) {
  const QString name = QString::fromUtf8(reinterpret_cast<const char*>(element->name));
  if (name.compare(QLatin1String("page"), Qt::CaseInsensitive) == 0) return ChangeElement::page;
  if (name.compare(QLatin1String("textbox"), Qt::CaseInsensitive) == 0) return ChangeElement::textBox;
  if (name.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0) return ChangeElement::text;
  // "indesign", "pages" and unknown names only hold other elements.
  return ChangeElement::other;
}

// Contents arrive as a string or as a number, which is turned into its digits; other kinds give an
// empty text.
QString contentsText(const QJsonValue& contents) {
  if (contents.isString()) return contents.toString();
  if (contents.isDouble()) return QString::number(contents.toInteger());
  return {};
}

}  // namespace

// Copies the text between the tokens and replaces each token by its character. In "a_57357_b" the
// token stands at 1 to 7: "a" is copied, 57357 - 57344 = 13 gives a carriage return, and copying
// goes on at 8 with "b".
QString decodeCharacterTokens(const QString& text) {
  static const QRegularExpression token(QStringLiteral("_(\\d{5})_"));
  QString decoded;
  qsizetype from = 0;
  for (auto match = token.globalMatch(text); match.hasNext();) {
    const QRegularExpressionMatch found = match.next();
    const int number = found.captured(1).toInt();
    // Five digits outside the range are ordinary text. As `from` does not move, they are copied
    // with the next piece.
    if (number < firstCharacterToken || number > lastCharacterToken) continue;
    decoded += text.mid(from, found.capturedStart() - from);
    decoded += QChar(number - (firstCharacterToken - 1));
    from = found.capturedEnd();
  }
  return decoded + text.mid(from);
}

// Splits at "_" and checks each part: "t:1_c:2" gives table 1, then cell 2. "c:2" fails for want
// of a table, "t:1" for want of a cell, and "t:0_c:1" because numbers start at 1. An empty text
// gives none as well.
std::optional<std::vector<CellAddressStep>> parseCellAddress(const QString& parent) {
  std::vector<CellAddressStep> steps;
  for (const QString& token : parent.split(QLatin1Char('_'))) {
    bool isNumber = false;
    const int number = token.mid(2).toInt(&isNumber);
    // The size is tested before token[1] is read, so short or empty parts are refused without
    // reading past their end.
    if (token.size() < 3 || token[1] != QLatin1Char(':') || !isNumber || number < 1) return std::nullopt;
    const char kind = token[0].toLatin1();
    const bool afterTable = !steps.empty() && steps.back().kind == 't';
    if (!(kind == 't' || (kind == 'c' && afterTable))) return std::nullopt;
    steps.push_back({kind, number});
  }
  if (steps.empty() || steps.back().kind != 'c') return std::nullopt;
  return steps;
}

void TextFrameChanges::changeTextBox(xmlNode* element) {
  // A missing or unreadable id becomes 0.
  const int id = elementAttribute(element, "id").value_or(QString()).toInt();
  const ChangeElement kind = kindOf(element);
  if (kind == ChangeElement::page) {
    PageById(id);
  } else if (kind == ChangeElement::textBox) {
    currentFrame_ = FrameById(id);
    if (!currentFrame_) throwW("Could not find text frame with id %i", id);
  } else if (kind == ChangeElement::text) {
    changeText(element, id);
  }
  // Gathered in a list first, because the order may be reversed below; text and comment nodes are
  // left out.
  std::vector<xmlNode*> children;
  for (xmlNode* child = element->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) children.push_back(child);
  }
  // The texts of a box are changed last first: a change then never moves the
  // ranges that are still to be changed.
  if (kind == ChangeElement::textBox) std::reverse(children.begin(), children.end());
  for (xmlNode* child : children) changeTextBox(child);
}

// Everything to compare with, meaning the old text, the frames and the overflow state, must be
// read before setContents, since the change replaces it.
void TextFrameChanges::changeText(xmlNode* element, int id) {
  if (!currentFrame_) throwW("Text id %i is not inside a text frame", id);
  const QString parent = elementAttribute(element, "parent").value_or(QString());
  QString newText = decodeCharacterTokens(elementAttribute(element, "text").value_or(QString()));
  const IdRange range = TextById(id, parent);
  const QString previous = contentsText(range.contents());
  // Set before the change, so the attribute also stays on a text that is undone below. libxml2
  // copies the value, so the temporary buffer may go.
  xmlSetProp(element, reinterpret_cast<const xmlChar*>("orgtext"),
             reinterpret_cast<const xmlChar*>(previous.toUtf8().constData()));
  debugLog("CInDesignDoc::makeChanges Storing textstyle id %i : %s", id, previous);
  debugLog("CInDesignDoc::makeChanges textstyle id %i setcontents %s", id, newText);
  const QList<int> framesBefore = parentFrameIds(range);
  const bool overflowedBefore = currentFrame_->overflows();
  // An empty text is written as one blank, so the range is never set to nothing.
  if (newText.isEmpty()) newText = QStringLiteral(" ");
  range.setContents(newText);
  // A frame that overflowed before is not blamed on this change unless the
  // range itself left its frames.
  const bool overflows = currentFrame_->overflows();
  // A frame that did fit and now overflows is undone. If it overflowed before, the frames decide:
  // going from frames 12 and 15 to 12 alone is undone, while the same list before and after keeps
  // the change.
  if (overflows && (!overflowedBefore || parentFrameIds(range) != framesBefore)) {
    document_.warnings +=
        platform::formatText(" New text : %s does not fit in textbox (with original text %s)", newText, previous);
    // Takes back the setContents above. The change is not counted, as a preview undoing
    // changeCount steps would otherwise go one step too far.
    document_.document().undo();
  } else {
    ++document_.changeCount;
  }
}

QList<int> TextFrameChanges::parentFrameIds(const IdRange& range) const {
  QList<int> ids;
  const IdCollection<IdTextFrame> frames = range.parentTextFrames();
  for (int i = 1, count = frames.count(); i <= count; ++i) ids.append(frames.item(i).id());
  return ids;
}

// Pages are compared by InDesign id, while the record gets the position: a match at the third page
// stores pageNumber 3. A page element that occurs twice adds two records.
void TextFrameChanges::PageById(int id) {
  document_.lastDispatch = platform::formatText("Page by id %i", id);
  const IdCollection<IdPage> pages = document_.document().pages();
  for (int i = 1; i <= document_.pageCount; ++i) {
    const IdPage page = pages.item(i);
    if (page.id() != id) continue;
    document_.lastDispatch.clear();
    currentPage_ = page;
    pageRecord record;
    record.pageNumber = i;
    record.pageName = page.sectionName() + page.name();
    document_.pages.push_back(record);
    return;
  }
  document_.lastDispatch.clear();
  throwFail("Could not find page with id %i", id);
}

// Needs a current page, so PageById must have run. An item that is not found gives none, which
// changeTextBox turns into an error.
std::optional<IdTextFrame> TextFrameChanges::FrameById(int id) {
  if (!currentPage_) throwW("Text frame id %i is not inside a page", id);
  document_.lastDispatch = platform::formatText("Frame by id %i", id);
  std::optional<IdTextFrame> found;
  try {
    found = currentPage_->itemById(id);
  } catch (const InDesignError& e) {
    // With the connection gone the search below would fail too, so the error goes on to the
    // caller; other errors lead to comparing the page's items one by one.
    if (e.connectionLost()) throw;
    // The look-up by id fails for some items that the page does hold.
    const IdCollection<IdTextFrame> items = currentPage_->allPageItems();
    for (int i = items.count(); i >= 1 && !found; --i) {
      const IdTextFrame item = items.item(i);
      if (item.id() == id) found = item;
    }
    debugLog("CInDesignDoc::FrameById() %x recoverable %s %i", e.code(), document_.path, id);
  }
  document_.lastDispatch.clear();
  return found;
}

// `textId` is a position, not an InDesign id. Without `parent` it counts the frame's own ranges,
// otherwise those of the addressed cell: textId 3 with "t:1_c:2" is the third range of cell 2 in
// table 1.
IdRange TextFrameChanges::TextById(int textId, const QString& parent) {
  const int frameId = currentFrame_->id();
  const IdCollection<IdRange> frameRanges = currentFrame_->textStyleRanges();
  const QString textDispatch =
      platform::formatText("Text by id %i / %i - frame id %i %s", textId, frameRanges.count(), frameId, parent);
  document_.lastDispatch = textDispatch;
  if (parent.isEmpty()) {
    IdRange range = frameRanges.item(textId);
    document_.lastDispatch.clear();
    return range;
  }
  const std::optional<std::vector<CellAddressStep>> steps = parseCellAddress(parent);
  if (!steps) throwW("Malformed cell address %s in frame id %i", parent, frameId);
  std::optional<IdCollection<IdCell>> cells;
  std::optional<IdCollection<IdRange>> cellRanges;
  // parseCellAddress guarantees a table before each cell and a cell at the end, so `cells` is set
  // when a cell step reads it and `cellRanges` is set after the loop.
  for (const CellAddressStep& step : *steps) {
    if (step.kind == 't') {
      const IdCollection<IdTable> tables = currentFrame_->tables();
      document_.lastDispatch =
          platform::formatText("Table by id %i / %i - frame id %i %s", step.number, tables.count(), frameId, parent);
      cells = tables.item(step.number).cells();
    } else {
      document_.lastDispatch =
          platform::formatText("Cell by id %i / %i - frame id %i %s", step.number, cells->count(), frameId, parent);
      cellRanges = cells->item(step.number).textStyleRanges();
    }
  }
  // The table and cell steps replaced the note, so it is put back for the range look-up, which can
  // fail on its own.
  document_.lastDispatch = textDispatch;
  IdRange range = cellRanges->item(textId);
  document_.lastDispatch.clear();
  return range;
}

}  // namespace indesign
