// The lock dialog (383): the lock password, typed masked, locks the GUI or
// unlocks it; a wrong password keeps the dialog open.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

class RootSettings;

namespace dialogs {

class CLockGuiDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdLock = 383;
  static constexpr int passwordEdit = 1004;

  explicit CLockGuiDlg(RootSettings& settings);
  void onOK() override;

 private:
  RootSettings& settings_;
};

}  // namespace dialogs
