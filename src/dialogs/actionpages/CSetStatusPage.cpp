/*
 * Edits how an action sets the status, by a chosen code, by prefix or not at all, and what it does
 * to the counter. The page works on the sheet's work copy in two ways: the radio mode and the
 * chosen code go into it at once, in updateRules and onCommand, while the check boxes and the
 * prefix switch follow in onKillActive. The two free functions look up and choose status codes for
 * this page and for others.
 */
#include "actions/ActionNode.h"
#include "app/CWException.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/actionpages/CActionPage.h"
#include "dialogs/actionpages/CommonPages.h"
#include "model/flow/FlowModel.h"
#include "model/flow/QuorvaneRecords.h"

namespace dialogs {

namespace {

constexpr const char* oldStatusText = "Old status is not valid, click to select new status";

}  // namespace

// The name a page shows for a status position: the old-status text for a
// stored id that no longer exists, nothing for none.
QString statusNameAt(FlowModel& model, int index) {
  // Tested before the general range check, which would turn -2 into an empty name.
  if (index == -2) return QString::fromLatin1(oldStatusText);
  // Held until the returned name has been built, because the list and its entries are shared.
  std::lock_guard lock(model.quorvaneListsLock);
  return index >= 0 && std::size_t(index) < model.statusCodes.size() ? model.statusCodes[std::size_t(index)]->name
                                                                       : QString();
}

bool chooseStatusCode(const ActionSheetHost& host, StatusChoice& choice, int& index, int& id) {
  // A cancelled selection returns before index and id are touched, so the caller keeps its earlier
  // code.
  if (!selectStatusCode(host.model, choice, host.runner, host.prompts, host.parent)) return false;
  index = choice.index;
  id = choice.id;
  return true;
}

CSetStatusPage::CSetStatusPage(CActionPage& sheet)
    : CToolTipPage(pageIdSetStatus, QStringLiteral("Set Status"),
                   {{0, ControlKind::group, QStringLiteral("Status")},
                    {noStatusRadio, ControlKind::radio, QStringLiteral("Do not set status")},
                    {setStatusRadio, ControlKind::radio, QStringLiteral("Set")},
                    {statusButton, ControlKind::button, QStringLiteral("Status")},
                    {statusName, ControlKind::label, {}},
                    {prefixStatusRadio, ControlKind::radio, QStringLiteral("Use")},
                    {prefixesButton, ControlKind::button, QStringLiteral("Prefixes")},
                    {dbCheck, ControlKind::check, QStringLiteral("Do not set status if itemcode/projectcode is in db")},
                    {0, ControlKind::group, QStringLiteral("Counter")},
                    {increaseCounter, ControlKind::check, QStringLiteral("Increase")},
                    {resetCounter, ControlKind::check, QStringLiteral("Reset")}}),
      sheet_(sheet), work_(sheet.work()) {}

void CSetStatusPage::onInit() {
  FlowModel& model = sheet_.host().model;
  status_ = StatusChoice{work_.statusIndex, work_.statusId, statusNameAt(model, work_.statusIndex)};
  setText(statusName, status_.name);
  // Kind 0 always sets a status.
  setShown(noStatusRadio, work_.kind() != actionUploadQuorvane);
  // A stored mode outside 0 to 2 is pulled to the nearest end, so one radio is checked in any
  // case: mode 2 checks 1154 + 2, the prefix radio.
  const int mode = std::clamp(work_.setStatus, 0, 2);
  for (int radio = noStatusRadio; radio <= prefixStatusRadio; ++radio) setChecked(radio, radio == noStatusRadio + mode);
  // Simple mode hides the prefix option unless the action already uses it, so an existing setting
  // stays visible.
  if (sheet_.host().simpleMode) {
    setShown(prefixStatusRadio, mode == 2);
    setShown(prefixesButton, mode == 2);
  }
  setChecked(dbCheck, work_.statusDbCheck);
  setChecked(increaseCounter, work_.increaseDbCounter);
  setChecked(resetCounter, work_.resetDbCounter);
  updateRules();
}

void CSetStatusPage::updateRules() {
  for (int radio = noStatusRadio; radio <= prefixStatusRadio; ++radio) {
    // The mode is written here and not on leaving the page, and the enabling below and
    // onKillActive both read it from the work copy. The three radio ids must stay consecutive for
    // the subtraction to hold.
    if (checked(radio)) work_.setStatus = radio - noStatusRadio;
  }
  setEnabled(statusButton, work_.setStatus == 1);
  setEnabled(statusName, work_.setStatus == 1);
  setEnabled(prefixesButton, work_.setStatus == 2);
}

void CSetStatusPage::onCommand(int id) {
  if (id == prefixesButton) {
    sheet_.runPrefixList(work_.statusPrefixes);
  } else if (id == statusButton) {
    // The index and id go straight into the work copy; status_ keeps the choice so that the next
    // selection starts from it.
    if (chooseStatusCode(sheet_.host(), status_, work_.statusIndex, work_.statusId)) setText(statusName, status_.name);
  }
}

bool CSetStatusPage::onKillActive() {
  // A negative index covers both no code and the -2 of a code that no longer exists. Modes 0 and 2
  // need no code and pass.
  if (work_.setStatus == 1 && work_.statusIndex < 0) throwCode(statusButton, "Please select a statuscode");
  work_.statusPrefixes.usePrefix = work_.setStatus == 2;
  work_.statusDbCheck = checked(dbCheck);
  work_.increaseDbCounter = checked(increaseCounter);
  work_.resetDbCounter = checked(resetCounter);
  return true;
}

}  // namespace dialogs
