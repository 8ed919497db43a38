/*
 * Decides whether one list entry matches a file and carries that entry to and from its XML
 * attributes. The match branches on the entry's source: a part cut from the name and a metadata
 * value both end in the same text comparison, while the contents route hands the prefix bytes to a
 * file search. Cutting a part from the name needs marker texts and positions that agree, which is
 * why both are set through the same setters. Reading takes the named attributes first and keeps
 * the remainder as target settings, which writing puts back beside the named ones.
 */
#include "actions/distribute/PrefixEntry.h"

#include "actions/ContentSearch.h"
#include "actions/rename/RenameRule.h"
#include "app/Logs.h"
#include "model/xml/CSave.h"
#include "model/files/File.h"
#include "model/files/FileModel.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/files/StoredItemCodes.h"
#include "model/xml/XmlString.h"
#include "model/xml/XmlText.h"
#include "platform/Owned.h"
#include "platform/TextCodec.h"

#include <libxml/xpath.h>

#include <memory>

namespace actions {
namespace {

QString attr(const QString& value) { return xmlAttributeValue(value); }


}  // namespace

// Text and position are set together because locate passes both to the field rule. Assigning
// fromText alone would leave the position of the earlier text in force.
void prefixStruct::setFrom(const QString& value) {
  fromText = value;
  fromPosition = rulePosition(value);
}

void prefixStruct::setTo(const QString& value) {
  toText = value;
  toPosition = rulePosition(value);
}

// The caller gets shared ownership, so its expression stays alive while another worker stores a
// newer one.
std::shared_ptr<const AtlRegex> prefixStruct::expression() const {
  // Compiled once per prefix text; a changed text (a list edited or
  // reloaded) compiles anew. Two workers may both compile; one result stays.
  auto current = expression_.load();
  // The prefix is a public field that can change without notice, so the cached pattern is compared
  // with it on each call instead of being reset by a setter.
  if (current && current->pattern() == prefix) return current;
  auto compiled = std::make_shared<const AtlRegex>(prefix, false);
  expression_.store(compiled);
  return compiled;
}

bool prefixStruct::compare(const QString& value) const {
  // An empty text is refused before the comparison, so even an empty prefix or an expression that
  // accepts nothing does not match it.
  if (value.isEmpty()) return false;
  if (regexp) {
    const auto compiled = expression();
    // An expression that does not compile counts as no match, so the list goes on to its next
    // entry.
    if (!compiled->isValid()) {
      writelog("Error parsing regular expression %s", prefix);
      return false;
    }
    return compiled->match(value);
  }
  // Without an expression the whole text has to match, not just its beginning: "AB?" accepts "abX"
  // but not "abXY". Equal lengths also keep value[i] in range below.
  if (value.size() != prefix.size()) return false;
  for (qsizetype i = 0; i < prefix.size(); ++i) {
    const QChar p = prefix[i];
    if (p == QLatin1Char('?')) continue;
    if (p.toCaseFolded() != value[i].toCaseFolded()) return false;
  }
  return true;
}

bool prefixStruct::locate(const QString& name, bool includeMarkers, int& start, int& end) const {
  // The positions are checked first, so start and end keep the caller's values when a marker is
  // unusable.
  if (!usablePosition(fromPosition) || !usablePosition(toPosition)) return false;
  return extractField(name,
                      fieldRule(forward, {fromPosition, fromText}, {toPosition, toText}, numberForwards, relativeTo,
                                includeMarkers),
                      start, end);
}

std::optional<QString> prefixStruct::metadataValue(const File& file, const _xmlDoc* metadata) const {
  // A metadata document that is passed in answers alone: a property it lacks gives no value and
  // does not fall back to the stored one.
  if (metadata) {
    Owned<xmlXPathContext, xmlXPathFreeContext> context(xmlXPathNewContext(const_cast<xmlDoc*>(metadata)));
    if (!context) return std::nullopt;
    // The query is a relative path, so it needs a starting node; the document itself is set as
    // that node so that the search covers the whole tree.
    context->node = reinterpret_cast<xmlNode*>(const_cast<xmlDoc*>(metadata));
    // Testing local-name() finds the element whatever its namespace, with no prefix to register.
    // The id is an int and needs no quoting: 12 gives @item_property_id='12'.
    const QByteArray query =
        QStringLiteral("descendant::*[local-name()='item_property' and @item_property_id='%1']").arg(lookupId).toUtf8();
    Owned<xmlXPathObject, xmlXPathFreeObject> found(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(query.constData()), context.get()));
    if (!found || !found->nodesetval || found->nodesetval->nodeNr == 0) return std::nullopt;
    // When several elements carry the id, the first of the node set is read.
    return takeXmlString(xmlGetProp(found->nodesetval->nodeTab[0], reinterpret_cast<const xmlChar*>("data")));
  }
  // A file of no model has nothing stored.
  if (FlowModel* model = flowModelOf(file)) {
    auto& list = model->itemCodeList();
    // The lock is held until the return value is built, because the entry pointer leads into the
    // shared list.
    std::lock_guard lock(list.mutex());
    if (const itemCodeEntry* entry = list.lookup(file.itemCode, file.projectCode, false)) return entry->getMeta(lookupId);
  }
  // A file with no stored entry, or no model, reads as counter "0", so a prefix of "0" matches it.
  // Other fields have no value then.
  if (lookupId == itemCodeEntry::itemCounterField) return QStringLiteral("0");
  return std::nullopt;
}

