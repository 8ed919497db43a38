/*
 * Edits an action's priority as a position in a three-entry combo box, filled from the work copy
 * in onInit and written back in onOK.
 */
#include "actions/ActionNode.h"
#include "dialogs/actionpages/CommonPages.h"

namespace dialogs {

CPriorityPage::CPriorityPage(actions::ActionNode& work)
    : CToolTipPage(pageIdPriority, QStringLiteral("Priority"),
                   {{priorityCombo, ControlKind::combo, QStringLiteral("Priority")}}),
      work_(work) {}

void CPriorityPage::onInit() {
  control(priorityCombo).items = {QStringLiteral("Low"), QStringLiteral("Normal"), QStringLiteral("High")};
  // The position is the stored number, so the order of the items must not change. A stored 7 shows
  // as High, a negative one as Low.
  control(priorityCombo).current = std::clamp(work_.priority, 0, 2);
}

// Stored on OK only, not when the page is left.
void CPriorityPage::onOK() {
  // A negative position, no selection, leaves the stored priority alone.
  if (control(priorityCombo).current >= 0) work_.priority = control(priorityCombo).current;
}

QString CPriorityPage::getToolTipText(int controlId) const {
  if (controlId == priorityCombo) {
    return QStringLiteral("Actions with higher priority are processed before actions with lower priority");
  }
  return CToolTipPage::getToolTipText(controlId);
}

}  // namespace dialogs
