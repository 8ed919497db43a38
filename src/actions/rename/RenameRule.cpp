/*
 * Turns `renamerule` XML elements into rule records, writes records back as elements and builds a
 * one-line text for a rule. readRuleElements walks the children of a list node and hands each
 * matching one to renameRuleStruct::readXML, which starts from the record's defaults, applies the
 * attributes and refuses values out of range. Positions are derived from the marker texts by
 * rulePosition; only the texts are written, so the positions are worked out again on the next
 * read. readXML and writeXML therefore have to be changed together.
 */
#include "actions/rename/RenameRule.h"

#include "app/Logs.h"
#include "model/xml/CSave.h"
#include "model/xml/XmlText.h"

#include <libxml/tree.h>

#include <algorithm>
#include <limits>

namespace actions {
namespace {

const char* directionName(bool forward) { return forward ? "Forward" : "Backward"; }

// Shared by the insert kinds whose line names the `at` marker; `what` is the middle part, already
// formatted by the caller.
QString insertDescription(const renameRuleStruct& rule, int index, const QString& what) {
  return platform::formatText("%i. INSERT %s At '%s' Direction: %s", index, what, rule.atText,
                              directionName(rule.atDirection));
}

}  // namespace

// Rules are numbered from 1 over the matching elements, dropped ones included, so a logged number
// is the rule's place in the XML and not its index in the result. If the second of three rules is
// dropped, the log says 2 and the third rule ends up at index 1.
std::vector<renameRuleStruct> readRuleElements(const _xmlNode* list, const QString& where, int* dropped) {
  std::vector<renameRuleStruct> rules;
  int droppedRules = 0;
  int number = 0;
  for (const xmlNode* child = list->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE || xmlStrcmp(child->name, reinterpret_cast<const xmlChar*>("renamerule")) != 0) {
      continue;
    }
    ++number;
    ElementAttributes attributes(child);
    QString why;
    if (auto rule = renameRuleStruct::readXML(attributes, &why)) {
      rules.push_back(std::move(*rule));
    } else {
      ++droppedRules;
      writelog("%srename rule %i dropped: %s", where, number, why);
    }
  }
  // The count is overwritten, not added to, so it becomes 0 when nothing was dropped.
  if (dropped) *dropped = droppedRules;
  return rules;
}

// Both ends count: -1 and 1'000'000 pass, while a position text of -1, which rulePosition turns
// into -2, is refused.
bool usablePosition(int position) { return position >= -1 && position <= 1'000'000; }

// The text "5" gives 4, a position counted from 0. The subtraction is done in 64 bits because the
// smallest int minus one does not fit an int; the result is held at that smallest int instead.
int rulePosition(const QString& text) {
  return int(std::max<qint64>(qint64(leadingNumber(text)) - 1, std::numeric_limits<int>::min()));
}

