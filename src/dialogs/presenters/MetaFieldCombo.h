// The drop-down list of the metadata fields (by name, in table order) that
// names a field id for a dialog's ID field: choosing a field writes its id.
#pragma once

#include <vector>

class FlowModel;

namespace dialogs {

class ControlFields;

class MetaFieldCombo {
 public:
  MetaFieldCombo(ControlFields& dialog, int comboId) : dialog_(dialog), comboId_(comboId) {}
  // Fills the list from the model's fields and selects the one of `id`.
  void fill(const FlowModel* model, int id);
  // The id of the field the operator has just chosen; -1 when the choice
  // did not change since the last call.
  int takeChosenId();

 private:
  ControlFields& dialog_;
  int comboId_;
  std::vector<int> ids_;
  int shown_ = -1;
};

}  // namespace dialogs
