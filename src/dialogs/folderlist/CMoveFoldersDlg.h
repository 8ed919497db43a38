// "Move folders" (437): search and replace in the locations of all folders.
// "Show how folders will be affected" lists what OK will do; OK does it and
// ends the dialog, whatever it found.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

#include <functional>

class FlowModel;

namespace dialogs {

class Prompts;

class CMoveFoldersDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdMoveFolders = 437;
  static constexpr int searchText = 1175;
  static constexpr int replacementText = 1328;
  static constexpr int resultList = 1027;
  static constexpr int showButton = 1005;

  // `refreshView` redraws the window's current view after the real run.
  CMoveFoldersDlg(FlowModel& model, Prompts& prompts, std::function<void()> refreshView);

  void onCommand(int id) override;
  void onOK() override;

 private:
  void run(bool test);

  FlowModel& model_;
  Prompts& prompts_;
  std::function<void()> refreshView_;
};

}  // namespace dialogs
