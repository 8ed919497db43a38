/*
 * Runs the property sheet of one action and serves as its first page, with the controls that
 * several kinds share. The pages edit a work copy; changes that reach beyond the action wait in
 * pending_. DoModal builds the pages, runs the sheet and, on OK, commits: pending changes first,
 * then the work copy into the edited action or into a new one added to the template. target_ tells
 * the two cases apart, being null for a new action. The active files are locked while the action
 * is put in place, and released before the host rechecks and saves.
 */
#include "dialogs/actionpages/CActionPage.h"

#include "actions/ActionNode.h"
#include "actions/MetaIdUsage.h"
#include "app/CWException.h"
#include "dialogs/flows/CSelectProjectGroupDlg.h"
#include "dialogs/flows/MissingFolders.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/forms/SheetForm.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/prefixes/CPrefixListDlg.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "dialogs/rename/CRenameRulesPage.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/actionpages/CommonPages.h"
#include "model/files/ActiveFiles.h"
#include "model/flow/ActionShift.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FolderNode.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/flow/TemplateNode.h"
#include "model/quorvane/WaitFiles.h"

namespace dialogs {

namespace {

// The shared controls of a kind page, by the kind's capabilities.
std::vector<ControlSpec> sharedControls(unsigned flags, std::vector<ControlSpec> kindControls) {
  std::vector<ControlSpec> controls;
  if (flags & actions::capDestinationFolder) {
    controls.push_back({0, ControlKind::group, QStringLiteral("Destination folder")});
    controls.push_back({CActionPage::folderName, ControlKind::label, {}, Place::row, Width::path});
    controls.push_back({CActionPage::browseButton, ControlKind::button, QStringLiteral("Browse")});
  }
  if (flags & actions::capSetsProjectGroup) {
    controls.push_back({0, ControlKind::group, QStringLiteral("Project group")});
    controls.push_back({CActionPage::noGroupRadio, ControlKind::radio, QStringLiteral("Do not set project group")});
    controls.push_back({CActionPage::setGroupRadio, ControlKind::radio, QStringLiteral("Set project group")});
    controls.push_back({CActionPage::groupButton, ControlKind::button, QStringLiteral("Project group")});
    controls.push_back({CActionPage::groupName, ControlKind::label, {}});
    controls.push_back({CActionPage::prefixGroupRadio, ControlKind::radio, QStringLiteral("Use prefix list")});
    controls.push_back({CActionPage::prefixesButton, ControlKind::button, QStringLiteral("Prefixes")});
    controls.push_back({CActionPage::templateGroupRadio, ControlKind::radio,
                        QStringLiteral("Use project group from filename template")});
  }
  if (flags & (actions::capPageNumberFrom | actions::capPageNumberPosition)) {
    controls.push_back({0, ControlKind::group, QStringLiteral("Page number")});
  }
  // A position holds at most nine characters: a number's width.
  if (flags & actions::capPageNumberFrom) {
    controls.push_back({fromEdit, ControlKind::edit, QStringLiteral("From"), Place::row, Width::number});
  }
  if (flags & actions::capPageNumberPosition) {
    controls.push_back({toEdit, ControlKind::edit, QStringLiteral("To"), Place::row, Width::number});
    controls.push_back({directionCombo, ControlKind::combo, {}});
    controls.push_back({leftRadio, ControlKind::radio, QStringLiteral("Left")});
    controls.push_back({rightRadio, ControlKind::radio, QStringLiteral("Right")});
  }
  // Controls of the kind itself follow the shared ones. They are moved out of this function's own
  // copy, so the caller's list stays whole.
  for (ControlSpec& spec : kindControls) controls.push_back(std::move(spec));
  return controls;
}

bool noFolder(const FlowModel& model, const FolderNode* folder) {
  // The model has a placeholder node that stands for no folder, recognised by its address. The
  // cast is there because its accessor is not const.
  return !folder || folder == &const_cast<FlowModel&>(model).noFolder();
}

}  // namespace

QString actionSheetCaption(const actions::ActionNode& action) {
  const char* alternative = action.altDisplayName();
  // A copy shows the ordinary display name even where the kind has an alternative one.
  return QString::fromLatin1(alternative && !action.isCopy ? alternative : action.displayName());
}

// The base is built before the members, so its arguments can still read *work although work_ then
// takes it over. The control list is built twice, once for the page and once to tell the base
// whether it is empty.
CActionPage::CActionPage(FlowNode& context, std::unique_ptr<actions::ActionNode> work, int pageId,
                         std::vector<ControlSpec> kindControls, ActionSheetHost& host)
    : CToolTipSheetPage(actionSheetCaption(*work), pageId, sharedControls(work->flags, kindControls),
                        sharedControls(work->flags, kindControls).empty()),
      host_(host), work_(std::move(work)) {
  // A template as context means a new action. Otherwise the context must be an action directly
  // below a template: another node type makes the cast throw, another parent raises the logic
  // error.
  if (context.type == nodeTypeTemplate) {
    template_ = static_cast<templateType*>(&context);
  } else {
    target_ = &dynamic_cast<actions::ActionNode&>(context);
    template_ = dynamic_cast<templateType*>(context.parent);
    if (!template_) throw std::logic_error("an action outside a template");
  }
}

CActionPage::~CActionPage() = default;

bool CActionPage::hasCapability(unsigned bit) const { return (work_->flags & bit) != 0; }

void CActionPage::buildPages() {
  // A second call returns at once, so pages are not added twice and the work copy is not
  // overwritten with the stored action.
  if (std::exchange(built_, true)) return;
  // The work copy starts as the edited action; a new one starts with the
  // kind's defaults. Either way it sits below the template without being its child.
  if (target_) work_->copy(*target_);
  work_->parent = template_;
  order_ = actionSheetPages(work_->kind(), work_->flags, !controls().empty(), host_.simpleMode);
  for (ActionSheetPage entry : order_) {
    // The kind page is this object, so there is nothing to create for it.
    if (entry == ActionSheetPage::kind) continue;
    std::unique_ptr<CToolTipPage> page = makePage(entry);
    // An entry for which no page is made stays in order_ but gets no tab.
    if (!page) continue;
    // The sheet is given a reference while pages_ owns the page.
    addPage(*page);
    pages_.emplace_back(entry, std::move(page));
  }
}

std::unique_ptr<CToolTipPage> CActionPage::makePage(ActionSheetPage page) {
  switch (page) {
    case ActionSheetPage::setStatus:
      return std::make_unique<CSetStatusPage>(*this);
    case ActionSheetPage::overwrite:
      return std::make_unique<COverwritePage>(*work_);
    case ActionSheetPage::rename:
      // The last argument is true when the sheet creates a new action.
      return std::make_unique<CRenameRulesPage>(*work_, subDialogs(), pending_.resetCounter, target_ == nullptr);
    case ActionSheetPage::notification:
      return std::make_unique<CNotificationPage>(*this);
    case ActionSheetPage::metaData:
      return std::make_unique<CMetaDataPage>(*this);
    case ActionSheetPage::priority:
      return std::make_unique<CPriorityPage>(*work_);
    default:
      // Reached by the kinds' further pages, such as uploadWait, folderWait and email.
      return makeKindPage(page);
  }
}

// Null makes buildPages skip the entry.
std::unique_ptr<CToolTipPage> CActionPage::makeKindPage(ActionSheetPage /*page*/) { return nullptr; }

// Dialogs supplied by the host come first. Otherwise one runner is made on first use and kept; its
// callback holds this page, which owns it.
SubDialogs& CActionPage::subDialogs() {
  if (host_.subDialogs) return *host_.subDialogs;
  if (!subDialogs_) {
    subDialogs_ = std::make_unique<RunnerSubDialogs>(
        host_.runner, host_.prompts, host_.parent,
        [this](FolderNode* current, int mode) { return chooseFolder(current, mode); });
  }
  return *subDialogs_;
}

CToolTipPage* CActionPage::pageFor(ActionSheetPage page) const {
  // The sheet itself stands for the kind page, but only when it has controls, the same test that
  // buildPages uses.
  if (page == ActionSheetPage::kind) return controls().empty() ? nullptr : const_cast<CActionPage*>(this);
  for (const auto& [entry, built] : pages_) {
    if (entry == page) return built.get();
  }
  return nullptr;
}

int CActionPage::DoModal() {
  buildPages();
  const int result = runSheet(*this, host_.runner, host_.prompts, host_.parent);
  // Any other result skips the commit, so neither the work copy nor the pending changes are
  // applied.
  if (result == IDOK) commit();
  return result;
}

// Must run before the work copy is copied out, since it still changes that copy.
void CActionPage::applyPending() {
  for (const int id : pending_.removedMetaIds) {
    actions::metaIdUsage(host_.model.root(), id, true);
    // The work copy has the template as parent but is not among its children, so it needs a call
    // of its own besides the one for the tree.
    actions::metaIdUsage(*work_, id, true);
  }
  if (pending_.customFields) host_.metaFields.replaceCustom(*pending_.customFields);
  // The counter the workers advanced while the sheet was open stays theirs
  // unless the operator reset it.
  if (pending_.resetCounter) {
    work_->renameCounter = 0;
  } else if (target_) {
    // Example: the sheet opened at counter 5 and the stored action has since reached 8. Taking 8
    // here keeps the copy in commit from setting it back to 5. A new action has no such counter
    // and keeps the one in its work copy.
    work_->renameCounter = target_->renameCounter;
  }
}

actions::ActionNode& CActionPage::commit() {
  applyPending();
  actions::ActionNode* committed = target_;
  ActiveFiles& files = host_.model.activeFiles();
  // Taken before the tree changes, so that the action and the file entries for it change under one
  // lock.
  ActiveFilesLock lock = files.lock();
  if (target_) {
    target_->copy(*work_);
  } else {
    std::unique_ptr<actions::ActionNode> created = work_->create();
    created->copy(*work_);
    // The tree takes ownership and created is empty afterwards, so the result has to come from the
    // returned reference.
    committed = &static_cast<actions::ActionNode&>(addFlowNode(*template_, std::move(created)));
    const int index = actionIndexIn(*template_, *committed);
    // The index is the new action's place in the template. A move/copy folder action that waits
    // for a status is entered as waiting, the others as ordinary actions. Editing an existing
    // action enters nothing, since its place does not change.
    if (committed->kind() == actionMoveCopyFolder && committed->waitForStatus) {
      waitingActionEntered(files, *template_, index);
    } else {
      actionEntered(files, *template_, index);
    }
  }
  // After the action is in place, so that the files find the action that waits.
  const auto* source = dynamic_cast<const FolderNode*>(template_->parent);
  if (pending_.releaseWaitingFiles && host_.waitFiles && source) host_.waitFiles->moveToActive(source->path());
  // Released before the host's callbacks, so they do not run under this lock.
  unlockActiveFiles(lock);
  if (host_.recheck) host_.recheck(*committed);
  if (host_.saveSettings) host_.saveSettings();
  return *committed;
}

FolderNode* CActionPage::chooseFolder(FolderNode* current, int mode) {
  if (!host_.chooseFolder) return nullptr;
  // The placeholder is passed on as null, so the chooser starts without a current folder.
  return host_.chooseFolder(noFolder(host_.model, current) ? nullptr : current, mode);
}

void CActionPage::showDestination() {
  const FolderNode* folder = work_->destinationFolder;
  setText(folderName, noFolder(host_.model, folder) ? QString() : folder->path());
}

void CActionPage::showProjectGroup() {
  // -2 marks a stored group that no longer exists; it gets a text of its own, while other
  // positions outside the list show an empty name.
  if (work_->projectGroupIndex == -2) {
    setText(groupName, QStringLiteral("Old Projectgroup not valid"));
    return;
  }
  // Guards the group list until the name has been read.
  std::lock_guard lock(host_.model.quorvaneListsLock);
  const auto& groups = host_.model.projectGroups;
  const int index = work_->projectGroupIndex;
  setText(groupName, index >= 0 && std::size_t(index) < groups.size() ? groups[std::size_t(index)]->name : QString());
}

void CActionPage::onInit() {
  if (hasCapability(actions::capSetsProjectGroup)) {
    showProjectGroup();
    // Modes are 0 none, 1 a chosen group, 2 by prefix and 3 from the filename template, in the
    // order of the consecutive radio ids. A stored 9 is taken as 3.
    const int mode = std::clamp(work_->setProjectGroup, 0, 3);
    for (int radio = noGroupRadio; radio <= templateGroupRadio; ++radio) setChecked(radio, radio == noGroupRadio + mode);
    // Called directly because updateRules reacts only to a mode that differs from the stored one,
    // and would leave the buttons as they are.
    onProcessModeChanged(noGroupRadio + mode);
    // Simple mode hides the prefix and template options unless the action already uses them. The
    // XML-to-Quorvane kind keeps them visible.
    if (host_.simpleMode && work_->kind() != actionXmlToQuorvane) {
      setShown(prefixGroupRadio, mode == 2);
      setShown(prefixesButton, mode == 2);
      setShown(templateGroupRadio, mode == 3);
    }
    const filenameTemplateType* definition = template_->filenameTemplate;
    // The option needs a filename template that extracts the project group, so it is disabled
    // without one.
    setEnabled(templateGroupRadio, definition && definition->settings.pgcheck);
  }
  if (hasCapability(actions::capDestinationFolder)) showDestination();
  if (hasCapability(actions::capPageNumberPosition)) {
    control(directionCombo).items = {QStringLiteral("Backwards"), QStringLiteral("Forward")};
    // Position 1 is Forward, matching the order of the items; onKillActive reads it back the same
    // way.
    control(directionCombo).current = work_->pnForward ? 1 : 0;
    setText(toEdit, work_->pnToText);
    setChecked(leftRadio, work_->pnNumberForwards);
    setChecked(rightRadio, !work_->pnNumberForwards);
  }
  if (hasCapability(actions::capPageNumberFrom)) setText(fromEdit, work_->pnFromText);
  updateRules();
}

void CActionPage::onProcessModeChanged(int radioId) {
  work_->setProjectGroup = radioId - noGroupRadio;
  // Not every action has a destination prefix list. Where there is one, its switch must agree with
  // the mode.
  if (work_->destinationPrefixes) work_->destinationPrefixes->usePrefix = work_->setProjectGroup == 2;
  setEnabled(groupButton, work_->setProjectGroup == 1);
  setEnabled(groupName, work_->setProjectGroup == 1);
  setEnabled(prefixesButton, work_->setProjectGroup == 2);
}

bool CActionPage::editPrefixList() {
  if (!work_->destinationPrefixes) return false;
  return runPrefixList(*work_->destinationPrefixes);
}

bool CActionPage::runPrefixList(actions::prefixListType& list, const QStringList* allowed, bool onlyList) {
  CPrefixListDlg dialog(*work_, list, allowed, onlyList, subDialogs());
  return subDialogs().run(dialog) == IDOK;
}

void CActionPage::updateRules() {
  if (hasCapability(actions::capSetsProjectGroup)) {
    for (int radio = noGroupRadio; radio <= templateGroupRadio; ++radio) {
      // Acts on a real change of mode only. The work copy, not the radios, holds the mode that the
      // other methods read.
      if (checked(radio) && work_->setProjectGroup != radio - noGroupRadio) onProcessModeChanged(radio);
    }
  }
  if (hasCapability(actions::capPageNumberPosition)) updatePositionFields(*this, PositionFieldIds{});
}

void CActionPage::onCommand(int id) {
  if (id == prefixesButton) {
    editPrefixList();
  } else if (id == browseButton) {
    if (FolderNode* folder = chooseFolder(work_->destinationFolder)) {
      work_->destinationFolder = folder;
      showDestination();
    }
  } else if (id == groupButton) {
    CSelectProjectGroupDlg dialog(host_.model, work_->projectGroupId);
    // Cancelling, or OK without a selection, leaves the earlier group in place.
    if (runDialog(dialog, host_.runner, host_.prompts, host_.parent) != IDOK || dialog.selectedIndex() < 0) return;
    work_->projectGroupIndex = dialog.selectedIndex();
    work_->projectGroupId = dialog.selectedId();
    showProjectGroup();
    // Read from the label, so showProjectGroup has to run first; otherwise the previous group's
    // name would be stored with the new id.
    work_->projectGroupName = text(groupName);
  }
}

// Returning false refuses to leave the page. The checks run in order and stop at the first
// refusal, so the operator sees one reason at a time.
bool CActionPage::onKillActive() {
  if (hasCapability(actions::capDestinationFolder)) {
    const FolderNode* destination = work_->destinationFolder;
    if (noFolder(host_.model, destination)) {
      host_.prompts.message(QStringLiteral("Please select a folder"));
      return false;
    }
    // The template's parent is the source folder, and an action may not deliver back into it.
    if (destination == template_->parent) {
      host_.prompts.message(QStringLiteral("Destination and Source folders are the same. Please select new folder"));
      return false;
    }
    // Just a question to the operator: the message does not stop the page from being left.
    if (destination->isFtp() && destination->hasChildren()) {
      host_.prompts.message(QStringLiteral("Destination folder is also a FTP source folder. Was this intended?"));
    }
    // The check would hold processing for it ("Missing Folder"): made now, on the operator's word.
    if (!destination->isFtp() && !offerToCreateFolder(destination->path(), host_.prompts)) return false;
  }
  // A chosen group is required in mode 1, unless the action's destination list is in use. The test
  // for a negative index also catches the -2 of a group that no longer exists.
  if (hasCapability(actions::capSetsProjectGroup) && work_->setProjectGroup == 1 && work_->projectGroupIndex < 0 &&
      !work_->destinationListInUse()) {
    host_.prompts.message(QStringLiteral("Please select a projectGroup"));
    return false;
  }
  if (hasCapability(actions::capPageNumberPosition)) {
    // An empty text means the field was accepted; otherwise it is the reason shown to the
    // operator.
    const QString refused = validateField(*this, toEdit, QStringLiteral("To"), work_->pnTo, work_->pnToText);
    if (!refused.isEmpty()) {
      host_.prompts.message(refused);
      return false;
    }
    // Stored after the To field has passed. A refusal of From further down leaves these values in
    // the work copy, where the next attempt writes them again.
    work_->pnForward = control(directionCombo).current == 1;
    work_->pnNumberForwards = checked(leftRadio);
  }
  if (hasCapability(actions::capPageNumberFrom)) {
    const QString refused = validateField(*this, fromEdit, QStringLiteral("From"), work_->pnFrom, work_->pnFromText);
    if (!refused.isEmpty()) {
      host_.prompts.message(refused);
      return false;
    }
  }
  return true;
}

QString CActionPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case browseButton:
    case folderName:
      // Without a folder there is nothing to describe, and the test also keeps a null pointer from
      // being followed.
      return noFolder(host_.model, work_->destinationFolder) ? QString() : work_->destinationFolder->description();
    case setGroupRadio:
    case groupButton:
      return QStringLiteral("Project is placed in the project group you select");
    case prefixGroupRadio:
      return QStringLiteral("Project is placed in a project group selected by prefix");
    case templateGroupRadio: {
      QString tip = QStringLiteral(
          "Project is placed in a project group determined by the text in project group field in the filename "
          "template");
      const filenameTemplateType* definition = template_->filenameTemplate;
      // The same condition that disables the radio in onInit, so the tip explains why it cannot be
      // chosen.
      if (!definition || !definition->settings.pgcheck) {
        tip += QStringLiteral("(Filename template must extract project group to use this option)");
      }
      return tip;
    }
    case prefixesButton:
      return QStringLiteral("Click to see prefix list");
    default:
      return CToolTipSheetPage::getToolTipText(controlId);
  }
}

}  // namespace dialogs
