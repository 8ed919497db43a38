/*
 * Chooses and builds the sheet for a new or an existing action, and implements the kind pages for
 * moving or copying to a folder, plain or waiting for a status. Each page loads its controls from
 * the sheet's one work copy in onInit. Changes go back at different moments: status choices and
 * the activation mode at once, the wait and mail settings at the latest when their page is left,
 * and the rest of the waiting form in onOK. The Wait and Email pages refer to the sheet or its
 * work action instead of holding an action of their own, so the sheet has to outlive them.
 */
#include "actions/AMoveCopyFolder.h"
#include "actions/ActionFactory.h"
#include "actions/quorvane/AMoveCopyQuorvane.h"
#include "app/CWException.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/actionpages/CommonPages.h"
#include "dialogs/actionsheet/MoveCopyPages.h"
#include "dialogs/forms/SheetForm.h"
#include "dialogs/mail/CSendEmailPage.h"
#include "dialogs/mail/SendTestMail.h"
#include "dialogs/distribute/DistributePages.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/xmlpages/KindPages.h"
#include "dialogs/xmlpages/KorvendaPages.h"
#include "dialogs/xmlpages/XmlActionPages.h"
#include "dialogs/convert/CConvertActionPage.h"
#include "dialogs/import/CImportActionPage.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "model/settings/MailSendAttributes.h"

