/*
 * Edits a distribution action: whether files go by a prefix list, to a folder, or both, and which
 * rule refines that. onInit turns the action's type into radio, check and combo states; from then
 * on applyType, run by each updateRules, reads those controls and writes type, flags and list kind
 * back into the action. The remaining check boxes are stored by onKillActive, once the combination
 * has passed its checks. The Duplicate page and the string dialog get the same action, so their
 * edits land in it too.
 */
#include "actions/CheckContext.h"
#include "actions/distribute/APrefix.h"
#include "actions/distribute/DistributeSubFolder.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/distribute/DistributePages.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "dialogs/rename/CRenameRulesPage.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"

namespace dialogs {

namespace {

constexpr unsigned positionBits = actions::capPageNumberPosition | actions::capPageNumberFrom;
constexpr int lastDistributeType = actions::distributeByTimestamp;
// The list kind whose entries carry a target text; other rules here use folderPrefixList.
constexpr int textTargetList = 4;

// The page shows every shared control it may need; the type then decides
// which of them the action uses.
std::unique_ptr<actions::ActionNode> distributeWork() {
  auto work = std::make_unique<actions::APrefix>();
  work->flags |= actions::capDestinationFolder | positionBits;
  return work;
}

}  // namespace

// The characters go first, then the backslashes are settled: "\in/a:b" becomes "\inab", then
// "inab", then "inab\". An empty text ends as a single "\". A text already in the final form comes
// out unchanged, so repeating this after each edit of the list does no harm.
QString subFolderTarget(QString text) {
  static const QString removed = QStringLiteral("/:*?<>|\"");
  text.removeIf([](QChar c) { return removed.contains(c); });
  if (text.startsWith(u'\\')) text.remove(0, 1);
  if (!text.endsWith(u'\\')) text += u'\\';
  return text;
}

// Changes a copy of the entries and hands it back whole through setEntries. The entries keep their
// order, since just their texts are replaced in place.
void makeSubFolderTargets(actions::prefixListType& list) {
  actions::prefixListType::Entries entries = *list.entries();
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) entry->text = subFolderTarget(entry->text);
  list.setEntries(std::move(entries));
}

CPrefixActionPage::CPrefixActionPage(FlowNode& context, ActionSheetHost& host)
    : CActionPage(context, distributeWork(), pageIdPrefix,
                  {{0, ControlKind::group, QStringLiteral("Distribute to")},
                   {prefixRadio, ControlKind::radio, QStringLiteral("Distribute by prefix")},
                   {prefixesButton, ControlKind::button, QStringLiteral("Prefixes")},
                   {noMatchDeleteCheck, ControlKind::check, QStringLiteral("Delete file if it does not match any prefix")},
                   {allPrefixCheck, ControlKind::check, QStringLiteral("Process all prefixes")},
                   {folderRadio, ControlKind::radio, QStringLiteral("Distribute to folder")},
                   {useRuleCheck, ControlKind::check, QStringLiteral("Use Rule")},
                   {typeCombo, ControlKind::combo, {}},
                   {propertiesButton, ControlKind::button, QStringLiteral("Properties")},
                   {createFolderCheck, ControlKind::check, QStringLiteral("Create folder that does not exist")},
                   {unzipCheck, ControlKind::check, QStringLiteral("Unzip zip file recursively in folder")},
                   {renameFirstCheck, ControlKind::check, QStringLiteral("Rename before finding target folder")}},
                  host) {}

// The unchecked cast holds because the constructor gives the base an APrefix from distributeWork.
actions::APrefix& CPrefixActionPage::action() { return static_cast<actions::APrefix&>(work()); }

// Supplies just the Duplicate page; a null result means this kind of action adds no page of its
// own there.
std::unique_ptr<CToolTipPage> CPrefixActionPage::makeKindPage(ActionSheetPage page) {
  if (page == ActionSheetPage::duplicate) return std::make_unique<CDuplicatePage>(action(), host(), subDialogs());
  return nullptr;
}

