// What the configuration check and the texts read of an action's prefix
// lists and rename rules. Both are still kept as read (see ActionNode.h);
// these accessors read the kept elements, and checkPrefixLists is where the
// lists' own check and synchronisation (the `.lst` reload) belong once the
// lists are records.
#include "actions/ActionKinds.h"
#include "actions/CheckContext.h"
#include "model/FlowModel.h"
#include "model/FolderNode.h"
#include "model/ModelLookups.h"
#include "platform/Format.h"

namespace actions {
namespace {

// Only the exact text "1" counts; a missing attribute, "true" or "01" is false.
bool isOne(const KeptAttributes& attributes, QStringView name) {
  return keptValue(attributes, name) == QStringLiteral("1");
}

// A missing attribute and an empty one look the same here; code that must tell them apart calls
// keptValue itself.
QString value(const KeptAttributes& attributes, QStringView name) {
  return keptValue(attributes, name).value_or(QString());
}

// Entries and folders are paired by position, so the folder vector must keep the order of the
// list's children. Where it is shorter, the remaining entries get a null folder: three children
// with one folder give one linked entry and two without.
std::vector<ActionNode::PrefixEntryFacts> entriesOf(const KeptElement& list, const std::vector<FolderNode*>& folders) {
  std::vector<ActionNode::PrefixEntryFacts> entries;
  for (std::size_t i = 0; i < list.children.size(); ++i) {
    const KeptAttributes& a = list.children[i].attributes;
    entries.push_back({value(a, u"prefix"), value(a, u"prefixtext"), i < folders.size() ? folders[i] : nullptr,
                       leadingNumber(value(a, u"prefixfolder")), isOne(a, u"default")});
  }
  return entries;
}

// Rule types of the rename rules.
enum { deleteRange, insertText, replaceAll, appendPart, replaceOne, insertProjectCode, insertTime, insertMetadata,
       // The names count up from 0 and are matched against the number in the rule's `type`
       // attribute, so their order is part of the file format: insertProjectCode is 5 and
       // moveNamePart is 15. A name put in the middle would shift the meaning of those after it.
       insertCounter, creoPage, completeItemCode, checkProjectCode, insertFromXml, insertSubFolder, pageNumberWidth,
       moveNamePart };

// One line of text for a rule, numbered with `place`. The lambdas hold the two shapes that several
// types share, a from/to range and an insertion at a position; the result is empty for a type that
// has no description.
QString describeRule(const KeptAttributes& a, int place) {
  // Only "0" means backward; a missing attribute reads as forward.
  const auto direction = [&a](QStringView name) {
    return keptValue(a, name) == QStringLiteral("0") ? QStringLiteral("Backward") : QStringLiteral("Forward");
  };
  const auto range = [&](const char* verb) {
    return platform::formatText("%i. %s From '%s' To '%s' Direction: %s", place, QString::fromLatin1(verb),
                                value(a, u"from"), value(a, u"to"), direction(u"direction"));
  };
  const auto insertion = [&](const QString& what) {
    return platform::formatText("%i. INSERT %s At '%s' Direction: %s", place, what, value(a, u"at"),
                                direction(u"atdirection"));
  };
  const QString insert = value(a, u"insert");
  int type = leadingNumber(value(a, u"type"));
  // This flag wins over the type number: a rule with type 1 and the flag set is described as a
  // project code insertion. renameRuleFacts applies the same precedence, and the two must agree.
  if (isOne(a, u"insertprojectcode")) type = insertProjectCode;
  QString text;
  switch (type) {
    case deleteRange: text = range("DELETE"); break;
    case insertText: text = insertion(QStringLiteral("'%1'").arg(insert)); break;
    case replaceAll: text = platform::formatText("%i. REPLACE ALL '%s' With '%s'", place, value(a, u"search"), insert); break;
    case appendPart: text = range("APPEND"); break;
    case replaceOne: text = platform::formatText("%i. REPLACE '%s' With '%s'", place, value(a, u"search"), insert); break;
    case insertProjectCode: text = insertion(QStringLiteral("Projectcode")); break;
    case insertTime: text = insertion(QStringLiteral("time : '%1'").arg(insert)); break;
    case insertMetadata: text = insertion(QStringLiteral("alias : '%1'").arg(insert)); break;
    case insertCounter:
      text = insertion(QStringLiteral("counter (%1) ")
                           .arg(leadingNumber(value(a, u"countertype")) == 0 ? QStringLiteral("number")
                                                                              : QStringLiteral("letter")));
      break;
    // Returns before the "(No Fail)" suffix is added, as the default case does; the caller still
    // keeps a place for the empty text.
    case creoPage: return {};
    case completeItemCode: text = platform::formatText("%i. Replace partial itemcode with full itemcode", place); break;
    case checkProjectCode: text = platform::formatText("%i. Check projectcode", place); break;
    case insertFromXml: text = platform::formatText("%i. Insert from list", place); break;
    case insertSubFolder:
      text = platform::formatText("%i. Insert name of subfolder with depth %i", place, leadingNumber(insert));
      break;
    // `insert` holds a number for this type and for the subfolder depth, not text to be inserted.
    case pageNumberWidth:
      text = platform::formatText("%i. Set custom pagenumber field length to %i", place, leadingNumber(insert));
      break;
    case moveNamePart: text = range("Insert dynamic from filename"); break;
    default: return {};
  }
  // Anything but "1", a missing attribute included, marks the rule as one that may fail to match.
  if (keptValue(a, u"mustmatch") != QStringLiteral("1")) text += QStringLiteral(" (No Fail)");
  return text;
}

}  // namespace

// Having a list is not enough: it may be present but switched off by its `useprefix` attribute.
bool ActionNode::destinationListInUse() const {
  return destinationPrefixes.has_value() && isOne(destinationPrefixes->attributes, u"useprefix");
}

// Returns the entries even when the list is switched off; a caller that cares asks
// destinationListInUse first.
std::vector<ActionNode::PrefixEntryFacts> ActionNode::destinationEntries() const {
  return destinationPrefixes ? entriesOf(*destinationPrefixes, prefixEntryFolders) : std::vector<PrefixEntryFacts>{};
}

// Status entries point to their target by id, so no folders are passed and each entry's folder is
// null.
std::vector<ActionNode::PrefixEntryFacts> ActionNode::statusEntries() const { return entriesOf(statusPrefixes, {}); }

bool ActionNode::usesDefaultEntry(const KeptElement& list) { return isOne(list.attributes, u"usedefaultprefix"); }

// `listKind` decides which field of the entry names the target: the folder link for 0, the id for
// 1 and 2, the text for the others. An id that is no longer found gives a readable notice instead
// of a name, so the result can be shown as it is.
QString ActionNode::targetText(const PrefixEntryFacts& entry, int listKind) {
  FlowModel& model = FlowModel::instance();
  switch (listKind) {
    case 0:
      // An entry without a linked folder gives an empty text.
      return entry.folder ? entry.folder->path() : QString();
    case 1: {
      const int index = findServerFolderIndex(model, entry.targetId);
      return index < 0 ? QStringLiteral("Old Projectgroup not valid") : projectGroupNameAt(model, index);
    }
    case 2: {
      const int index = findStatusCodeIndex(model, entry.targetId);
      return index < 0 ? QStringLiteral("Old Status not valid") : statusNameAt(model, index);
    }
    case 6:
      return QStringLiteral("Title : %1").arg(entry.text);
    default:
      return entry.text;
  }
}

std::vector<ActionNode::RenameRuleFacts> ActionNode::renameRuleFacts() const {
  std::vector<RenameRuleFacts> rules;
  for (const KeptElement& rule : renameRules.children) {
    int type = leadingNumber(value(rule.attributes, u"type"));
    // The older form of "insert project code".
    if (isOne(rule.attributes, u"insertprojectcode")) type = insertProjectCode;
    // The second value is the rule's `insert` read as a number; it has a meaning only for types
    // that store one there, such as the subfolder depth.
    rules.push_back({type, leadingNumber(value(rule.attributes, u"insert"))});
  }
  return rules;
}

// One text per rule, in list order and numbered from 1. Rules without a description keep an empty
// string, so index and number stay in step: with a creoPage rule second, the third text still
// begins with "3.".
QStringList ActionNode::renameRuleDescriptions() const {
  QStringList descriptions;
  int place = 0;
  for (const KeptElement& rule : renameRules.children) descriptions << describeRule(rule.attributes, ++place);
  return descriptions;
}

QString AConvert::distillerProfileFor(const File& /*file*/) const {
  // Without a list in use the action's own filePath is the profile.
  if (!destinationListInUse()) return filePath;
  // Matching a file against the entries belongs to the prefix-list records;
  // until they exist the default entry's profile stands for the match.
  for (const PrefixEntryFacts& entry : destinationEntries()) {
    if (entry.isDefault) return entry.text;
  }
  return {};
}

// The prefix lists are kept as read: there are no entries to resolve and no
// list file to reload yet.
void ActionNode::checkPrefixLists(CErrorCheck& /*check*/) {}

}  // namespace actions