bool prefixStruct::match(const File& file, QString& name, const _xmlDoc* metadata) const {
  switch (source) {
    case prefixFromName: {
      // An empty name means the file's own name; a name shortened earlier is otherwise looked at
      // as it stands.
      const QString& subject = name.isEmpty() ? static_cast<const QString&>(file.name) : name;
      int start = 0, end = 0;
      if (!locate(subject, false, start, end)) return false;
      // Both ends are inclusive: 2 and 4 take three characters. The clamp matters when end lies
      // before start, since QString::mid given -1 would take the rest of the name instead of
      // nothing.
      if (!compare(subject.mid(start, std::max(0, end - start + 1)))) return false;
      if (removePrefix) {
        QString shortened = subject;
        // The part is located again because the removal may include the markers, which the
        // comparison leaves out. If this second search fails, the entry still matches and nothing
        // is cut.
        if (locate(shortened, removeFromTo, start, end) && end >= start) shortened.remove(start, end - start + 1);
        // The name is written only after a successful comparison, so an entry that fails leaves it
        // untouched for the next one.
        name = shortened;
      }
      return true;
    }
    case prefixFromContents: {
      const QString path = file.tempName.isEmpty() ? file.folder + file.name : file.tempName;
      QString error;
      // The prefix goes straight to the content search; compare is not involved, so the regexp
      // setting has no effect for this source.
      const auto found = fileContains(path, platform::toAnsi(prefix), &error);
      // No result means the search failed, which is logged; a result of false means the text was
      // not found. Both count as no match.
      if (!found) {
        debugLog("file error in prefixStruct::match %s %s%s %s", path, file.folder, file.name, error);
        return false;
      }
      return *found;
    }
    case prefixFromMetadata: {
      const auto value = metadataValue(file, metadata);
      return value && compare(*value);
    }
    default:
      return false;
  }
}

