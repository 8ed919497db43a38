/*
 * Lets the user name a link from a source folder, pick its destination and set its file flag. The
 * constructor and onInit take starting values from the edited link, or from the destination
 * argument when there is none. Browsing changes only the dialog's destination_, and onOK then
 * writes all fields to the link and leaves it in result_.
 */
#include "dialogs/folderlist/CVirtualActionDlg.h"

#include "app/CWException.h"
#include "dialogs/folderlist/CSelectFolderDlg.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/VirtualAction.h"

namespace dialogs {

namespace {
// Longer names are cut to their first 499 characters in onOK, without a message.
constexpr qsizetype maxName = 499;
}

CVirtualActionDlg::CVirtualActionDlg(FlowModel& model, Prompts& prompts, FolderNode& source, virtualAction* edited,
                                     FolderNode* destination, RunDialog runDialog)
    : CToolTipDlg(dialogIdVirtualAction, true, QStringLiteral("Virtual action"),
                  {{nameEdit, ControlKind::edit, QStringLiteral("Name")},
                   {destinationText, ControlKind::label, QStringLiteral("(Click browse to select a folder)"), Place::row,
                    Width::path},
                   {browseButton, ControlKind::button, QStringLiteral("Browse")},
                   {needFileCheck, ControlKind::check, QStringLiteral("Need file")}}),
      model_(model), prompts_(prompts), source_(source), edited_(edited),
      destination_(edited ? edited->destination : destination), runDialog_(std::move(runDialog)) {
  setFocusControl(nameEdit);
}

void CVirtualActionDlg::onInit() {
  setChecked(needFileCheck, edited_ && edited_->needfile);
  setEnabled(needFileCheck, source_.settings.monitortarget);
  setText(nameEdit, edited_ ? edited_->name : QString());
  showDestination();
}

void CVirtualActionDlg::showDestination() {
  // With no destination, or only a placeholder, the label keeps its text, which at first is the
  // hint to click browse.
  if (destination_ && !model_.isPlaceholder(*destination_)) setText(destinationText, destination_->name);
}

QString CVirtualActionDlg::getToolTipText(int controlId) const {
  if (controlId == needFileCheck && !source_.settings.monitortarget) {
    return QStringLiteral("\nOriginating folder does not have monitor target enabled");
  }
  return CToolTipDlg::getToolTipText(controlId);
}

void CVirtualActionDlg::onCommand(int id) {
  if (id != browseButton || !runDialog_) return;
  CSelectFolderDlg choose(model_, prompts_, destination_, CSelectFolderDlg::allFolders, true, {});
  // Cancel, or OK without a current folder, keeps the destination chosen before.
  if (runDialog_(choose) != IDOK || !choose.currentFolder()) return;
  destination_ = choose.currentFolder();
  showDestination();
}

void CVirtualActionDlg::onOK() {
  virtualAction* link = edited_;
  if (!link) {
    // The limit counts only for a new link, so a link of a full folder can still be edited. The
    // throw comes before anything is added.
    if (source_.virtualActions().size() >= FolderNode::maxVirtualActions) {
      throwW("A folder can have at most %d virtual actions", int(FolderNode::maxVirtualActions));
    }
    // The source folder takes ownership; link only borrows the object to fill in the fields below.
    link = &source_.addVirtualAction(std::make_unique<virtualAction>(source_, destination_, model_.currentFlow));
  }
  link->needfile = checked(needFileCheck);
  link->destination = destination_;
  link->name = text(nameEdit).left(maxName);
  // A source folder without a flow joins the current one. The isInFlow check keeps it from getting
  // a second node in the flow's tree.
  if (!source_.getFlow() && model_.currentFlow) {
    source_.flowLink = model_.currentFlow;
    if (!isInFlow(*model_.currentFlow, source_)) addFlowNode(*model_.currentFlow, source_);
  }
  result_ = link;
}

}  // namespace dialogs
