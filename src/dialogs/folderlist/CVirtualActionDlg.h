// "Virtual action" (359): the name, the destination folder and "Need file"
// of a virtual action (a link that makes a folder's files also count for
// another folder). "Need file" only means something when the source folder
// monitors its target, so it is greyed otherwise. The model changes on OK
// only: a new link is then made and handed to its source folder.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

#include <functional>

class FlowModel;
class FolderNode;
class virtualAction;

namespace dialogs {

class Prompts;

class CVirtualActionDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdVirtualAction = 359;
  static constexpr int nameEdit = 1235;
  static constexpr int browseButton = 1031;
  static constexpr int destinationText = 1034;
  static constexpr int needFileCheck = 1077;

  using RunDialog = std::function<int(CToolTipDlg&)>;
  // `edited` null: a new link from `source` to `destination`.
  CVirtualActionDlg(FlowModel& model, Prompts& prompts, FolderNode& source, virtualAction* edited,
                    FolderNode* destination, RunDialog runDialog);

  FolderNode* destination() const { return destination_; }
  // After OK: the edited or the new link.
  virtualAction* result() const { return result_; }

  void onInit() override;
  void onOK() override;
  void onCommand(int id) override;
  QString getToolTipText(int controlId) const override;

 private:
  void showDestination();

  FlowModel& model_;
  Prompts& prompts_;
  FolderNode& source_;
  virtualAction* edited_;
  FolderNode* destination_;
  RunDialog runDialog_;
  virtualAction* result_ = nullptr;
};

}  // namespace dialogs
