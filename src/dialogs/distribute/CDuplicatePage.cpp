/*
 * Edits the duplicate settings of an APrefix action, plus the one text its rules may take. onInit
 * copies the action's values into the controls, and updateRules then adjusts which controls are
 * enabled and already writes the chosen mode back. onKillActive checks the position fields the
 * mode uses and stores the rest, or refuses to leave the page. The Properties button and
 * CDistributeStringDlg work on the same action by reference, so the action has to outlive both
 * classes.
 */
#include "actions/distribute/APrefix.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/distribute/DistributePages.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "dialogs/rename/RenamePropertyDlgs.h"

namespace dialogs {

namespace {

constexpr int duplicateFromLabel = 1182, duplicateToLabel = 1243;
// The values equal the rows of the mode combo filled in onInit; row 0 is "None".
enum DuplicateMode { duplicateBySeparator = 1, duplicateByStoredCode = 2 };

}  // namespace

CDuplicatePage::CDuplicatePage(actions::APrefix& action, ActionSheetHost& host, SubDialogs& dialogs)
    : CToolTipPage(pageIdDuplicate, QStringLiteral("Duplicate"),
                   {{modeCombo, ControlKind::combo, QStringLiteral("Duplicate")},
                    {directionCombo, ControlKind::combo, QStringLiteral("Direction")},
                    {duplicateFromLabel, ControlKind::label, QStringLiteral("From")},
                    {fromEdit, ControlKind::edit, {}, Place::row, Width::number},
                    {duplicateToLabel, ControlKind::label, QStringLiteral("To")},
                    {toEdit, ControlKind::edit, {}, Place::row, Width::number},
                    {0, ControlKind::group, QStringLiteral("Position")},
                    {leftRadio, ControlKind::radio, QStringLiteral("Left")},
                    {rightRadio, ControlKind::radio, QStringLiteral("Right")},
                    {0, ControlKind::group, QStringLiteral("Separator")},
                    {separatorEdit, ControlKind::edit, {}},
                    {0, ControlKind::group, QStringLiteral("Insert")},
                    {atLeftRadio, ControlKind::radio, QStringLiteral("Left")},
                    {atRightRadio, ControlKind::radio, QStringLiteral("Right")},
                    {propertiesButton, ControlKind::button, QStringLiteral("Properties")}}),
      action_(action), host_(host), dialogs_(dialogs) {}

void CDuplicatePage::onInit() {
  ControlState& modes = control(modeCombo);
  modes.items = {QStringLiteral("None"), QStringLiteral("Separator"), QStringLiteral("Stored Project Code")};
  // A stored type outside the three rows is pulled to the nearest one: 7 selects row 2, -1 selects
  // row 0.
  modes.current = std::clamp(action_.duplicateType, 0, 2);
  fillDirection(control(directionCombo), action_.duplicateForward);
  setText(fromEdit, action_.duplicateFromText.left(positionFieldLength));
  setText(toEdit, action_.duplicateToText.left(positionFieldLength));
  setChecked(leftRadio, action_.duplicateNumberForwards);
  setChecked(rightRadio, !action_.duplicateNumberForwards);
  setText(separatorEdit, action_.duplicateSeparator.left(positionFieldLength));
  setChecked(atLeftRadio, action_.insertLeft);
  setChecked(atRightRadio, !action_.insertLeft);
  updateRules();
}

// Runs the shared position rules first, so the enabling done here for this page has the last word.
// With a separator both ends of a range count; in the other modes From is disabled and the second
// field stands for a single place, which is why its label changes from "To" to "At".
void CDuplicatePage::updateRules() {
  updatePositionFields(*this, PositionFieldIds{});
  // Stored at once, because onKillActive reads the mode from the action and not from the combo. An
  // unselected combo (-1) counts as 0, "None".
  action_.duplicateType = std::max(0, control(modeCombo).current);
  const int mode = action_.duplicateType;
  setEnabled(atLeftRadio, mode == duplicateByStoredCode);
  setEnabled(atRightRadio, mode == duplicateByStoredCode);
  setEnabled(fromEdit, mode == duplicateBySeparator);
  setEnabled(duplicateFromLabel, mode == duplicateBySeparator);
  const QString toName = mode == duplicateBySeparator ? QStringLiteral("To") : QStringLiteral("At");
  // Compared first so that a push is requested just when the label really changes, not on every
  // pass.
  if (text(duplicateToLabel) != toName) {
    setText(duplicateToLabel, toName);
    requestPush();
  }
}

void CDuplicatePage::onCommand(int id) {
  if (id != propertiesButton) return;
  CInsertProjectcodeDlg dialog(action_.moveInsertProjectCode, action_.altDestinationFolder, dialogs_);
  dialogs_.run(dialog);
}

// Validates before storing: a refused field shows its message and returns false with direction,
// side, insert place and separator still unstored. "None" skips both fields. The second field is
// named by its current label, so the message says "To" or "At" as the page does.
bool CDuplicatePage::onKillActive() {
  const int mode = action_.duplicateType;
  QString refused;
  if (mode == duplicateBySeparator || mode == duplicateByStoredCode) {
    refused = validateField(*this, toEdit, text(duplicateToLabel), action_.duplicateTo, action_.duplicateToText);
  }
  // From is checked just when the second field passed, so one attempt gives at most one message.
  if (refused.isEmpty() && mode == duplicateBySeparator) {
    refused = validateField(*this, fromEdit, QStringLiteral("From"), action_.duplicateFrom, action_.duplicateFromText);
  }
  if (!refused.isEmpty()) {
    host_.prompts.message(refused);
    return false;
  }
  action_.duplicateForward = control(directionCombo).current == 1;
  action_.duplicateNumberForwards = checked(leftRadio);
  action_.insertLeft = checked(atLeftRadio);
  action_.duplicateSeparator = text(separatorEdit).left(positionFieldLength);
  return true;
}

CDistributeStringDlg::CDistributeStringDlg(actions::APrefix& action, QString caption)
    : CToolTipDlg(dialogIdString, false, std::move(caption),
                  {{0, ControlKind::group, QStringLiteral("Regular expression")}, {textEdit, ControlKind::edit, {}}}),
      action_(action) {}

void CDistributeStringDlg::onInit() { setText(textEdit, action_.distributeText); }

// Cuts the text to 199 characters, so a text of 250 loses its last 51.
void CDistributeStringDlg::onOK() { action_.distributeText = text(textEdit).left(maxTextLength); }

}  // namespace dialogs
