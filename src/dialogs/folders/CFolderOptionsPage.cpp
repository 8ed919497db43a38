/*
 * Runs the General page of the folder sheet and owns the pages beside it. Two pointers carry the
 * state: opened_ is the folder the box stands for, chosen_ the one picked last, and after Browse
 * they can differ until OK makes the swap. The other pages hold a reference to chosen_ itself, so
 * they reach a new choice without being told its address. onOK first rewires the flow to the
 * chosen folder, then stores the deactivated flag in it and saves.
 */
#include "dialogs/folders/CFolderOptionsPage.h"

#include "actions/ActionNode.h"
#include "app/CWException.h"
#include "dialogs/folders/CCleanUpPage.h"
#include "dialogs/folders/CFolderAdvancedPage.h"
#include "dialogs/folders/CFolderSettingsDlg.h"
#include "dialogs/folders/CMirrorPage.h"
#include "dialogs/folders/CMonitorPage.h"
#include "dialogs/folders/FolderRecordLock.h"
#include "dialogs/mail/CAlertPage.h"
#include "dialogs/mail/CFetchMailPage.h"
#include "dialogs/presenters/Prompts.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/FolderRoles.h"

#include <algorithm>

namespace dialogs {

namespace folderoptions {

// The arrows that end at `from` in `flow` end at `to`: destinations and the
// folder entries of destination prefix lists.
void repointArrows(const FlowGroup& flow, const FolderNode& from, FolderNode& to) {
  // Walks down from the flow's own children to the nodes two levels below them; those that are not
  // actions are skipped by the cast. An action outside this flow that leads to `from` keeps its
  // destination.
  for (FlowNode* node : flow.children()) {
    for (FlowNode* t : node->children()) {
      for (FlowNode* child : t->children()) {
        auto* action = dynamic_cast<actions::ActionNode*>(child);
        if (!action) continue;
        if (action->destinationFolder == &from) action->destinationFolder = &to;
        if (!action->destinationPrefixes) continue;
        // The entries are changed in a copy and handed back through setEntries, and only if one of
        // them matched. A list leading to A, B and A, with A as `from`, ends as `to`, B, `to`.
        actions::prefixListType::Entries entries = *action->destinationPrefixes->entries();
        bool changed = false;
        for (actions::prefixStruct& entry : entries) {
          if (entry.type == actions::prefixEntryFolder && entry.folder == &from) {
            entry.folder = &to;
            changed = true;
          }
        }
        if (changed) action->destinationPrefixes->setEntries(std::move(entries));
      }
    }
  }
}

// Puts a folder into a flow as a drop does: a folder that already belongs to
// another flow stays that flow's.
void placeInFlow(FlowGroup& flow, FolderNode& folder) {
  if (isInFlow(flow, folder)) return;
  // Read before addFlowNode so that the old parent can be put back afterwards. A folder without a
  // flow as parent gets flowLink set to this flow instead.
  FlowNode* ownFlow = folder.parent;
  addFlowNode(flow, folder);
  if (ownFlow && ownFlow->type == nodeTypeFlow) folder.parent = ownFlow;
  else folder.flowLink = &flow;
}

}  // namespace folderoptions

// The extra pages are added in the body because they need hooks_ and chosen_ already set; the
// `hooks` argument has been moved from by then. For a new box opened_ and chosen_ both start as
// null.
CFolderOptionsPage::CFolderOptionsPage(FolderDialogHooks hooks, FolderNode* folder, FlowGroup* flow, bool simpleMode)
    : CToolTipSheetPage(QStringLiteral("Folder option"), pageIdGeneral,
                        {{0, ControlKind::group, QStringLiteral("Folder")},
                         {pathLabel, ControlKind::label, QStringLiteral("(Click browse to select a folder)"), Place::row, Width::path},
                         {browseButton, ControlKind::button, QStringLiteral("Browse")},
                         {editButton, ControlKind::button, QStringLiteral("Edit")},
                         {describeButton, ControlKind::button, QStringLiteral("Set Description")},
                         {0, ControlKind::group, {}},
                         {deactivateCheck, ControlKind::check, QStringLiteral("Deactivate")},
                         {unusedNote, ControlKind::label, {}}}),
      hooks_(std::move(hooks)), opened_(folder), chosen_(folder), flow_(flow) {
  if (!simpleMode) addExtraPages();
}

CFolderOptionsPage::~CFolderOptionsPage() = default;

void CFolderOptionsPage::addExtraPages() {
  // The pages get chosen_ by reference, while flow_ and the hooks are handed over as they are now.
  // The sheet must therefore outlive its pages, which it does by owning them.
  extraPages_.push_back(std::make_unique<CFolderAdvancedPage>(chosen_, hooks_));
  extraPages_.push_back(std::make_unique<CMirrorPage>(chosen_, hooks_));
  extraPages_.push_back(std::make_unique<CMonitorPage>(chosen_, flow_, hooks_));
  AlertPageServices alerts;
  if (hooks_.alertServices) hooks_.alertServices(alerts);
  // The prompts are dereferenced here and for the Fetch Mail page, so outside simple mode
  // hooks_.prompts must be set. The service hooks are optional: without them the structs go in as
  // constructed, apart from the mail model.
  extraPages_.push_back(std::make_unique<CAlertPage>(chosen_, *hooks_.prompts, std::move(alerts)));
  extraPages_.push_back(std::make_unique<CCleanUpPage>(chosen_));
  FetchMailServices mail;
  mail.model = hooks_.model;
  if (hooks_.fetchMailServices) hooks_.fetchMailServices(mail);
  extraPages_.push_back(std::make_unique<CFetchMailPage>(chosen_, *hooks_.prompts, std::move(mail)));
  for (const auto& page : extraPages_) addPage(*page);
}

QString CFolderOptionsPage::refusal(const FolderNode* folder, bool processingRuns) {
  // A null folder, as for a new box, is not refused, nor is a folder whose flow is stopped while
  // others run.
  if (processingRuns && folder && !folder->isFlowStopped()) return QStringLiteral("You must disconnect or stop the flow to edit it");
  return {};
}

void CFolderOptionsPage::showUse() {
  QString note;
  if (chosen_ && hooks_.model) {
    // The roles are worked out again before roleLevel is read, since a level left from an earlier
    // state of the flows could be out of date. Without a folder or a model the note is cleared.
    updateFolderRoles(*hooks_.model, hooks_.model->root(), nullptr, true);
    if (chosen_->roleLevel == 0) note = unusedFolderNote();
  }
  setText(unusedNote, note);
}

QString CFolderOptionsPage::unusedFolderNote() {
  // In short lines: one line would widen the sheet beyond a small screen.
  return QStringLiteral("Not used by any flow yet: Vandrel.XML keeps this folder once it holds\n"
                        "a filename template, or an action, a virtual action or a template's\n"
                        "fail folder leads to it.");
}

void CFolderOptionsPage::showChosen() {
  // Also called after the settings dialog closed with OK, because that can change the path of the
  // same folder.
  showUse();
  if (chosen_) setText(pathLabel, chosen_->path());
  setEnabled(describeButton, chosen_ != nullptr);
  requestPush();
}

void CFolderOptionsPage::onInit() {
  if (opened_) {
    setText(pathLabel, opened_->path());
    setChecked(deactivateCheck, opened_->settings.deactivated);
  }
  showUse();
  setEnabled(editButton, opened_ != nullptr);
  setEnabled(describeButton, chosen_ != nullptr);
  setShown(describeButton, bool(hooks_.describeFolder));
  // Until the folder list is wired in, the window makes a new folder here.
  setShown(browseButton, bool(hooks_.selectFolder));
}

void CFolderOptionsPage::onCommand(int id) {
  if (id == browseButton && hooks_.selectFolder) {
    // The folder being replaced decides the mode, not the last choice, so browsing several times
    // keeps asking for the same kind. A new box may take any folder.
    const int mode = !opened_ || !opened_->isSourceFolder() ? selectAnyFolder : selectNonSourceFolder;
    FolderNode* selected = hooks_.selectFolder(chosen_, mode);
    if (selected && selected != chosen_) {
      // Must be set before the other pages are reset, because they read their folder through this
      // pointer.
      chosen_ = selected;
      // The other pages showed the folder chosen before.
      resetOtherPages();
    }
    showChosen();
  } else if (id == editButton && chosen_ && hooks_.runDialog) {
    // This dialog writes into the chosen folder on its own OK, so its changes stay even if the
    // sheet is cancelled afterwards.
    CFolderSettingsDlg dialog(hooks_, chosen_, false, false);
    if (hooks_.runDialog(dialog) == IDOK) showChosen();
  } else if (id == describeButton && chosen_ && hooks_.describeFolder) {
    hooks_.describeFolder(*chosen_);
  }
}

bool CFolderOptionsPage::onKillActive() {
  // Other pages dereference the chosen folder as soon as they are initialised, so General cannot
  // be left while there is none.
  if (!chosen_) throwW("You must select a folder");
  return true;
}

void CFolderOptionsPage::replaceOpenedFolder() {
  FolderNode& opened = *opened_;
  FolderNode& chosen = *chosen_;
  if (flow_) {
    // Arrows and the position on the diagram are carried over only when the diagram is shown.
    if (hooks_.diagramShown) {
      folderoptions::repointArrows(*flow_, opened, chosen);
      chosen.flowx = opened.flowx;
      chosen.flowy = opened.flowy;
    }
    if (opened.isSourceFolder()) {
      const auto& list = flow_->children();
      // The place is looked up before the folder is taken out, as it could not be found
      // afterwards.
      const auto at = std::find(list.begin(), list.end(), &opened);
      const std::size_t index = std::size_t(at - list.begin());
      takeChild(*flow_, &opened);
      // The chosen folder may already be a child of this flow; taking it out first keeps it from
      // being listed twice.
      takeChild(*flow_, &chosen);
      opened.flowLink = nullptr;
      insertChild(*flow_, &chosen, nullptr, index);
      chosen.flowLink = flow_;
      // Loops over a copy of the child list because takeChild shortens the real one. Each child
      // moves with its ownership and is appended, so the order stays the same behind children the
      // chosen folder already had.
      for (FlowNode* t : std::vector<FlowNode*>(opened.children())) {
        std::unique_ptr<FlowNode> owned = takeChild(opened, t);
        insertChild(chosen, t, std::move(owned), chosen.children().size());
      }
    }
  }
  opened_ = chosen_;
}

// Covers three cases: a new box puts its folder into the flow, a changed choice asks before
// replacing, and an unchanged one goes straight to storing the flag.
void CFolderOptionsPage::onOK() {
  if (!chosen_) return;
  if (!opened_) {
    opened_ = chosen_;
    if (flow_) folderoptions::placeInFlow(*flow_, *opened_);
  } else if (opened_ != chosen_) {
    const QString question = QStringLiteral("Change folder?");
    // The list of affected files stands in for the plain question when its hook is set. With
    // neither hook nor prompts the answer counts as no, and the sheet's folder stays as it was.
    const bool go = hooks_.listAffectedFiles ? hooks_.listAffectedFiles(question, *opened_)
                                             : hooks_.prompts && hooks_.prompts->askYesNo(question);
    if (!go) return;
    replaceOpenedFolder();
  }
  {
    // Taken after the swap, so the lock and the flag apply to the folder the box stands for now.
    const FolderRecordLock hold(*opened_);
    opened_->settings.deactivated = checked(deactivateCheck);
  }
  opened_->errorMark = false;
  if (hooks_.saveSettings) hooks_.saveSettings();
}

QString CFolderOptionsPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case browseButton:
      return chosen_ ? QStringLiteral("Browse for folder, current folder: %1").arg(chosen_->description()) : QString();
    case editButton:
      return opened_ ? QString() : QStringLiteral("You must select a folder first");
    case deactivateCheck:
      return QStringLiteral("No files are read from this folder - but Vandrel can still write files to folder");
    default:
      return CToolTipSheetPage::getToolTipText(controlId);
  }
}

}  // namespace dialogs