// Fills the controls before the base runs, because applyType later derives the action's type from
// them and would overwrite it with whatever they hold. The position flags are switched on again
// here, as a former applyType may have cleared them, and are narrowed later by the type.
void CPrefixActionPage::onInit() {
  actions::APrefix& a = action();
  a.flags |= positionBits;
  const int type = std::clamp(a.distributeType, 0, lastDistributeType);
  // The sub-folder rule uses the list too but is shown under the folder radio; applyType disables
  // the prefix radio for it.
  const bool byPrefix = a.destinationListInUse() && type != actions::distributeByPrefixText;
  setChecked(prefixRadio, byPrefix);
  setChecked(folderRadio, !byPrefix);
  setChecked(useRuleCheck, type != 0);
  ControlState& types = control(typeCombo);
  types.items.clear();
  for (int t = 1; t <= lastDistributeType; ++t) types.items << actions::APrefix::distributeTypeName(t);
  // The combo has no row for type 0, so type 3 sits at row 2. Type 0 shows row 0 with "Use Rule"
  // unchecked.
  types.current = type == 0 ? 0 : type - 1;
  setChecked(createFolderCheck, a.createFolder);
  setChecked(noMatchDeleteCheck, a.noPrefixFail);
  setChecked(allPrefixCheck, a.allPrefix);
  setChecked(unzipCheck, a.unzip);
  setChecked(renameFirstCheck, a.renameFirst);
  CActionPage::onInit();
}

void CPrefixActionPage::updateRules() {
  applyType();
  CActionPage::updateRules();
}

// Derives the type from the controls, then brings the action in line with it: list kind, prefix
// use, flags and enabled controls. It writes straight into the working action, so later code can
// rely on destinationPrefixes existing.
void CPrefixActionPage::applyType() {
  actions::APrefix& a = action();
  // Reverses the shift made in onInit: row 2 gives type 3. A combo without selection (-1) is
  // raised to row 0 and gives type 1.
  const int type = checked(useRuleCheck) ? std::max(0, control(typeCombo).current) + 1 : 0;
  a.distributeType = type;
  const bool subFolders = type == actions::distributeByPrefixText;
  const int listKind = subFolders ? textTargetList : actions::folderPrefixList;
  // Entries of one kind cannot serve the other, so moving to or from the sub-folder rule starts an
  // empty list. The message comes before emplace because it needs the old list's size; an empty or
  // absent list is replaced silently.
  if (!a.destinationPrefixes || a.destinationPrefixes->entryType != listKind) {
    if (a.destinationPrefixes && a.destinationPrefixes->size() > 0) {
      host().prompts.message(QStringLiteral("Existing prefix list contains %1 prefixes of a different type. They have been "
                                            "cleared (you can still press cancel is the main dialog box)")
                                 .arg(a.destinationPrefixes->size()));
    }
    a.destinationPrefixes.emplace(listKind);
  }
  const bool usePrefix = checked(prefixRadio) || subFolders;
  a.destinationPrefixes->usePrefix = usePrefix;
  if (type == actions::distributeByNameText) {
    a.flags |= positionBits;
  } else {
    a.flags &= ~positionBits;
  }
  // The sub-folder rule needs both the list and the folder, as its entries name folders below that
  // destination. Otherwise prefixes and destination folder exclude each other.
  const bool toFolder = !usePrefix || subFolders;
  if (toFolder) {
    a.flags |= actions::capDestinationFolder;
    const FolderNode* folder = a.destinationFolder;
    // The model's no-folder node is a real node, so it is compared by address and shown as an
    // empty field, like a null pointer.
    setText(folderName, folder && folder != &host().model.noFolder() ? folder->path() : QString());
  } else {
    a.flags &= ~unsigned(actions::capDestinationFolder);
  }
  for (int id : {directionCombo, fromEdit, toEdit, leftRadio, rightRadio}) {
    setEnabled(id, type == actions::distributeByNameText);
  }
  setEnabled(propertiesButton, type == actions::distributeByRegexGroups || type == actions::distributeByTimestamp);
  setEnabled(prefixesButton, usePrefix);
  setEnabled(noMatchDeleteCheck, usePrefix);
  setEnabled(allPrefixCheck, usePrefix);
  // The box stays hidden but is still filled in onInit and read in onKillActive, so the action's
  // stored value survives an edit.
  setShown(allPrefixCheck, false);
  setEnabled(browseButton, toFolder);
  setEnabled(folderName, toFolder);
  setEnabled(typeCombo, type != 0);
  setEnabled(prefixRadio, !subFolders);
  const FolderNode* destination = a.destinationFolder;
  // Without a destination the box stays enabled; just an FTP folder rules it out.
  setEnabled(createFolderCheck, !(destination && destination->isFtp()));
  setShown(renameFirstCheck, renameRuleCount() > 0);
}

