// What the configuration check and the texts read of an action's prefix
// lists and rename rules, and the lists' own check (the `.lst` reload).
#include "actions/AConvert.h"
#include "actions/ActionXml.h"
#include "actions/CheckContext.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/ModelLookups.h"
#include "model/settings/MetaFields.h"
#include "platform/Format.h"

namespace actions {
namespace {

// Flattens a list into plain facts. The default entry comes last, as in matching, carries true in
// its final field, and is left out when the list does not use it.
std::vector<ActionNode::PrefixEntryFacts> entriesOf(const prefixListType& list) {
  std::vector<ActionNode::PrefixEntryFacts> entries;
  for (const prefixStruct& entry : *list.entries()) {
    entries.push_back({entry.prefix, entry.text, entry.folder, entry.prefixFolder, false});
  }
  if (list.useDefaultPrefix) {
    const prefixStruct& fallback = list.defaultEntry;
    entries.push_back({fallback.prefix, fallback.text, fallback.folder, fallback.prefixFolder, true});
  }
  return entries;
}

}  // namespace

bool ActionNode::destinationListInUse() const {
  // An action may have no destination list at all, so its presence is tested before its switch.
  return destinationPrefixes.has_value() && destinationPrefixes->usePrefix;
}

std::vector<ActionNode::PrefixEntryFacts> ActionNode::destinationEntries() const {
  // A missing list gives the same empty result as a list without entries. The usePrefix switch is
  // not considered here; destinationListInUse answers that.
  return destinationPrefixes ? entriesOf(*destinationPrefixes) : std::vector<PrefixEntryFacts>{};
}

std::vector<ActionNode::PrefixEntryFacts> ActionNode::statusEntries() const { return entriesOf(statusPrefixes); }

bool ActionNode::usesDefaultEntry(const prefixListType& list) { return list.useDefaultPrefix; }

QString ActionNode::targetText(const PrefixEntryFacts& entry, int listKind) const {
  // An action in no tree yet knows no project groups or status codes.
  FlowModel* model = flowModel();
  switch (listKind) {
    case prefixEntryFolder:
      // An unlinked folder gives an empty text, whereas an unknown group or status gives a
      // message.
      return entry.folder ? entry.folder->path() : QString();
    case prefixEntryProjectGroup: {
      // The facts carry the id and not the index, so it is looked up anew. A missing model yields
      // -1, which also keeps the next line from dereferencing it.
      const int index = model ? findServerFolderIndex(*model, entry.targetId) : -1;
      return index < 0 ? QStringLiteral("Old Projectgroup not valid") : projectGroupNameAt(*model, index);
    }
    case prefixEntryStatus: {
      const int index = model ? findStatusCodeIndex(*model, entry.targetId) : -1;
      return index < 0 ? QStringLiteral("Old Status not valid") : statusNameAt(*model, index);
    }
    case prefixEntryKorvenda:
      return QStringLiteral("Title : %1").arg(entry.text);
    default:
      return entry.text;
  }
}

std::vector<ActionNode::RenameRuleFacts> ActionNode::renameRuleFacts() const {
  std::vector<RenameRuleFacts> rules;
  // A rule with no depth set is reported as depth 0, so the two cases look alike to the reader of
  // the facts.
  for (const renameRuleStruct& rule : renameRules) rules.push_back({rule.type, rule.subfolderDepth.value_or(0)});
  return rules;
}

QStringList ActionNode::renameRuleDescriptions() const {
  // An insert-metadata rule names the fields of its id.
  const FlowModel* model = flowModel();
  // Without a model or its metadata fields the list is empty, and the rules are then described
  // with no field names.
  const std::vector<metaFieldType> fields =
      model && model->metaFields ? model->metaFields->fields() : std::vector<metaFieldType>{};
  QStringList descriptions;
  int place = 0;
  for (const renameRuleStruct& rule : renameRules) {
    QStringList names;
    if (rule.type == renameInsertMetadata) {
      const int id = leadingNumber(rule.insert);
      for (const metaFieldType& field : fields) {
        // The search does not stop at the first hit: fields that share the id all contribute their
        // names, in list order.
        if (field.id == id) names << field.name;
      }
    }
    // The place is raised before use, so the first rule is number 1.
    descriptions << rule.describe(++place, names);
  }
  return descriptions;
}

QString AConvert::distillerProfileFor(const File& file) const {
  // There are three outcomes: filePath when the list is off, the matching entry's text when it is
  // on, and an empty text when it is on but nothing matches. The last case does not fall back to
  // filePath.
  if (!destinationListInUse()) return filePath;
  // The null name makes the file's own name the subject and discards any shortening. With no
  // metadata document, metadata entries compare the stored values, and with fail off a missing
  // match does not throw.
  const std::optional<prefixStruct> match = destinationPrefixes->findMatch(file, nullptr, false, nullptr);
  return match ? match->text : QString();
}

// Lists synchronised with a list file are reloaded, then every entry checked.
void ActionNode::checkPrefixLists(CErrorCheck& check) {
  // Both lists report into the same check, so a problem in the destination list does not keep the
  // status list from being checked.
  if (destinationPrefixes) destinationPrefixes->synchronize(check, this);
  statusPrefixes.synchronize(check, this);
}

}  // namespace actions