void prefixStruct::readXML(ElementAttributes& a, const QString& suffix, int positionOffset, int folderCount) {
  const auto name = [&suffix](const char* base) { return QString::fromLatin1(base) + suffix; };
  if (const auto v = a.take(name("prefix"))) prefix = *v;
  if (const auto v = a.take(name("pnfrom"))) setFrom(limitedText(*v, maxPrefixMarker));
  if (const auto v = a.take(name("pnto"))) setTo(limitedText(*v, maxPrefixMarker));
  // The flags tested with has keep their value when the attribute is missing, so forward stays on
  // by default. The flags read by isOne alone are overwritten either way.
  if (a.has(name("pnforward"))) forward = a.isOne(name("pnforward"));
  if (a.has(name("numberforwards"))) numberForwards = a.isOne(name("numberforwards"));
  if (a.has(name("removeprefix"))) removePrefix = a.isOne(name("removeprefix"));
  removeFromTo = a.isOne(name("removefromto"));
  relativeTo = a.isOne(name("relativeto"));
  source = a.number(name("source"));
  if (const auto v = a.take(name("prefixtext"))) text = limitedText(*v, maxPrefixText);
  regexp = a.isOne(name("regexp"));
  lookupId = a.number(QStringLiteral("lookupid"));
  if (const auto v = a.take(name("prefixfolder"))) {
    const int id = leadingNumber(*v);
    if (type == prefixEntryFolder) {
      // Folder numbers start at 1. With a folderCount of 5, both 0 and 6 are refused and become 0;
      // with -1 there is no upper bound and 6 is kept.
      if (id < 1 || (folderCount >= 0 && id > folderCount)) {
        debugLog("error reading folder id (%i) %i in prefix readxml", id, folderCount);
        prefixFolder = 0;
      } else {
        prefixFolder = id;
      }
    } else {
      prefixFolder = id;
      // The id is known but not yet looked up; prefixListType::link replaces -2 with the index.
      if (type == prefixEntryProjectGroup || type == prefixEntryStatus) targetIndex = -2;
    }
  }
  static const char* const pointNames[] = {"flowpt1x", "flowpt1y", "flowpt2x", "flowpt2y"};
  for (int i = 0; i < 4; ++i) {
    const int value = a.number(QString::fromLatin1(pointNames[i]));
    // Zero stands for no point and must not be shifted: with an offset of 100, 40 becomes 140 but
    // 0 stays 0.
    flowPoints[std::size_t(i)] = value != 0 ? value + positionOffset : 0;
  }
  // The PitStop and Korvenda settings of the entry are kept as read: the
  // preflight profile and the publication read them from here when they run.
  if (suffix.isEmpty()) targetSettings = a.takeWhere([](const QString& n) { return n != QLatin1String("default"); });
}

void prefixStruct::writeXML(CSave& out, bool isDefault) const {
  out.add("<prefix pnfrom=\"%s\" pnto=\"%s\" pnforward=\"%i\" numberforwards=\"%i\" removeprefix=\"%i\" "
          "removefromto=\"%i\" relativeto=\"%i\" prefix=\"%s\" source=\"%i\" regexp=\"%i\" ",
          attr(fromText), attr(toText), int(forward), int(numberForwards), int(removePrefix), int(removeFromTo),
          int(relativeTo), attr(prefix), source, int(regexp));
  if (type == prefixEntryFolder) {
    out.add(" flowpt1x=\"%i\" flowpt1y=\"%i\" flowpt2x=\"%i\" flowpt2y=\"%i\" ", flowPoints[0], flowPoints[1],
            flowPoints[2], flowPoints[3]);
  }
  for (const KeptAttribute& kept : targetSettings) out.add("%s=\"%s\" ", kept.name, attr(kept.value));
  // A linked folder supplies its current id, which may differ from the number once read. Zero is
  // left out, and reading then keeps the default of 0.
  const int stored = type == prefixEntryFolder && folder ? folder->id : prefixFolder;
  if (stored != 0) out.add("prefixfolder=\"%i\" ", stored);
  out.add("lookupid=\"%i\" ", lookupId);
  if (!text.isEmpty()) out.add("prefixtext=\"%s\" ", attr(text));
  if (isDefault) out.add("default=\"1\" ");
  out.add("/>\n");
}

}  // namespace actions