// Prefers the rules being edited on the rename page, when that page exists, to those held by the
// working action. This lets the "rename before" box appear or vanish with edits not yet stored
// there.
std::size_t CPrefixActionPage::renameRuleCount() {
  if (const auto* rename = dynamic_cast<const CRenameRulesPage*>(pageFor(ActionSheetPage::rename))) {
    return rename->edit().rules.size();
  }
  return work().renameRules.size();
}

void CPrefixActionPage::onCommand(int id) {
  actions::APrefix& a = action();
  if (id == propertiesButton) {
    const QString caption = a.distributeType == actions::distributeByRegexGroups ? QStringLiteral("Regular expression match group")
                            : a.distributeType == actions::distributeByTimestamp ? QStringLiteral("Timestamp")
                                                                                 : QString();
    // The other types have no text to edit, so the button does nothing for them.
    if (caption.isEmpty()) return;
    CDistributeStringDlg dialog(a, caption);
    runDialog(dialog, host().runner, host().prompts, host().parent);
    return;
  }
  CActionPage::onCommand(id);
  // Looked at after the base has handled the command, so the test sees the destination as the
  // browse left it. An FTP folder unticks the box as well as disabling it, since onKillActive
  // stores the tick even from a disabled control.
  if (id == browseButton && a.destinationFolder && a.destinationFolder->isFtp()) {
    setChecked(createFolderCheck, false);
    setEnabled(createFolderCheck, false);
    requestPush();
  }
}

// Normalizes the targets whatever the base returns, and passes that result on unchanged.
bool CPrefixActionPage::editPrefixList() {
  const bool stored = CActionPage::editPrefixList();
  // Type 8's entries name sub folders of the destination folder.
  if (action().distributeType == actions::distributeByPrefixText && action().destinationPrefixes) {
    makeSubFolderTargets(*action().destinationPrefixes);
  }
  return stored;
}

// Refuses combinations that cannot work, reporting the first one found: an empty list in use,
// round robin without prefixes, or a project rule whose value the filename template does not
// extract. A refusal leaves the five check boxes unstored, while type, flags and list kind were
// already written by applyType.
bool CPrefixActionPage::onKillActive() {
  actions::APrefix& a = action();
  const bool usePrefix = a.destinationListInUse();
  const actions::CheckContext context(a);
  QString refused;
  if (usePrefix && a.destinationPrefixes->size() == 0) {
    refused = QStringLiteral("Prefix list cannot be empty");
  } else if (a.distributeType == actions::distributeRoundRobin && !usePrefix) {
    refused = QStringLiteral("Round Robin rule must use prefixes");
  } else if (a.distributeType == actions::distributeByProjectCode && !context.extractsProjectCode()) {
    refused = QStringLiteral("Filename template does not extract projectcode");
  } else if (a.distributeType == actions::distributeByProjectGroup && !context.extractsProjectGroup()) {
    refused = QStringLiteral("Filename template does not extract project group");
  }
  if (!refused.isEmpty()) {
    host().prompts.message(refused);
    return false;
  }
  a.noPrefixFail = checked(noMatchDeleteCheck);
  a.allPrefix = checked(allPrefixCheck);
  a.createFolder = checked(createFolderCheck);
  a.unzip = checked(unzipCheck);
  a.renameFirst = checked(renameFirstCheck);
  // Relies on applyType having run, which creates the list even when prefixes are not used.
  const actions::prefixListType& list = *a.destinationPrefixes;
  // The default entry's folder takes over as the destination. This is done before the base call,
  // so the base works with the final folder.
  if (list.useDefaultPrefix && list.entryType == actions::folderPrefixList && list.defaultEntry.folder) {
    a.destinationFolder = list.defaultEntry.folder;
  }
  return CActionPage::onKillActive();
}

// Controls this page does not name fall through to the base; the hidden "all prefixes" box gets an
// empty text.
QString CPrefixActionPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case prefixRadio:
    case prefixesButton:
      return QStringLiteral("Distribute using prefix in filename");
    case folderRadio:
    case typeCombo:
      return QStringLiteral("Distribute using distribute template");
    case noMatchDeleteCheck:
      return QStringLiteral("If file does not match any prefixes it is deleted instead off moved to fail");
    case allPrefixCheck:
      return {};
    case createFolderCheck:
      return QStringLiteral("Create target folder that does not exist");
    case unzipCheck:
      return QStringLiteral("Unzip file to target folder recursively");
    case renameFirstCheck:
      return QStringLiteral("Determines whether file is renamed before or after its destination folder is determined. "
                            "This affects prefix distribute and all rules that use filename");
    default:
      return CActionPage::getToolTipText(controlId);
  }
}

}  // namespace dialogs
