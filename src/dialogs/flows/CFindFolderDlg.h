// "Search flows to find specified folder" (471), a modeless window: Search
// appends every folder whose path holds the text (case ignored) to the
// result list, which is never emptied; a click on a result shows the folder
// in its flow, through the window's `show`.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

#include <functional>
#include <vector>

class FlowModel;
class FolderNode;

namespace dialogs {

class Prompts;

class CFindFolderDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdFindFolder = 471;
  static constexpr int resultList = 1027;
  static constexpr int searchText = 1355;
  static constexpr int searchButton = 1175;

  CFindFolderDlg(FlowModel& model, Prompts& prompts, std::function<void(FolderNode&)> show);

  bool hasOkButton() const override { return false; }
  void onCommand(int id) override;

 private:
  void search();
  void showResult(int row);

  FlowModel& model_;
  Prompts& prompts_;
  std::function<void(FolderNode&)> show_;
  std::vector<const FolderNode*> results_;
};

}  // namespace dialogs
