// The one-line text dialog (254, "Edit action name"): in mode 1 it renames
// the given node; in every other mode it only returns the text typed (a
// flow's link, a new flow's name, a text entry).
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

class FlowNode;

namespace dialogs {

class CEditActionNameDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdEditName = 254;
  static constexpr int nameEdit = 1011;
  static constexpr int renameNode = 1;

  // An empty caption keeps "Edit action name".
  // `title`: what the text is, over its field.
  CEditActionNameDlg(int mode, FlowNode* node, const QString& caption, QString initial,
                     const QString& title = QStringLiteral("Text"));

  void onInit() override;
  void onOK() override;
  // After OK: what was typed.
  const QString& typed() const { return text_; }

 private:
  int mode_;
  FlowNode* node_;
  QString text_;
};

}  // namespace dialogs