// The order of the steps matters: several fields take their fallback from attributes read earlier,
// and the checks stand at the end so that they also see the derived values.
std::optional<renameRuleStruct> renameRuleStruct::readXML(ElementAttributes& a, QString* why) {
  renameRuleStruct rule;
  rule.type = a.number(QStringLiteral("type"));
  if (const auto v = a.take(QStringLiteral("from"))) {
    // The position is derived from the text after it was cut to the marker limit. Both then agree
    // with what writeXML puts out and the next read finds.
    rule.fromText = limitedText(*v, maxRuleMarker);
    rule.fromPosition = rulePosition(rule.fromText);
  }
  if (const auto v = a.take(QStringLiteral("to"))) {
    rule.toText = limitedText(*v, maxRuleMarker);
    rule.toPosition = rulePosition(rule.toText);
  }
  rule.left = a.isOne(QStringLiteral("left"));
  // Without an attribute of its own the counting direction follows `left`, so `left` has to be
  // read first.
  rule.numberForwards = a.has(QStringLiteral("numberforwards")) ? a.isOne(QStringLiteral("numberforwards")) : rule.left;
  // The has() tests keep the record's own defaults when an attribute is absent: direction,
  // atDirection and mustMatch stay true, deleteAll and deleteExtracted stay false.
  if (a.has(QStringLiteral("direction"))) rule.direction = a.notZero(QStringLiteral("direction"));
  if (a.has(QStringLiteral("atdirection"))) rule.atDirection = a.notZero(QStringLiteral("atdirection"));
  if (a.has(QStringLiteral("deleteall"))) rule.deleteAll = a.isOne(QStringLiteral("deleteall"));
  if (a.has(QStringLiteral("deleteextracted"))) rule.deleteExtracted = a.isOne(QStringLiteral("deleteextracted"));
  // Has to run after `to` and before `at`: it copies the `to` place as a fallback, which an `at`
  // attribute further down replaces.
  if (const auto v = a.take(QStringLiteral("insert"))) {
    rule.insert = limitedText(*v, maxRuleText);
    // An older rule without "at" inserts at its "to" place.
    rule.atPosition = rule.toPosition;
    rule.atText = rule.toText;
  }
  if (const auto v = a.take(QStringLiteral("search"))) rule.search = limitedText(*v, maxRuleText);
  if (a.has(QStringLiteral("mustmatch"))) rule.mustMatch = a.isOne(QStringLiteral("mustmatch"));
  // The flag overrides the number in `type`, so it is settled before the fields that depend on the
  // type and before the range check. The rule is then written with type 5 and without the flag.
  if (a.isOne(QStringLiteral("insertprojectcode"))) rule.type = renameInsertProjectCode;
  rule.relativeTo = a.isOne(QStringLiteral("relativeto"));
  if (const auto v = a.take(QStringLiteral("at"))) {
    rule.atText = limitedText(*v, maxRuleMarker);
    rule.atPosition = rulePosition(rule.atText);
  }
  // The counter and XML-document fields are written only for their own
  // types: a rule of another type that kept them would not read back as it
  // was written.
  if (rule.type == renameInsertCounter) {
    if (a.has(QStringLiteral("counteroperation"))) rule.counterOperation = a.number(QStringLiteral("counteroperation"));
    if (a.has(QStringLiteral("countertype"))) rule.counterType = a.number(QStringLiteral("countertype"));
    if (a.has(QStringLiteral("counteroperationnumber"))) {
      rule.counterOperationNumber = a.number(QStringLiteral("counteroperationnumber"));
    }
    if (a.has(QStringLiteral("counterlength"))) rule.counterLength = a.number(QStringLiteral("counterlength"));
    if (a.has(QStringLiteral("counterincrement"))) rule.counterIncrement = a.number(QStringLiteral("counterincrement"));
  }
  if (rule.type == renameInsertFromXml) {
    if (const auto v = a.take(QStringLiteral("xpath"))) rule.xpath = limitedText(*v, maxRuleText);
    if (const auto v = a.take(QStringLiteral("xmldocument"))) rule.xmlDocument = limitedText(*v, maxRuleText);
  }
  // Both types carry their number in the insert text and have no attribute for it in writeXML. For
  // type 14 an insert text of "6" gives a field length of 6, replacing the default of 4.
  if (rule.type == renameInsertSubFolder) rule.subfolderDepth = leadingNumber(rule.insert);
  if (rule.type == renamePageNumberWidth) rule.pageNumberLength = leadingNumber(rule.insert);

  // The reason is stored only if the caller passed a place for it; the empty result is what makes
  // readRuleElements drop the rule.
  const auto refuse = [why](const QString& reason) -> std::optional<renameRuleStruct> {
    if (why) *why = reason;
    return std::nullopt;
  };
  // Types 0 to 15 pass; 16 equals the count and is refused.
  if (rule.type < 0 || rule.type >= renameRuleTypeCount) return refuse(QStringLiteral("unknown type %1").arg(rule.type));
  // The limit bounds how far padding can lengthen a name. Rules of other types still hold the
  // default 0 here and pass.
  if (rule.counterLength < 0 || rule.counterLength > maxRuleFieldWidth) {
    return refuse(QStringLiteral("counter length %1 outside 0..%2").arg(rule.counterLength).arg(maxRuleFieldWidth));
  }
  if (rule.counterOperation < 0 || rule.counterOperation > 2) {
    return refuse(QStringLiteral("counter operation %1 outside 0..2").arg(rule.counterOperation));
  }
  if (rule.type == renamePageNumberWidth && (rule.pageNumberLength < 0 || rule.pageNumberLength > maxRuleFieldWidth)) {
    return refuse(QStringLiteral("page number length %1 outside 0..%2").arg(rule.pageNumberLength).arg(maxRuleFieldWidth));
  }
  return rule;
}

