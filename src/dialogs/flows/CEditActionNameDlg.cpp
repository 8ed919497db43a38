/*
 * Edits one line of text and keeps the result for typed(), renaming a node as well when the mode
 * asks for it.
 */
#include "dialogs/flows/CEditActionNameDlg.h"

#include "model/flow/FlowNode.h"

namespace dialogs {

CEditActionNameDlg::CEditActionNameDlg(int mode, FlowNode* node, const QString& caption, QString initial,
                                       const QString& title)
    : CToolTipDlg(dialogIdEditName, false, caption.isEmpty() ? QStringLiteral("Edit action name") : caption,
                  {{0, ControlKind::group, title}, {nameEdit, ControlKind::edit, {}}}),
      mode_(mode), node_(node), text_(std::move(initial)) {
  setFocusControl(nameEdit);
}

void CEditActionNameDlg::onInit() {
  // A given initial text wins; the node's own name is shown just when that text is empty, the mode
  // is renameNode and there is a node.
  setText(nameEdit, !text_.isEmpty() || mode_ != renameNode || !node_ ? text_ : node_->name);
}

void CEditActionNameDlg::onOK() {
  text_ = text(nameEdit);
  if (mode_ == renameNode && node_) node_->name = text_;
}

}  // namespace dialogs
