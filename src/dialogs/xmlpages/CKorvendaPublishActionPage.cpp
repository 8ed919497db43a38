/*
 * Edits a publish action that either has its own settings or uses the destination prefix list. The
 * two radios hold that choice: onInit() sets them from the action, and updateRules() writes them
 * back and enables the button that belongs to the choice.
 */
#include "actions/korvenda/AKorvendaPublish.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/xmlpages/KorvendaPages.h"

namespace dialogs {

CKorvendaPublishActionPage::CKorvendaPublishActionPage(FlowNode& context, ActionSheetHost& host)
    : CActionPage(context, std::make_unique<actions::AKorvendaPublish>(), pageIdPublish,
                  {{setRadio, ControlKind::radio, QStringLiteral("Set")},
                   {propertiesButton, ControlKind::button, QStringLiteral("Properties")},
                   {useRadio, ControlKind::radio, QStringLiteral("Use")},
                   {prefixesButton, ControlKind::button, QStringLiteral("Prefixes")}},
                  host) {}

actions::AKorvendaPublish& CKorvendaPublishActionPage::action() {
  return static_cast<actions::AKorvendaPublish&>(work());
}

void CKorvendaPublishActionPage::onInit() {
  CActionPage::onInit();
  const bool listInUse = work().destinationListInUse();
  setChecked(useRadio, listInUse);
  setChecked(setRadio, !listInUse);
  // Comes after both radios are set, since updateRules() copies the Use radio into the action.
  updateRules();
}

void CKorvendaPublishActionPage::updateRules() {
  CActionPage::updateRules();
  // An action may have no prefix list; the choice then only affects the buttons.
  if (work().destinationPrefixes) work().destinationPrefixes->usePrefix = checked(useRadio);
  setEnabled(propertiesButton, checked(setRadio));
  setEnabled(prefixesButton, checked(useRadio));
}

void CKorvendaPublishActionPage::onCommand(int id) {
  // Only Properties is handled here; every other id, Prefixes included, goes to the base page.
  if (id != propertiesButton) {
    CActionPage::onCommand(id);
    return;
  }
  RunnerSubDialogs dialogs(host().runner, host().prompts, host().parent);
  editKorvendaSettings(action().korvenda, dialogs);
}

}  // namespace dialogs
