/*
 * Shows the state of the Photoshop page logic and passes the operator's choices back to it. The
 * logic's hooks only park their report under reportedMutex_ and post delivery_; deliver then takes
 * the parked data on the GUI thread and updates the fields. The first report with save formats
 * fills both lists and unlocks the prefix entries. A changed radio goes to the logic at once, the
 * two combo rows only on OK.
 */
#include "dialogs/convert/CPhotoshopPage.h"

#include "actions/AConvert.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/prefixes/CPrefixListDlg.h"
#include "dialogs/presenters/Prompts.h"

namespace dialogs {

CPhotoshopPage::CPhotoshopPage(actions::AConvert& action, std::shared_ptr<CPhotoShop> worker, ConvertEditors editors)
    : CToolTipSheetPage(QStringLiteral("Photoshop"), pageIdPhotoshop,
                        {{0, ControlKind::group, QStringLiteral("Action")},
                         {namedRadio, ControlKind::radio, {}},
                         {actionCombo, ControlKind::combo, {}},
                         {prefixRadio, ControlKind::radio, {}},
                         {prefixesButton, ControlKind::button, QStringLiteral("Prefixes")},
                         {noneRadio, ControlKind::radio, QStringLiteral("None")},
                         {0, ControlKind::group, QStringLiteral("Save Format")},
                         {formatCombo, ControlKind::combo, {}}},
                        false, QStringLiteral("Photoshop")),
      editors_(editors),
      waitingMessage_(editors.host, QStringLiteral("Starting photoshop")),
      delivery_([this] { deliver(); }),
      logic_(action, std::move(worker),
             PhotoshopPage::Hooks{[this](const PhotoshopPage::Controls& controls) {
                                    {
                                      // The lock covers only the hand-over and is released before
                                      // post, so deliver does not have to wait for a hook that is
                                      // still posting. A newer report replaces one not yet
                                      // delivered, while messages are collected so that none is
                                      // lost.
                                      std::lock_guard guard(reportedMutex_);
                                      reported_ = controls;
                                    }
                                    delivery_.post();
                                  },
                                  [this](const QString& text) {
                                    {
                                      std::lock_guard guard(reportedMutex_);
                                      messages_ << text;
                                    }
                                    delivery_.post();
                                  }}) {}

int CPhotoshopPage::editSettings() { return editors_.dialogs.run(*this); }

void CPhotoshopPage::onInit() {
  // The hooks may already report while this runs; their reports wait in reported_ for deliver.
  logic_.OnInitDialog();
  // The message window is shown at once; the rest comes with the delivery.
  show(logic_.controls());
}

void CPhotoshopPage::deliver() {
  std::optional<PhotoshopPage::Controls> controls;
  QStringList messages;
  {
    // Both are taken out in one step and the lock is released before any field or prompt is
    // touched. Otherwise an open message box would block the waiting thread in its next report.
    std::lock_guard guard(reportedMutex_);
    controls = std::exchange(reported_, std::nullopt);
    messages = std::exchange(messages_, {});
  }
  // A second delivery may find nothing left, because the first took two reports together; it then
  // leaves the fields alone.
  if (controls) {
    show(*controls);
    refreshForm();
  }
  for (const QString& message : messages) editors_.dialogs.prompts().message(message);
}

void CPhotoshopPage::show(const PhotoshopPage::Controls& controls) {
  waitingMessage_.show(controls.starting);
  // The lists are filled once; later reports keep the operator's choice.
  if (!listsShown_ && !controls.formatNames.isEmpty()) {
    listsShown_ = true;
    actionNames_ = controls.actionNames;
    control(actionCombo).items = controls.actionNames;
    control(actionCombo).current = controls.selectedAction;
    control(formatCombo).items = controls.formatNames;
    control(formatCombo).current = controls.selectedFormat;
  }
  // Recorded before updateRules runs, so that a mode which came from the logic is not sent back to
  // it as if the operator had clicked.
  shownMode_ = controls.actionMode;
  for (int radio : {namedRadio, prefixRadio, noneRadio}) setChecked(radio, radio == controls.actionMode);
  updateRules();
  requestPush();
}

int CPhotoshopPage::checkedMode() const {
  for (int radio : {namedRadio, prefixRadio, noneRadio}) {
    if (checked(radio)) return radio;
  }
  // No radio is checked; updateRules takes 0 as no choice and does not pass it on.
  return 0;
}

void CPhotoshopPage::updateRules() {
  const int mode = checkedMode();
  if (mode != 0 && mode != shownMode_) {
    shownMode_ = mode;
    logic_.OnActionMode(mode);
  }
  // The prefix list is edited once the waiting thread is done with the copy.
  setEnabled(prefixesButton, mode == prefixRadio && listsShown_);
  setEnabled(actionCombo, mode != prefixRadio);
}

void CPhotoshopPage::onCommand(int id) {
  actions::AConvert& work = logic_.workingCopy();
  // The copy belongs to the waiting thread until the lists are shown, so the command checks
  // listsShown_ itself and does not rely on the disabled button.
  if (id != prefixesButton || !listsShown_ || !work.destinationPrefixes) return;
  CPrefixListDlg list(work, *work.destinationPrefixes, &actionNames_, false, editors_.dialogs);
  editors_.dialogs.run(list);
}

void CPhotoshopPage::onOK() { logic_.OnOK(control(actionCombo).current, control(formatCombo).current); }

}  // namespace dialogs
