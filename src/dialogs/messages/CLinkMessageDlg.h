// The link message (541, "Vandrel"): a message with a link under it. Only
// web addresses open; another link stays unopened and is traced.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

namespace dialogs {

class Prompts;

class CLinkMessageDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdLinkMessage = 541;
  static constexpr int linkControl = 1409;
  static constexpr int messageText = 1310;

  // An empty link text shows the target.
  CLinkMessageDlg(QString message, QString target, QString linkText, Prompts& prompts);

  bool hasCancelButton() const override { return false; }
  void onInit() override;
  void onCommand(int id) override;

 private:
  QString message_;
  QString target_;
  QString linkText_;
  Prompts& prompts_;
};

}  // namespace dialogs