// fromPosition, toPosition, atPosition, subfolderDepth and pageNumberLength are left out on
// purpose of the format: readXML derives them from the texts written here.
void renameRuleStruct::writeXML(CSave& out) const {
  // A marker or search text may hold quotes or angle brackets, so it goes through
  // xmlAttributeValue before it is put between the quotes.
  const auto text = [&out](const char* name, const QString& value) {
    out.add(" %s=\"%s\"", name, xmlAttributeValue(value));
  };
  const auto number = [&out](const char* name, int value) { out.add(" %s=\"%i\"", name, value); };
  out.add("<renamerule type=\"%i\" ", type);
  number("mustmatch", mustMatch);
  text("from", fromText);
  text("to", toText);
  number("relativeto", relativeTo);
  text("at", atText);
  number("atdirection", atDirection);
  number("direction", direction);
  number("numberforwards", numberForwards);
  text("insert", insert);
  text("search", search);
  number("deleteall", deleteAll);
  number("deleteextracted", deleteExtracted);
  number("left", left);
  // The same type conditions as in readXML. A field added on one side only would be lost when a
  // rule is written and read again.
  if (type == renameInsertCounter) {
    number("counteroperation", counterOperation);
    number("countertype", counterType);
    number("counteroperationnumber", counterOperationNumber);
    number("counterlength", counterLength);
    number("counterincrement", counterIncrement);
  }
  if (type == renameInsertFromXml) {
    text("xpath", xpath);
    text("xmldocument", xmlDocument);
  }
  out.add("/>\n");
}

// Types without a text, such as renameCreo, give an empty string. `index` is printed as the caller
// passes it.
QString renameRuleStruct::describe(int index, const QStringList& fieldNames) const {
  QString line;
  switch (type) {
    case renameDelete:
      line = platform::formatText("%i. DELETE From '%s' To '%s' Direction: %s", index, fromText, toText,
                                  directionName(direction));
      break;
    case renameInsert:
      line = insertDescription(*this, index, platform::formatText("'%s'", insert));
      break;
    case renameReplaceAll:
      line = platform::formatText("%i. REPLACE ALL '%s' With '%s'", index, search, insert);
      break;
    case renameAppendOwnName:
      line = platform::formatText("%i. APPEND From '%s' To '%s' Direction: %s", index, fromText, toText,
                                  directionName(direction));
      break;
    case renameReplaceOne:
      line = platform::formatText("%i. REPLACE '%s' With '%s'", index, search, insert);
      break;
    case renameInsertProjectCode:
      line = insertDescription(*this, index, QStringLiteral("Projectcode"));
      break;
    case renameInsertTime:
      line = insertDescription(*this, index, platform::formatText("time : '%s'", insert));
      break;
    // The names follow the insert text inside the quotes: "12" with the fields Title and Date
    // reads alias : '12 (Title) (Date)'.
    case renameInsertMetadata: {
      QString names;
      for (const QString& name : fieldNames) names += platform::formatText(" (%s)", name);
      line = insertDescription(*this, index, platform::formatText("alias : '%s%s'", insert, names));
      break;
    }
    case renameInsertCounter: {
      QString operation;
      // Operation 0 leaves this part empty; operation 1 with the default operand reads "modulos
      // 100 ".
      if (counterOperation == 1 || counterOperation == 2) {
        operation = platform::formatText("%s %i ", counterOperation == 1 ? "modulos" : "divided by",
                                         counterOperationNumber);
      }
      line = insertDescription(*this, index,
                               platform::formatText("counter (%s) %s", counterType == 1 ? "letter" : "number", operation));
      break;
    }
    case renameCreo:
      break;
    case renameCompleteItemCode:
      line = platform::formatText("%i. Replace partial itemcode with full itemcode", index);
      break;
    case renameCheckProjectCode:
      line = platform::formatText("%i. Check projectcode", index);
      break;
    case renameInsertFromXml:
      line = platform::formatText("%i. Insert from list", index);
      break;
    case renameInsertSubFolder:
      // readXML sets the depth for this type; a record filled in another way may have none and
      // then shows 0.
      line = platform::formatText("%i. Insert name of subfolder with depth %i", index, subfolderDepth.value_or(0));
      break;
    case renamePageNumberWidth:
      line = platform::formatText("%i. Set custom pagenumber field length to %i", index, pageNumberLength);
      break;
    case renameMovePart:
      line = platform::formatText("%i. Insert dynamic from filename From '%s' To '%s' Direction: %s", index, fromText,
                                  toText, directionName(direction));
      break;
    default:
      break;
  }
  // Marks a rule whose failure does not stop the run. An empty line stays empty and does not
  // become a lone suffix.
  if (!mustMatch && !line.isEmpty()) line += QStringLiteral(" (No Fail)");
  return line;
}

}  // namespace actions
