// "Fail folders" (502), opened from the Fail page: every fail folder the
// flows' templates name, how many templates name it, and what it holds.
// Change gives a folder a new path in every template that names it.
#pragma once

#include "dialogs/CToolTipDlg.h"

#include <functional>

class FlowModel;

namespace dialogs {

class Prompts;

// One row of the list: the folder, the templates naming it and its content.
struct FailFolderRow {
  QString path;
  int used = 0;
  bool found = false;
  qint64 files = 0;
  qint64 bytes = 0;
};

// The fail folders of the templates in flow order, each once (compared
// without case), with what each holds.
std::vector<FailFolderRow> failFolderRows(const FlowModel& model);

class CFailFoldersDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdFailFolders = 502;
  static constexpr int folderList = 1027, change = 1277;

  // `runDialog` shows the text dialog of Change.
  CFailFoldersDlg(FlowModel& model, Prompts& prompts, std::function<int(CToolTipDlg&)> runDialog);

  void onInit() override;
  void onCommand(int id) override;
  bool hasCancelButton() const override { return false; }

 private:
  void changeFolder(int row);

  FlowModel& model_;
  Prompts& prompts_;
  std::function<int(CToolTipDlg&)> runDialog_;
  QStringList paths_;
};

}  // namespace dialogs
