// "Select Project Group" (221): the project groups of Projects.XML as a
// tree; OK gives the chosen group's position in the group list and its id.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

#include <vector>

class FlowModel;

namespace dialogs {

class CSelectProjectGroupDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdSelectProjectGroup = 221;
  static constexpr int groupTree = 1163;

  // `groupId`: the group selected at the start (none when unknown).
  CSelectProjectGroupDlg(FlowModel& model, int groupId);

  void onInit() override;
  void onOK() override;
  // After OK: the group's position in the model's list and its id.
  int selectedIndex() const { return index_; }
  int selectedId() const { return id_; }

 private:
  FlowModel& model_;
  int index_;
  int id_ = -1;
  std::vector<int> ids_;  // of the groups shown, in list order
};

}  // namespace dialogs
