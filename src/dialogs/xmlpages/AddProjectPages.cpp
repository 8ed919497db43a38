/*
 * Two pages edit one AAddProject action. The main page creates it and holds the project group
 * check; makeKindPage() adds a custom view page that works on the same object by reference. Each
 * page loads its controls in onInit() and writes them back in onKillActive(), except the page
 * range, which updateRules() stores as soon as a radio changes.
 */
#include "actions/ActionXml.h"
#include "actions/quorvane/AAddProject.h"
#include "app/CWException.h"
#include "dialogs/xmlpages/KindPages.h"

namespace dialogs {

CAddProjectActionPage::CAddProjectActionPage(FlowNode& context, ActionSheetHost& host)
    : CActionPage(context, std::make_unique<actions::AAddProject>(), pageIdAddProject,
                  {{checkGroupCheck, ControlKind::check,
                    QStringLiteral("Fail if existing project is in a different project group than action is setting")}},
                  host) {}

// The cast holds because the constructor gives the base page an AAddProject as its work.
actions::AAddProject& CAddProjectActionPage::action() { return static_cast<actions::AAddProject&>(work()); }

std::unique_ptr<CToolTipPage> CAddProjectActionPage::makeKindPage(ActionSheetPage page) {
  // The new page keeps a reference to this page's action, so the action must outlive it.
  if (page == ActionSheetPage::customView) return std::make_unique<CCustomViewPage>(action());
  return nullptr;
}

void CAddProjectActionPage::onInit() {
  CActionPage::onInit();
  setChecked(checkGroupCheck, action().checkProjectGroup);
}

bool CAddProjectActionPage::onKillActive() {
  action().checkProjectGroup = checked(checkGroupCheck);
  return true;
}

CCustomViewPage::CCustomViewPage(actions::AAddProject& action)
    : CToolTipPage(pageIdCustomView, QStringLiteral("Custom View"),
                   {{enableCheck, ControlKind::check, QStringLiteral("Enable")},
                    {0, ControlKind::group, QStringLiteral("IDs")},
                    {customViewEdit, ControlKind::edit, QStringLiteral("Custom View"), Place::row, Width::number},
                    {areaEdit, ControlKind::edit, QStringLiteral("Area"), Place::row, Width::number},
                    {0, ControlKind::group, QStringLiteral("Page range")},
                    {fromPdfRadio, ControlKind::radio, QStringLiteral("Get from PDF")},
                    {dynamicRadio, ControlKind::radio, QStringLiteral("Dynamic")},
                    {waitEdit, ControlKind::edit, QStringLiteral("Wait minutes"), Place::row, Width::number},
                    {staticRadio, ControlKind::radio, QStringLiteral("Static")},
                    {maxPageEdit, ControlKind::edit, QStringLiteral("Page 1 to"), Place::row, Width::number}}),
      action_(action) {}

void CCustomViewPage::onInit() {
  setText(maxPageEdit, QString::number(action_.maxPage));
  setText(waitEdit, QString::number(action_.waitTime));
  setText(customViewEdit, QString::number(action_.customViewId));
  setText(areaEdit, QString::number(action_.areaId));
  // A stored range outside 0 to 2 still selects a radio: 5 becomes 2 and checks Static, -1 becomes
  // 0 and checks Get from PDF.
  const int range = std::clamp(action_.pageRange, 0, 2);
  // The radio ids must be consecutive and in the order of the range values, as the id is the first
  // one plus the range.
  for (int radio = fromPdfRadio; radio <= staticRadio; ++radio) setChecked(radio, radio == fromPdfRadio + range);
  setChecked(enableCheck, action_.useCustomView);
  // Must follow the radio settings, because it reads them back into the action; a clamped range is
  // stored this way.
  updateRules();
}

// Also the only place that stores the page range. If no radio is checked, the previous value
// stays.
void CCustomViewPage::updateRules() {
  for (int radio = fromPdfRadio; radio <= staticRadio; ++radio) {
    if (checked(radio)) action_.pageRange = radio - fromPdfRadio;
  }
  setEnabled(waitEdit, action_.pageRange == actions::AAddProject::pageRangeFromWaitingFiles);
  setEnabled(maxPageEdit, action_.pageRange == actions::AAddProject::pageRangeToMaxPage);
}

bool CCustomViewPage::onKillActive() {
  action_.maxPage = actions::leadingNumber(text(maxPageEdit));
  action_.waitTime = actions::leadingNumber(text(waitEdit));
  action_.customViewId = actions::leadingNumber(text(customViewEdit));
  action_.areaId = actions::leadingNumber(text(areaEdit));
  action_.useCustomView = checked(enableCheck);
  // With the custom view enabled the smallest of the four numbers decides: 10, 0, 3 and 7 give 0
  // and are refused, whichever range is chosen. With it disabled, zeros are accepted.
  if (action_.useCustomView &&
      std::min({action_.maxPage, action_.waitTime, action_.customViewId, action_.areaId}) < 1) {
    throwW("All values must be greater then zero");
  }
  return true;
}

}  // namespace dialogs
