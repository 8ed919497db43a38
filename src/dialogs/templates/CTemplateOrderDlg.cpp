/*
 * Rearranges a folder's template nodes in order_, a vector of pointers that the folder knows
 * nothing about until onOK. The constructor collects the nodes, fillRows turns them into numbered
 * rows, and onCommand swaps neighbours, opens the property sheet or tries a name against the
 * definitions from the top. Row n of the list is order_[n], so fillRows must follow each change of
 * the vector. onOK then moves the real children into the same sequence.
 */
#include "dialogs/templates/CTemplateOrderDlg.h"

#include "dialogs/forms/SubDialogs.h"
#include "dialogs/templates/CTemplatePropertiesPage.h"
#include "dialogs/templates/TemplateDialogContext.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"

#include <QFileInfo>

#include <utility>

namespace dialogs {

CTemplateOrderDlg::CTemplateOrderDlg(TemplateDialogContext& context, FolderNode& folder)
    : CToolTipDlg(dialogIdTemplateOrder, true, QStringLiteral("Template order"),
                  {{0, ControlKind::group, QStringLiteral("Templates")},
                   {templateList, ControlKind::list, {}},
                   {0, ControlKind::group, QStringLiteral("Template")},
                   {editButton, ControlKind::button, QStringLiteral("Edit")},
                   {upButton, ControlKind::button, QStringLiteral("Move Up")},
                   {downButton, ControlKind::button, QStringLiteral("Move Down")},
                   {0, ControlKind::group, QStringLiteral("Test")},
                   {testInput, ControlKind::edit, QStringLiteral("Test input")},
                   {testOutput, ControlKind::edit, QStringLiteral("Test output")},
                   {testButton, ControlKind::button, QStringLiteral("Test")}}),
      context_(context), folder_(folder) {
  // A folder can have children of other kinds; the cast keeps the template nodes, in their present
  // order. The pointers don't own the nodes, so the folder must keep them alive while the dialog
  // runs.
  for (FlowNode* child : folder_.children()) {
    if (auto* node = dynamic_cast<templateType*>(child)) order_.push_back(node);
  }
}

void CTemplateOrderDlg::onInit() {
  // The output field is filled by the Test button, not by the operator.
  setEnabled(testOutput, false);
  fillRows();
}

void CTemplateOrderDlg::fillRows() {
  ControlState& rows = control(templateList);
  rows.items.clear();
  for (std::size_t at = 0; at < order_.size(); ++at) {
    const filenameTemplateType* definition = order_[at]->filenameTemplate;
    // Row 0 with the name Invoice and the extension *.pdf reads "1. : Invoice (*.pdf)". Name and
    // extension go into one arg call, so a percent sign with a digit in the name is not taken for
    // a placeholder. A node without a definition shows its own name and empty brackets.
    rows.items << QStringLiteral("%1. : %2 (%3)")
                      .arg(at + 1)
                      .arg(definition ? definition->settings.name : order_[at]->name,
                           definition ? definition->settings.extension : QString());
  }
  requestPush();
}

void CTemplateOrderDlg::onDropFiles(const QStringList& paths) {
  // The first dropped path is taken and the others are ignored. The list must not be empty, as
  // front() requires an element.
  setText(testInput, QFileInfo(paths.front()).fileName());
}

void CTemplateOrderDlg::onCommand(int id) {
  const int row = control(templateList).current;
  // Checked once for all the row commands. Testing a name needs no selected row.
  const bool selected = row >= 0 && std::size_t(row) < order_.size();
  if (id == testButton) {
    const QString name = text(testInput);
    // The failure text is set first and stands unless a match replaces it.
    setText(testOutput, QStringLiteral("file does not match any filename templates"));
    for (std::size_t at = 0; at < order_.size(); ++at) {
      const filenameTemplateType* definition = order_[at]->filenameTemplate;
      if (definition && definition->matchFileName(name)) {
        setText(testOutput, QStringLiteral("Match : %1. %2").arg(at + 1).arg(definition->settings.name));
        // Stopping at the first match makes the order count: if rows 2 and 3 both match, row 2 is
        // reported. Nodes without a definition are passed over but keep their number.
        break;
      }
    }
  } else if (id == editButton && selected && order_[std::size_t(row)]->filenameTemplate) {
    templateType& node = *order_[std::size_t(row)];
    // The sheet writes to the shared definition on its own OK, so cancelling this dialog later
    // undoes the order but not the edit.
    CTemplatePropertiesPage sheet(context_, &folder_, &node, node.filenameTemplate);
    if (context_.dialogs.run(sheet) == IDOK) fillRows();
  } else if (id == upButton && selected && row > 0) {
    std::swap(order_[std::size_t(row)], order_[std::size_t(row - 1)]);
    // The selection follows the moved node, so pressing the button again moves the same node
    // further.
    control(templateList).current = row - 1;
    fillRows();
  } else if (id == downButton && selected && std::size_t(row + 1) < order_.size()) {
    std::swap(order_[std::size_t(row)], order_[std::size_t(row + 1)]);
    control(templateList).current = row + 1;
    fillRows();
  }
}

void CTemplateOrderDlg::onOK() {
  for (std::size_t at = 0; at < order_.size(); ++at) {
    // Ownership passes out of the folder and back in, one node at a time. Going upwards from
    // position 0 means the nodes placed earlier are settled when the next one arrives. For
    // children A, B and the order B, A, the first round puts B at 0 and the second puts A at 1.
    std::unique_ptr<FlowNode> owned = takeChild(folder_, order_[at]);
    insertChild(folder_, order_[at], std::move(owned), at);
  }
}

QString CTemplateOrderDlg::getToolTipText(int controlId) const {
  switch (controlId) {
    case editButton: return QStringLiteral("Edit selected filename template");
    case upButton: return QStringLiteral("Move selected filename template one position up in the list");
    case downButton: return QStringLiteral("Move selected filename template one position down in the list");
    case testButton: return QStringLiteral("Click to apply filename templates to text in test in field");
    case templateList: return QStringLiteral("List with filename templates");
    case testInput: return QStringLiteral("Enter a text (or drag a file into the dialog box)");
    case testOutput: return QStringLiteral("Displays the result after filename templates are applied");
    default: return {};
  }
}

RowMenuItems CTemplateOrderDlg::rowMenu(int listId) const {
  // Another list gets no menu. The entries carry the ids of the buttons, so both name the same
  // commands.
  if (listId != templateList) return {};
  return {{editButton, QStringLiteral("Edit")}, {upButton, QStringLiteral("Move Up")}, {downButton, QStringLiteral("Move Down")}};
}

}  // namespace dialogs