namespace dialogs {

namespace {

// The two labels with empty text get the status names in CWaitForStatusPage::onInit. Headings have
// id 0 because no handler here addresses them.
std::vector<ControlSpec> waitForStatusControls() {
  return {{0, ControlKind::group, QStringLiteral("Wait status")},
          {CWaitForStatusPage::waitStatusButton, ControlKind::button, QStringLiteral("Wait status")},
          {CWaitForStatusPage::waitStatusName, ControlKind::label, {}},
          {CWaitForStatusPage::leaveFilesCheck, ControlKind::check, QStringLiteral("Allow flow to leave files in Vandrel")},
          {0, ControlKind::group, QStringLiteral("Choose files with same")},
          {CWaitForStatusPage::itemCodeRadio, ControlKind::radio, QStringLiteral("Item Code")},
          {CWaitForStatusPage::projectCodeRadio, ControlKind::radio, QStringLiteral("Project Code")},
          {0, ControlKind::group, QStringLiteral("Activate files")},
          {CWaitForStatusPage::noneRadio, ControlKind::radio, QStringLiteral("None")},
          {CWaitForStatusPage::sameStatusRadio, ControlKind::radio, QStringLiteral("Set same status")},
          {CWaitForStatusPage::setStatusRadio, ControlKind::radio, QStringLiteral("Set")},
          {CWaitForStatusPage::activateButton, ControlKind::button, QStringLiteral("Status")},
          {CWaitForStatusPage::activateName, ControlKind::label, {}},
          {CWaitForStatusPage::processCheck, ControlKind::check, QStringLiteral("Copy/move activated files")}};
}

// The sheet of a kind whose page has no copy or waiting variant; null for
// the kinds whose page is still to come.
std::unique_ptr<CActionPage> kindSheet(int kind, FlowNode& context, ActionSheetHost& host) {
  switch (kind) {
    case actionPublish: return std::make_unique<CKorvendaPublishActionPage>(context, host);
    case actionXmlToQuorvane: return std::make_unique<CXMLQuorvaneActionPage>(context, host);
    case actionSplitFile: return std::make_unique<CSplitActionPage>(context, host);
    case actionAddProject: return std::make_unique<CAddProjectActionPage>(context, host);
    case actionCreo: return std::make_unique<CCreoActionPage>(context, host);
    case actionPrefix: return std::make_unique<CPrefixActionPage>(context, host);
    // Null is also the answer for kinds the callers handle themselves. newActionSheet tries this
    // function before its convert and import branches and relies on the null to reach them.
    default: return nullptr;
  }
}

}  // namespace

// waitForm decides two things that must agree: the form of the new action and the page id, 303
// when waiting and 148 when plain. The action made here is the work copy, which is what makes the
// cast in action() valid.
CMoveCopyFolderActionPage::CMoveCopyFolderActionPage(FlowNode& context, bool waitForm, bool copyFlag,
                                                     std::vector<ControlSpec> controls, ActionSheetHost& host)
    : CActionPage(context, std::make_unique<actions::AMoveCopyFolder>(copyFlag, waitForm),
                  waitForm ? CWaitForStatusPage::pageIdWaitForStatus : CDestinationFolderPage::pageIdDestination,
                  std::move(controls), host) {}

actions::AMoveCopyFolder& CMoveCopyFolderActionPage::action() { return static_cast<actions::AMoveCopyFolder&>(work()); }

// The Wait page gets the whole sheet because it needs both the work copy and the host; the Email
// page gets just the action and the host. Null tells the base that this kind has no page for the
// entry.
std::unique_ptr<CToolTipPage> CMoveCopyFolderActionPage::makeKindPage(ActionSheetPage page) {
  if (page == ActionSheetPage::folderWait) return std::make_unique<CFolderWaitPage>(*this);
  if (page == ActionSheetPage::email) return std::make_unique<CEmailActionPage>(action(), host());
  return nullptr;
}

// Adds no controls of its own, so the page shows just what the base shares between kinds.
CDestinationFolderPage::CDestinationFolderPage(FlowNode& context, bool copyFlag, ActionSheetHost& host)
    : CMoveCopyFolderActionPage(context, false, copyFlag, {}, host) {}

CWaitForStatusPage::CWaitForStatusPage(FlowNode& context, bool copyFlag, ActionSheetHost& host)
    : CMoveCopyFolderActionPage(context, true, copyFlag, waitForStatusControls(), host) {}

void CWaitForStatusPage::onInit() {
  CActionPage::onInit();
  actions::AMoveCopyFolder& a = action();
  FlowModel& model = host().model;
  // The action stores a status as index and id; the name to show is looked up in the model by the
  // index.
  waited_ = StatusChoice{a.waitStatusIndex, a.waitStatusId, statusNameAt(model, a.waitStatusIndex)};
  activated_ = StatusChoice{a.activateStatusIndex, a.activateStatusId, statusNameAt(model, a.activateStatusIndex)};
  setText(waitStatusName, waited_.name);
  setText(activateName, activated_.name);
  // The clamp makes sure one radio is checked whatever was stored: 1 checks 1372, and a stray 7
  // becomes 2 and checks 1373.
  const int activate = std::clamp(a.waitActivate, 0, 2);
  for (int radio = noneRadio; radio <= setStatusRadio; ++radio) setChecked(radio, radio == noneRadio + activate);
  // Any value other than 0 counts as Project Code, so exactly one of the two radios is checked.
  setChecked(itemCodeRadio, a.waitActivateSelect == 0);
  setChecked(projectCodeRadio, a.waitActivateSelect != 0);
  setChecked(processCheck, a.processActivated);
  // Leaving files in the system is only for a template whose actions all copy.
  bool allCopy = a.isCopy;
  // One moving action in the template is enough to disable the check box. The work copy's own flag
  // is the starting value, so a new action that is not in the template yet counts too.
  for (const ActionNodeBase* other : fileTemplate().actions()) allCopy = allCopy && other->copies();
  setEnabled(leaveFilesCheck, allCopy);
  const auto* source = dynamic_cast<const FolderNode*>(fileTemplate().parent);
  // The setting belongs to the source folder above the template, not to the action. A template
  // whose parent is not a FolderNode shows the box unchecked.
  setChecked(leaveFilesCheck, source && source->settings.nomove);
  // Has to come after the radios are set, because updateRules reads them back into the action.
  updateRules();
}

void CWaitForStatusPage::updateRules() {
  CActionPage::updateRules();
  // Turns the checked radio into 0, 1 or 2 by its distance from noneRadio, so the three ids must
  // stay consecutive: 1373 - 1371 gives 2. With no radio checked the stored value is left alone.
  for (int radio = noneRadio; radio <= setStatusRadio; ++radio) {
    if (checked(radio)) action().waitActivate = radio - noneRadio;
  }
}

void CWaitForStatusPage::onCommand(int id) {
  // The folder and project group buttons belong to the base; swallowing them here would leave them
  // dead.
  if (id != waitStatusButton && id != activateButton) {
    CActionPage::onCommand(id);
    return;
  }
  actions::AMoveCopyFolder& a = action();
  if (id == waitStatusButton) {
    // The call is given the page's choice together with the action's index and id. onOK stores no
    // status, so these fields must be right once the call returns; the label changes only when it
    // reports a choice.
    if (chooseStatusCode(host(), waited_, a.waitStatusIndex, a.waitStatusId)) setText(waitStatusName, waited_.name);
  } else if (chooseStatusCode(host(), activated_, a.activateStatusIndex, a.activateStatusId)) {
    setText(activateName, activated_.name);
  }
}

// The destination is not required here: the configuration check reports a
// waiting action without one.
bool CWaitForStatusPage::onKillActive() {
  // A negative index means that no status has been chosen. The exception carries the button's id,
  // tying the message to the control that mends it.
  if (action().waitStatusIndex < 0) throwCode(waitStatusButton, "Please select a statuscode to wait for");
  return true;
}

void CWaitForStatusPage::onOK() {
  actions::AMoveCopyFolder& a = action();
  a.waitActivateSelect = checked(itemCodeRadio) ? 0 : 1;
  a.processActivated = checked(processCheck);
  // Written to the folder in the model directly, since the work copy has no place for it. That is
  // why it waits for onOK and is not done in updateRules.
  if (auto* source = dynamic_cast<FolderNode*>(fileTemplate().parent)) source->settings.nomove = checked(leaveFilesCheck);
  // The files waiting in the source folder are reported again for the new status.
  const auto* edited = dynamic_cast<const actions::AMoveCopyFolder*>(target());
  // A new action has no target, so its first status counts as a change.
  if (!edited || edited->waitStatusId != a.waitStatusId) pending().releaseWaitingFiles = true;
}

QString CWaitForStatusPage::getToolTipText(int controlId) const {
  if (controlId == waitStatusButton) return QStringLiteral("Set Wait status");
  return CActionPage::getToolTipText(controlId);
}

// Control ids are unique only within a page: 1032 is the status button here and also on
// CWaitForStatusPage, and 1371 is a different radio on each.
CFolderWaitPage::CFolderWaitPage(CActionPage& sheet)
    : CToolTipPage(pageIdFolderWait, QStringLiteral("Wait"),
                   {{enableCheck, ControlKind::check, QStringLiteral("Enable Wait")},
                    {statusButton, ControlKind::button, QStringLiteral("Status")},
                    {statusName, ControlKind::label, {}},
                    {timeoutEdit, ControlKind::edit, QStringLiteral("Wait timeout"), Place::row, Width::number},
                    {0, ControlKind::group, QStringLiteral("Timeout Action")},
                    {resumeRadio, ControlKind::radio, QStringLiteral("Resume processing file")},
                    {failRadio, ControlKind::radio, QStringLiteral("Move file to Fail")},
                    {deleteRadio, ControlKind::radio, QStringLiteral("Delete File")}}),
      sheet_(sheet) {}

void CFolderWaitPage::onInit() {
  actions::ActionNode& work = sheet_.work();
  // These are other fields than the waitStatusIndex and waitStatusId of CWaitForStatusPage, so the
  // two waits do not overwrite each other.
  status_ = StatusChoice{work.statusWaitIndex, work.statusWaitId, statusNameAt(sheet_.host().model, work.statusWaitIndex)};
  setChecked(enableCheck, work.enableStatusWait);
  setText(statusName, status_.name);
  // The time-out is not edited here: its controls stay disabled.
  for (int id : {timeoutEdit, resumeRadio, failRadio, deleteRadio}) setEnabled(id, false);
  updateRules();
}

void CFolderWaitPage::updateRules() {
  // Stored on every update; switching the wait off keeps the chosen status, so switching it on
  // again brings it back.
  sheet_.work().enableStatusWait = checked(enableCheck);
  setEnabled(statusButton, checked(enableCheck));
  setEnabled(statusName, checked(enableCheck));
}

void CFolderWaitPage::onCommand(int id) {
  if (id != statusButton) return;
  actions::ActionNode& work = sheet_.work();
  if (chooseStatusCode(sheet_.host(), status_, work.statusWaitIndex, work.statusWaitId)) setText(statusName, status_.name);
}

bool CFolderWaitPage::onKillActive() {
  actions::ActionNode& work = sheet_.work();
  work.enableStatusWait = checked(enableCheck);
  // A wait needs a status, but a disabled one passes without. Returning false after the message
  // refuses to leave the page.
  if (work.enableStatusWait && work.statusWaitIndex < 0) {
    sheet_.host().prompts.message(QStringLiteral("Please select a Status Code"));
    return false;
  }
  return true;
}

CEmailActionPage::CEmailActionPage(actions::AMoveCopyFolder& action, ActionSheetHost& host)
    : CToolTipPage(pageIdEmail, QStringLiteral("Email"),
                   {{enableCheck, ControlKind::check, QStringLiteral("Enable Send Email")},
                    {testButton, ControlKind::button, QStringLiteral("Test")},
                    {settingsButton, ControlKind::button, QStringLiteral("Settings")}}),
      action_(action), host_(host) {}

// The record is a copy read from the action's mail attributes. Everything on this page works on it
// until onKillActive writes it back.
void CEmailActionPage::onInit() {
  record_ = emailSendStruct::of(action_.email);
  setChecked(enableCheck, record_.enable);
  // Without a mail service in the host there is nothing to send with; onCommand tests the same
  // pointer again before using it.
  setEnabled(testButton, host_.mail != nullptr);
}

void CEmailActionPage::onCommand(int id) {
  if (id == settingsButton) {
    // On the page's copy: a page of the sheet that was left keeps its values
    // even when the sheet is cancelled; the action sheet's Cancel drops them all.
    CSendEmailPage sheet(record_);
    runSheet(sheet, host_.runner, host_.prompts, host_.parent);
  } else if (id == testButton && host_.mail) {
    // Sends with the page's record, so settings just changed can be tried before they are stored
    // in the action.
    runTestMail(record_, *host_.mail, host_.runner, host_.prompts, host_.parent);
  }
}

// Compares the record with one read afresh from the action and writes only on a difference. The
// page never refuses to be left.
bool CEmailActionPage::onKillActive() {
  record_.enable = checked(enableCheck);
  // Unchanged settings keep their attributes as read.
  if (!sameSendSettings(record_, emailSendStruct::of(action_.email))) writeSendAttributes(record_, action_.email);
  return true;
}

// Returns null when no action can be made for the kind, so the caller must test the result. The
// template is passed as context, which is what makes the sheet create an action instead of editing
// one.
std::unique_ptr<CActionPage> newActionSheet(const NewActionKind& kind, templateType& fileTemplate, ActionSheetHost& host) {
  std::unique_ptr<CActionPage> sheet;
  if (kind.kind == actionUploadQuorvane) {
    sheet = std::make_unique<CMoveCopyQuorvaneActionPage>(fileTemplate, kind.copies, host);
  } else if (kind.kind == actionMoveCopyFolder && kind.waits) {
    sheet = std::make_unique<CWaitForStatusPage>(fileTemplate, kind.copies, host);
  } else if (kind.kind == actionMoveCopyFolder) {
    sheet = std::make_unique<CDestinationFolderPage>(fileTemplate, kind.copies, host);
  } else if ((sheet = kindSheet(kind.kind, fileTemplate, host))) {
    // These page constructors take no copy flag, so it is set on the work copy afterwards.
    sheet->work().isCopy = kind.copies;
  } else if (kind.kind == actionConvert) {
    sheet = std::make_unique<CConvertActionPage>(fileTemplate, host);
  } else if (kind.kind == actionImport) {
    sheet = std::make_unique<CImportActionPage>(fileTemplate, host);
  } else {
    // A kind without a page class gets the base page with no controls of its own, around an action
    // from the factory.
    std::unique_ptr<actions::ActionNode> work = actions::createAction(kind.kind);
    if (!work) return nullptr;
    work->isCopy = kind.copies;
    sheet = std::make_unique<CActionPage>(fileTemplate, std::move(work), 0, std::vector<ControlSpec>{}, host);
  }
  sheet->work().label = kind.label;
  return sheet;
}

// The action itself is the context here, so OK changes that action. Copy and waiting variants are
// read from it, and unlike newActionSheet this never returns null.
std::unique_ptr<CActionPage> editActionSheet(actions::ActionNode& action, ActionSheetHost& host) {
  switch (action.kind()) {
    case actionUploadQuorvane:
      return std::make_unique<CMoveCopyQuorvaneActionPage>(action, action.isCopy, host);
    case actionMoveCopyFolder:
      if (action.waitForStatus) return std::make_unique<CWaitForStatusPage>(action, action.isCopy, host);
      return std::make_unique<CDestinationFolderPage>(action, action.isCopy, host);
    case actionConvert:
      return std::make_unique<CConvertActionPage>(action, host);
    case actionImport:
      return std::make_unique<CImportActionPage>(action, host);
    default:
      if (std::unique_ptr<CActionPage> sheet = kindSheet(action.kind(), action, host)) return sheet;
      // create() supplies the fresh action of the same kind that serves as work copy.
      return std::make_unique<CActionPage>(action, action.create(), 0, std::vector<ControlSpec>{}, host);
  }
}

}  // namespace dialogs
