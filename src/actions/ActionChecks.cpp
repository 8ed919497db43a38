// The base check every action kind runs first.
#include "actions/ActionNode.h"
#include "actions/CheckContext.h"
#include "model/flow/CErrorCheck.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/ModelLookups.h"

namespace actions {
namespace {

// Goes through the rules in list order because some depend on their position. Each broken
// condition is reported separately, so a CREO rule in second place under a template without a
// project code gives two errors.
void checkRenameRules(ActionNode& action, CErrorCheck& check, const CheckContext& context) {
  const bool unique = check.settings().itemCodeUnique;
  const bool extractsPc = context.extractsProjectCode();
  const auto rules = action.renameRuleFacts();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const bool first = i == 0;
    switch (rules[i].type) {
      case renameInsertProjectCode:
        if (!unique) {
          check.error(&action, "If you use rename rule insert project code, Itemcode Unique option in Options->XML must be on");
        }
        break;
      case renameInsertMetadata:
        // Either source of a unique item is enough here: a project code from the template or the
        // Itemcode Unique option. The error needs both to be absent.
        if (!extractsPc && !unique) {
          check.error(&action, "Filename template must extract projectcode if you use rename rule insert stored data and "
                               "itemcode unique is not checked");
        }
        break;
      case renameCreo:
        if (!extractsPc) check.error(&action, "Filename template must extract projectcode if you use rename rule CREO");
        if (!first) check.error(&action, "CREO rename rule must be the first rename rule");
        break;
      case renameCheckProjectCode:
        if (!unique) {
          check.error(&action, "If you use rename rule Check projectcode, Itemcode Unique option in Options->XML must be on");
        }
        if (!first) check.error(&action, "Rename rule Check projectcode must the the first rule in list");
        if (!extractsPc) {
          check.error(&action, "Rename rule Check projectcode requires that filename template extracts projectcode");
        }
        break;
      case renameInsertSubFolder:
        // An action without a source folder is treated like one whose source is not recursive,
        // which also keeps the settings from being read through a null pointer.
        if (!context.source || !context.source->settings.recursive) {
          check.error(&action, "Insert subfolder name rename rule requires that source folder has recursive option turned on");
        }
        if (rules[i].depth < 1) {
          check.error(&action, "Depth in renamerule must be 1 or larger (current value %i)", rules[i].depth);
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace

bool ActionNode::lastActionCondition() const {
  const CheckContext context(*this);
  // The empty test comes first, so an action under a template with no actions counts as last
  // without being looked up in the list.
  return context.actions.empty() || (context.isLast(*this) && context.sourceMirror() != 3);
}

// Nothing here returns early, so one run can report several problems. Besides reporting, it
// updates projectGroupIndex, statusWaitIndex, statusIndex and isCopy, so the action may differ
// after a check.
void ActionNode::check(CErrorCheck& check) {
  FlowNode::check(check);
  FlowModel& model = check.model();
  const CheckContext context(*this);
  const bool extractsPc = context.extractsProjectCode();
  const bool unique = check.settings().itemCodeUnique;

  if (context.source) {
    // Setting 0 accepts templates with or without a project code. Setting 1 rejects one that
    // extracts it, and any other value rejects one that does not.
    const int pcSetting = context.source->settings.folderProjectCodeFlag;
    if (pcSetting == 1 && extractsPc) {
      check.error(this, "Folder %s setting was \"don't check PC\" but filename template extracts PC",
                  context.source->path());
    } else if (pcSetting != 0 && pcSetting != 1 && !extractsPc) {
      check.error(this, "Folder %s setting was not \"don't check PC\" but filename template does not extract PC",
                  context.source->path());
    }
  }

  // At most one of these three errors appears. A kind that needs the project code gets the general
  // message instead of the one about status, and the XML kind may set a status without a project
  // code in the template.
  if (!extractsPc) {
    if (hasCapability(capNeedsProjectCode)) {
      check.error(this, "Action needs projectcode but template does not extract projectcode");
    } else if (setStatus != 0 && kind() != actionXmlToQuorvane) {
      check.error(this, "Template must extract projectcode if you want to set status");
    }
  } else if (hasCapability(capNoProjectCodeTemplate)) {
    check.error(this, "Action is incopatible with extract projectcode in template");
  }

  if (hasCapability(capDestinationFolder) && !destinationFolder) check.error(this, "You must add destination folder");

  if (hasCapability(capSetsProjectGroup)) {
    // An id of -1 skips the lookup. The index is resolved whatever the mode, but a missing group
    // is warned about only in mode 1; mode 3 instead requires the template to extract the group.
    projectGroupIndex = projectGroupId == -1 ? -1 : findServerFolderIndex(model, projectGroupId);
    if (projectGroupIndex == -1 && setProjectGroup == 1) check.warning(this, false, "The ProjectGroup is not valid");
    if (setProjectGroup == 3 && !context.extractsProjectGroup()) {
      check.error(this, "The filename template does not extract ProjectGroup");
    }
  }

  checkPrefixLists(check);
  checkRenameRules(*this, check, context);

  if (enableStatusWait) {
    statusWaitIndex = findStatusCodeIndex(model, statusWaitId);
    if (statusWaitIndex < 0) check.warning(this, false, "The statuscode in wait is not valid");
    if (!extractsPc) check.warning(this, false, "Wait for status can only be set if filename template extracts projectcode");
  }

  // Resolved even when setStatus is not 1, so the index follows the current status list in every
  // mode; only mode 1 uses this single id and so gets the warning.
  statusIndex = findStatusCodeIndex(model, statusId);
  if (setStatus == 1 && statusIndex < 0) check.warning(this, false, "The statuscode is not valid");

  // The template's project code or the Itemcode Unique option is sufficient for the counters, as
  // it is for the metadata test further down.
  if (!unique && !extractsPc && (resetDbCounter || increaseDbCounter)) {
    check.error(this, "Filename template must extract projectcode if counter operation (under set status tab) is used "
                      "and options->itemcode unique is not enabled");
  }

  notificationSettings().check(check, *this);

  if (metadataMode != 0 && !unique && !extractsPc) {
    check.error(this, "Filename template must extract projectcode if action->Meta data is enabled and options->itemcode "
                      "unique is not enabled");
  }

  const bool last = lastActionCondition();
  // Kinds other than 0 and 3 have no copy choice of their own: they move as the last action and
  // copy otherwise, so a value set earlier is overwritten here.
  if (kind() != actionUploadQuorvane && kind() != actionMoveCopyFolder) {
    // Under mirror type 3, lastActionCondition is false even for the final action, so that action
    // copies and the source file stays.
    isCopy = !last;
  } else if (!isCopy && !last && context.sourceMirror() != 3) {
    check.error(this, "Move action must be the last action in action list");
  }
}

void ActionNode::checkExtension(CErrorCheck& check, const char* extension) {
  const CheckContext context(*this);
  if (context.usesRegularExpression()) return;
  const QString pattern = context.extensionPattern();
  const QString wanted = QString::fromLatin1(extension);
  // Compares the last four characters, so the extension must be passed with its dot and be four
  // long: `*.PDF` passes for ".pdf", while a five-character one such as ".jpeg" could never match.
  if (pattern.right(4).compare(wanted, Qt::CaseInsensitive) != 0) {
    check.error(this, "Action only accepts %s files extension match is %s", wanted, pattern);
  }
}

}  // namespace actions
