/*
 * Builds the state of each control from the table and looks it up by id, so presenters can work
 * without widgets.
 */
#include "dialogs/presenters/ControlFields.h"

#include "dialogs/presenters/TextPositionControls.h"

#include <stdexcept>
#include <string>

namespace dialogs {

ControlFields::ControlFields(std::vector<ControlSpec> controls) : controls_(std::move(controls)) {
  // Indexing creates a default state. Entries with the same id, such as groups with id 0, share
  // one.
  for (const ControlSpec& spec : controls_) states_[spec.id];
  states_[IDOK];
  states_[IDCANCEL];
}

ControlFields::~ControlFields() = default;

ControlState& ControlFields::control(int id) {
  const auto found = states_.find(id);
  if (found == states_.end()) throw std::out_of_range("no control " + std::to_string(id) + " in this dialog");
  return found->second;
}

const ControlState& ControlFields::control(int id) const { return const_cast<ControlFields*>(this)->control(id); }

QString ControlFields::getToolTipText(int controlId) const { return getFieldHelpText(controlId); }

}  // namespace dialogs
