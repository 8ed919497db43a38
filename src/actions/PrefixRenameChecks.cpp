/*
 * Checks whether an action's rename rules can work where the action stands. The prefix lists are
 * synchronised first; then the facts the rules depend on are gathered once from the item code
 * list, the template above the action and the folder above that, and each rule is tested against
 * them. Problems go to the CErrorCheck with the action as their place.
 */
#include "actions/PrefixRenameChecks.h"

#include "actions/ActionNode.h"
#include "model/CErrorCheck.h"
#include "model/FilenameTemplate.h"
#include "model/FolderNode.h"
#include "model/StoredItemCodes.h"
#include "model/TemplateNode.h"

namespace actions {
namespace {

// The flags start as false, so whatever cannot be established counts as not available and the
// rules that need it report an error.
struct Surroundings {
  bool extractsProjectCode = false;
  bool recursiveSource = false;
  bool itemCodeUnique = false;
};

Surroundings surroundingsOf(const ActionNode& action) {
  Surroundings s;
  s.itemCodeUnique = storedItemCodesType::itemCodeList().itemCodeUnique.load();
  // Expects the chain folder, template, action. If the parent is not a template, the folder is not
  // looked for either.
  const auto* node = dynamic_cast<const templateType*>(action.parent);
  // The setting is a negative one: nopccheck turned on means no project code is extracted.
  if (node && node->filenameTemplate) s.extractsProjectCode = !node->filenameTemplate->settings.nopccheck;
  const auto* folder = node ? dynamic_cast<const FolderNode*>(node->parent) : nullptr;
  if (folder) s.recursiveSource = folder->settings.recursive;
  return s;
}

void checkRule(const renameRuleStruct& rule, bool first, const Surroundings& s, ActionNode& action, CErrorCheck& check) {
  switch (rule.type) {
    case renameInsertProjectCode:
      if (!s.itemCodeUnique) {
        check.error(&action, "If you use rename rule insert project code, Itemcode Unique option in Options->XML must be on");
      }
      break;
    case renameInsertMetadata:
      // Either source is enough here, so the error needs both to be absent.
      if (!s.extractsProjectCode && !s.itemCodeUnique) {
        check.error(&action, "Filename template must extract projectcode if you use rename rule insert stored data and "
                             "itemcode unique is not checked");
      }
      break;
    case renameCreo:
      // The two conditions are tested separately: a CREO rule in second place under a template
      // without project code breaks both.
      if (!s.extractsProjectCode) check.error(&action, "Filename template must extract projectcode if you use rename rule CREO");
      if (!first) check.error(&action, "CREO rename rule must be the first rename rule");
      break;
    case renameCheckProjectCode:
      if (!s.itemCodeUnique) {
        check.error(&action, "If you use rename rule Check projectcode, Itemcode Unique option in Options->XML must be on");
      }
      if (!first) check.error(&action, "Rename rule Check projectcode must the the first rule in list");
      if (!s.extractsProjectCode) {
        check.error(&action, "Rename rule Check projectcode requires that filename template extracts projectcode");
      }
      break;
    case renameInsertSubFolder:
      if (!s.recursiveSource) {
        check.error(&action, "Insert subfolder name rename rule requires that source folder has recursive option turned on");
      }
      // A depth that was never set counts as 0 and is refused like one; 1 is the smallest
      // accepted.
      if (rule.subfolderDepth.value_or(0) < 1) {
        check.error(&action, "Depth in renamerule must be 1 or larger (current value %i)", rule.subfolderDepth.value_or(0));
      }
      break;
    default:
      break;
  }
}

}  // namespace

void checkPrefixListsAndRenameRules(ActionNode& action, CErrorCheck& check) {
  if (action.destinationPrefixes) action.destinationPrefixes->synchronize(check, &action);
  action.statusPrefixes.synchronize(check, &action);
  const Surroundings s = surroundingsOf(action);
  // `first` is true for index 0 alone, which the rules that must lead the list depend on.
  for (std::size_t i = 0; i < action.renameRules.size(); ++i) checkRule(action.renameRules[i], i == 0, s, action, check);
}

}  // namespace actions
