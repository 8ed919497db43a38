/*
 * Shows one prefix entry in its fields and turns the fields back into an entry on OK. The
 * constructor makes a working entry from the edited one or from the list's default entry, and
 * onInit copies it into the controls. While the dialog is open, updateRules enables controls to
 * suit the chosen source, and the target button changes the working entry through chooseTarget.
 * onOK reads the controls into a further copy, checks it, and only then writes to the caller's
 * entry or created_, and to the list's default entry when asked.
 */
#include "dialogs/prefixes/CPrefixPropertiesDlg.h"

#include "actions/ActionNode.h"
#include "actions/distribute/PrefixList.h"
#include "app/CWException.h"
#include "dialogs/prefixes/PrefixTargets.h"
#include "dialogs/presenters/TextPositionControls.h"

namespace dialogs {

using actions::prefixStruct;

// Keeps references and pointers to the action, the list, the edited entry and the allowed texts,
// so these must outlive the dialog.
CPrefixPropertiesDlg::CPrefixPropertiesDlg(const actions::ActionNode& action, actions::prefixListType& list,
                                           prefixStruct* edited, const QStringList* allowed, bool onlyList,
                                           SubDialogs& dialogs)
    : CToolTipDlg(dialogIdPrefixProperties, true, QStringLiteral("Prefix Properties"),
                  {{0, ControlKind::group, QStringLiteral("Get Content to search from")},
                   {fromName, ControlKind::radio, QStringLiteral("Filename")},
                   {fromContent, ControlKind::radio, QStringLiteral("Content of file")},
                   {fromLookup, ControlKind::radio, QStringLiteral("Lookup ID in DB")},
                   {lookupIdEdit, ControlKind::edit, QStringLiteral("ID")},
                   {metaFieldCombo, ControlKind::combo, {}},
                   {0, ControlKind::group, QStringLiteral("Position")},
                   {directionCombo, ControlKind::combo, QStringLiteral("Direction")},
                   {fromEdit, ControlKind::edit, QStringLiteral("From"), Place::row, Width::number},
                   {toEdit, ControlKind::edit, QStringLiteral("To"), Place::row, Width::number},
                   {relativeToCheck, ControlKind::check, QStringLiteral("Relative To field")},
                   {removePrefixCheck, ControlKind::check, QStringLiteral("Remove prefix from filename")},
                   {removeFromToCheck, ControlKind::check, QStringLiteral("Delete text in From && To fields?")},
                   {defaultPositionCheck, ControlKind::check, QStringLiteral("Default position settings for new prefixes")},
                   {0, ControlKind::group, QStringLiteral("Count from")},
                   {leftRadio, ControlKind::radio, QStringLiteral("Left")},
                   {rightRadio, ControlKind::radio, QStringLiteral("Right")},
                   {0, ControlKind::group, QStringLiteral("Content Target")},
                   {targetButton, ControlKind::button, prefixKindCaption(list.entryType)},
                   {targetText, ControlKind::edit, {}},
                   {allowedCombo, ControlKind::combo, {}},
                   {0, ControlKind::group, QStringLiteral("Prefix")},
                   {prefixEdit, ControlKind::edit, QStringLiteral("Prefix")},
                   {regexpCheck, ControlKind::check, QStringLiteral("Prefix text is a regular expression")}}),
      action_(action), list_(list), edited_(edited), allowed_(allowed), onlyList_(onlyList), dialogs_(dialogs),
      work_(list.entryType), metaFields_(*this, metaFieldCombo) {
  if (edited_) {
    // A copy, so Cancel leaves the caller's entry as it was.
    work_ = *edited_;
  } else {
    // A new entry starts with the default entry's settings and no prefix.
    work_ = list_.defaultEntry;
    work_.prefix.clear();
  }
  // The list decides the kind, even for an edited entry, so the button caption, the chooser and
  // the target check agree.
  work_.type = list_.entryType;
}

void CPrefixPropertiesDlg::onInit() {
  fillDirection(control(directionCombo), work_.forward);
  setText(fromEdit, work_.fromText.left(positionFieldLength));
  setText(toEdit, work_.toText.left(positionFieldLength));
  // The three ids are consecutive, so the distance from fromName is the stored source: 1373 - 1371
  // gives 2. updateRules and onOK count the same way, so the ids can't be renumbered separately.
  for (const int id : {fromName, fromContent, fromLookup}) setChecked(id, id - fromName == work_.source);
  setChecked(leftRadio, work_.numberForwards);
  setChecked(rightRadio, !work_.numberForwards);
  setChecked(relativeToCheck, work_.relativeTo);
  setChecked(removePrefixCheck, work_.removePrefix);
  setChecked(removeFromToCheck, work_.removeFromTo);
  setChecked(regexpCheck, work_.regexp);
  setText(prefixEdit, work_.prefix);
  // An id of -1 means none and shows as an empty field; onOK turns an empty field back into -1.
  setText(lookupIdEdit, work_.lookupId == -1 ? QString() : QString::number(work_.lookupId));
  const bool textKind = work_.type == actions::prefixEntryText2;
  setEnabled(targetText, textKind);
  if (allowed_) {
    setShown(targetText, false);
    setShown(targetButton, false);
    ControlState& combo = control(allowedCombo);
    combo.items = *allowed_;
    // A text that is not among the allowed ones gives index -1, which becomes 0, so the first
    // allowed text is selected instead.
    combo.current = std::max(0, int(allowed_->indexOf(work_.text)));
  } else {
    setShown(allowedCombo, false);
    setText(targetText, prefixTargetText(action_, work_));
  }
  metaFields_.fill(action_.flowModel(), work_.lookupId);
}

void CPrefixPropertiesDlg::updateRules() {
  // Stays 0, the value of the first radio button, when none is checked.
  int source = 0;
  for (const int id : {fromName, fromContent, fromLookup}) {
    if (checked(id)) source = id - fromName;
  }
  updatePositionFields(*this, PositionFieldIds{.toDependent = relativeToCheck, .condition = removePrefixCheck,
                                               .enableTarget = removeFromToCheck});
  for (const int id : {directionCombo, fromEdit, toEdit, leftRadio, rightRadio, relativeToCheck, removePrefixCheck,
                       removeFromToCheck, defaultPositionCheck}) {
    // The position controls apply only to a prefix taken from the name. removeFromToCheck is not
    // enabled here, since its state depends on other fields and is left as updatePositionFields
    // leaves it.
    if (source != actions::prefixFromName) setEnabled(id, false);
    else if (id != removeFromToCheck) setEnabled(id, true);
  }
  setEnabled(lookupIdEdit, source == actions::prefixFromMetadata);
  setEnabled(metaFieldCombo, source == actions::prefixFromMetadata);
  // A field chosen in the combo writes its id into the ID field.
  if (const int id = metaFields_.takeChosenId(); id != -1) {
    setText(lookupIdEdit, QString::number(id));
    requestPush();
  }
}

void CPrefixPropertiesDlg::onCommand(int id) {
  if (id != targetButton) return;
  // The choice goes into work_ at once but reaches the caller's entry only through onOK. Without a
  // choice the shown text stays.
  if (const std::optional<QString> label = chooseTarget(action_, work_, dialogs_)) setText(targetText, *label);
}

void CPrefixPropertiesDlg::onOK() {
  // Filled apart from work_, so a throw further down leaves the working entry and the caller's
  // data unchanged and the operator can correct the fields.
  prefixStruct entry = work_;
  entry.prefix = text(prefixEdit).left(actions::maxPrefixText);
  if (allowed_) {
    // Text in the combo wins; the selected index is used only when the text is empty. An index
    // past the end gives an empty text.
    entry.text = control(allowedCombo).text.isEmpty() && control(allowedCombo).current >= 0
                     ? allowed_->value(control(allowedCombo).current)
                     : control(allowedCombo).text;
  } else if (entry.type == actions::prefixEntryText2) {
    entry.text = text(targetText).left(99);
  }
  for (const int id : {fromName, fromContent, fromLookup}) {
    if (checked(id)) entry.source = id - fromName;
  }
  if (entry.source == actions::prefixFromName && !onlyList_) {
    int from = -1, to = -1;
    QString fromText, toText;
    for (const auto& [id, name, number, typed] : {std::tuple{fromEdit, QStringLiteral("From field"), &from, &fromText},
                                                  std::tuple{toEdit, QStringLiteral("To field"), &to, &toText}}) {
      // Returns the reason for a refusal, empty when the field is accepted, and fills in the
      // number and the typed text used below.
      const QString refused = validateField(*this, id, name, *number, *typed);
      if (!refused.isEmpty()) throwW("%s", refused);
    }
    entry.setFrom(fromText);
    entry.setTo(toText);
    entry.numberForwards = checked(leftRadio);
    const bool forward = control(directionCombo).current == 1;
    const int length = to - from + 1;
    // Both ends count: From 3 and To 5 make a length of 3, so a prefix of two characters is
    // refused. The check is skipped when either end is -1, or when the direction is not forward
    // and positions count from the left.
    if (from != -1 && to != -1 && length != entry.prefix.size() && (forward || !entry.numberForwards)) {
      throwW("Prefix length must be %i with this choice of from and to fields", length);
    }
  }
  // Runs after the text was taken from the controls, so a text target is judged by what is typed
  // now; a folder, group or status is judged by what chooseTarget put into work_.
  if (!prefixHasTarget(action_.flowModel(), entry)) throwW("Please make a selection");
  entry.forward = control(directionCombo).current == 1;
  if (entry.prefix.isEmpty() && !onlyList_) throwW("Please enter a prefix");
  entry.removePrefix = checked(removePrefixCheck);
  entry.removeFromTo = checked(removeFromToCheck);
  entry.relativeTo = checked(relativeToCheck);
  entry.regexp = checked(regexpCheck);
  // Text that is not a number becomes 0, which the check below refuses when the source is the
  // metadata lookup.
  entry.lookupId = text(lookupIdEdit).isEmpty() ? -1 : text(lookupIdEdit).toInt();
  if (entry.source == actions::prefixFromMetadata && entry.lookupId < 1) {
    throwCode(lookupIdEdit, "ID must be a positive number");
  }
  // Past the last check, so a refused OK never changes the default. New entries start from these
  // settings; the default's own prefix text is kept.
  if (checked(defaultPositionCheck)) {
    const QString keep = list_.defaultEntry.prefix;
    list_.defaultEntry = entry;
    list_.defaultEntry.prefix = keep;
  }
  if (edited_) {
    *edited_ = entry;
  } else {
    // Set only for a new entry, so created() stays empty after an edit.
    created_ = entry;
  }
}

}  // namespace dialogs
