// The message window (542, "Vandrel"): one message shown beside a page
// while something slow runs for it; OK only hides it, its owner closes it
// (ModelessDialog).
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

namespace dialogs {

class CMessageDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdMessage = 542;
  static constexpr int messageLabel = 1427;

  explicit CMessageDlg(QString message);

  bool hasCancelButton() const override { return false; }
  void onInit() override { setText(messageLabel, message_); }

 private:
  QString message_;
};

}  // namespace dialogs
