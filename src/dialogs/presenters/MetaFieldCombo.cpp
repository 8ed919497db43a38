/*
 * Keeps a drop-down of metadata fields in step with a list of their ids, so that the chosen row's
 * index gives the id; fill must run before takeChosenId can report a choice.
 */
#include "dialogs/presenters/MetaFieldCombo.h"

#include "dialogs/presenters/ControlFields.h"
#include "model/flow/FlowModel.h"
#include "model/settings/MetaFields.h"

#include <algorithm>

namespace dialogs {

void MetaFieldCombo::fill(const FlowModel* model, int id) {
  ControlState& combo = dialog_.control(comboId_);
  combo.items.clear();
  ids_.clear();
  if (model && model->metaFields) {
    for (const metaFieldType& field : model->metaFields->fields()) {
      combo.items << field.name;
      ids_.push_back(field.id);
    }
  }
  const auto found = std::find(ids_.begin(), ids_.end(), id);
  combo.current = found == ids_.end() ? -1 : int(found - ids_.begin());
  // The preselected row counts as seen, so takeChosenId does not report it as a choice.
  shown_ = combo.current;
}

int MetaFieldCombo::takeChosenId() {
  const int chosen = dialog_.control(comboId_).current;
  const bool changed = chosen != shown_ && chosen >= 0 && std::size_t(chosen) < ids_.size();
  shown_ = chosen;
  return changed ? ids_[std::size_t(chosen)] : -1;
}

}  // namespace dialogs
