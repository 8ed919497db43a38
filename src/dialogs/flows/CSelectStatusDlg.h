// "Select Status" (150): the status codes in their own colours; OK gives
// the chosen position in the status-code list. With no status codes it
// cannot be confirmed.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

#include <vector>

class FlowModel;

namespace dialogs {

class DialogRunner;
class Prompts;

class CSelectStatusDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdSelectStatus = 150;
  static constexpr int statusList = 1027;

  // `index`: the current code's position; one outside the list selects the first.
  CSelectStatusDlg(FlowModel& model, int index);

  void onInit() override;
  void onOK() override;
  // After OK: the chosen position, -1 for none.
  int statusIndex() const { return index_; }
  // The id and name of the code at a position of the list shown.
  int statusId(int index) const { return ids_.at(std::size_t(index)); }
  QString statusName(int index) const { return control(statusList).items.at(index); }

 private:
  FlowModel& model_;
  int index_;
  std::vector<int> ids_;  // of the codes shown, in list order
};

// What a page keeps of a chosen status code.
struct StatusChoice {
  int index = -1;  // position in the model's status-code list
  int id = -1;     // the code's id, as stored in the settings
  QString name;
};

// Runs "Select Status" at `choice`; on OK `choice` takes the chosen code
// and the result is true.
bool selectStatusCode(FlowModel& model, StatusChoice& choice, DialogRunner& runner, Prompts& prompts, QWidget* parent);

}  // namespace dialogs
