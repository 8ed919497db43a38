/*
 * Lists the model's filename templates and binds the selected one to a template node in a folder.
 * fillList builds the visible rows and shown_ together, selection turns the current row back into
 * a pointer, and the commands and onOK work on that pointer. Every change to the model's list must
 * be followed by fillList, or shown_ would hold outdated pointers. With node_ set, onOK repoints
 * that node; without it, addTemplate_ has to create one, and result_ holds the node in both cases.
 */
#include "dialogs/templates/CSelectTemplateDlg.h"

#include "app/CWException.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/templates/CTemplatePropertiesPage.h"
#include "dialogs/templates/TemplateDialogContext.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"

#include <algorithm>

namespace dialogs {

CSelectTemplateDlg::CSelectTemplateDlg(TemplateDialogContext& context, FolderNode& folder, templateType* node,
                                       AddTemplate addTemplate)
    : CToolTipDlg(dialogIdSelectTemplate, true, QStringLiteral("Select filename template"),
                  {{0, ControlKind::group, QStringLiteral("Filename templates")},
                   {templateList, ControlKind::list, {}},
                   {newButton, ControlKind::button, QStringLiteral("New")},
                   {editButton, ControlKind::button, QStringLiteral("Edit")},
                   {copyButton, ControlKind::button, QStringLiteral("Copy")},
                   {deleteButton, ControlKind::button, QStringLiteral("Delete")}}),
      context_(context), folder_(folder), node_(node), addTemplate_(std::move(addTemplate)) {
  setFocusControl(templateList);
}

// Items and shown_ are filled in one loop so that row n of the list is shown_[n]. If the wanted
// definition is null or absent, the first row is selected; an empty list gets -1.
void CSelectTemplateDlg::fillList(const filenameTemplateType* selected) {
  ControlState& list = control(templateList);
  list.items.clear();
  shown_.clear();
  for (const auto& definition : context_.model.filenameTemplates()) {
    list.items << definition->settings.name;
    shown_.push_back(definition.get());
  }
  const auto at = std::find(shown_.begin(), shown_.end(), selected);
  list.current = at != shown_.end() ? int(at - shown_.begin()) : shown_.empty() ? -1 : 0;
  requestPush();
}

void CSelectTemplateDlg::onInit() { fillList(node_ ? node_->filenameTemplate : nullptr); }

filenameTemplateType* CSelectTemplateDlg::selection() const {
  // The row is checked at both ends, so an empty list or no selection gives null, which the
  // callers treat as nothing chosen.
  const int row = control(templateList).current;
  return row >= 0 && std::size_t(row) < shown_.size() ? shown_[std::size_t(row)] : nullptr;
}

// Looks through the children of all the model's folders, not just folder_, because definitions are
// shared. Children of other kinds fail the cast and are skipped.
bool CSelectTemplateDlg::inUse(const filenameTemplateType& definition) const {
  for (const auto& folder : context_.model.folders()) {
    for (FlowNode* child : folder->children()) {
      const auto* node = dynamic_cast<const templateType*>(child);
      if (node && node->filenameTemplate == &definition) return true;
    }
  }
  return false;
}

void CSelectTemplateDlg::onCommand(int id) {
  filenameTemplateType* chosen = selection();
  // New works without a selection, Edit needs one. The sheet tells them apart by its last
  // argument: null makes it create a definition.
  if (id == newButton || (id == editButton && chosen)) {
    CTemplatePropertiesPage sheet(context_, &folder_, nullptr, id == editButton ? chosen : nullptr);
    if (context_.dialogs.run(sheet) == IDOK) fillList(sheet.result());
  } else if (id == copyButton && chosen) {
    auto copy = std::make_unique<filenameTemplateType>();
    copy->copyFrom(*chosen);
    copy->settings.name = QStringLiteral("Copy of ") + chosen->settings.name;
    // Compiled before the model takes ownership, so the list doesn't receive an uncompiled copy.
    // The returned reference lets fillList select the new row.
    copy->compile();
    fillList(&context_.model.appendFilenameTemplate(std::move(copy)));
  } else if (id == deleteButton) {
    try {
      deleteSelection();
    } catch (const CWException& refused) {
      // A button's refusal is a message box; the dialog stays as it is.
      context_.dialogs.prompts().message(refused.message());
    }
  }
}

void CSelectTemplateDlg::deleteSelection() {
  filenameTemplateType* chosen = selection();
  if (!chosen) throwW("Please select a filename template");
  // Tested before inUse so that the operator gets the more specific message when the template
  // belongs to the node being edited.
  if (node_ && node_->filenameTemplate == chosen) throwW("Please select a new template before deleting the active template");
  if (inUse(*chosen)) throwW("Cannot delete template in use");
  if (!context_.dialogs.prompts().askYesNo(QStringLiteral("Delete template: \"%1\"?").arg(chosen->settings.name))) return;
  // The row is remembered because fillList(nullptr) moves the selection to the top.
  const int row = control(templateList).current;
  context_.model.takeFilenameTemplate(*chosen);  // the returned definition ends here
  fillList(nullptr);
  // Keeps the selection near the deleted row. Deleting row 2 of three leaves two rows, so min(2,
  // 1) selects row 1; deleting the sole row gives min(0, -1), which is no selection.
  control(templateList).current = std::min(row, int(shown_.size()) - 1);
}

void CSelectTemplateDlg::onOK() {
  filenameTemplateType* chosen = selection();
  if (!chosen) throwW("Please select a filename template");
  for (FlowNode* child : folder_.children()) {
    const auto* other = dynamic_cast<const templateType*>(child);
    // A folder may hold a definition once. The edited node itself is exempt, so confirming its
    // present template is accepted.
    if (other && other != node_ && other->filenameTemplate == chosen) {
      throwW("This template is allready associated with this folder");
    }
  }
  if (!node_) {
    // An empty addTemplate_ counts as a refusal, just like a null result from it.
    result_ = addTemplate_ ? addTemplate_(folder_, *chosen) : nullptr;
    if (!result_) throwW("This template is allready associated with this folder");
    return;
  }
  node_->filenameTemplate = chosen;
  node_->errorMark = false;
  // The node keeps its own copy of the name, which is why renaming a definition must also update
  // the nodes using it.
  node_->name = chosen->settings.name;
  FlowModel& model = context_.model;
  // A folder outside the current flow is linked into it here; the isInFlow test prevents a second
  // link.
  if (model.currentFlow && !isInFlow(*model.currentFlow, folder_)) {
    addFlowNode(*model.currentFlow, folder_);
    folder_.flowLink = model.currentFlow;
  }
  result_ = node_;
  if (context_.saveSettings) context_.saveSettings();
}

}  // namespace dialogs
