/*
 * Implements the first page and the Wait page of the action that uploads to Quorvane. The first
 * page maps two radios and a combo onto one upload type and stores it in onOK. The Wait page edits
 * the same work copy: the enable flag and the folder are stored as soon as they change, the
 * time-out and its outcome only when the page is left and its checks pass.
 */
#include "actions/ActionXml.h"
#include "actions/quorvane/AMoveCopyQuorvane.h"
#include "app/CWException.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/actionsheet/MoveCopyPages.h"
#include "dialogs/folderlist/CSelectFolderDlg.h"
#include "dialogs/presenters/Prompts.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"

namespace dialogs {

namespace {

// The upload type that means a normal page; 0 and 1 are note types and equal the row of noteCombo.
constexpr int normalUpload = 2;
constexpr int maxTimeoutDigits = 9;

}  // namespace

CMoveCopyQuorvaneActionPage::CMoveCopyQuorvaneActionPage(FlowNode& context, bool copyFlag, ActionSheetHost& host)
    : CActionPage(context, std::make_unique<actions::AMoveCopyQuorvane>(copyFlag), pageIdQuorvane,
                  {{0, ControlKind::group, QStringLiteral("Upload as")},
                   {noteRadio, ControlKind::radio, QStringLiteral("Note attachment")},
                   {noteCombo, ControlKind::combo, {}},
                   {normalRadio, ControlKind::radio, QStringLiteral("Normal")}},
                  host) {}

actions::AMoveCopyQuorvane& CMoveCopyQuorvaneActionPage::action() {
  // Valid because the constructor hands the base an AMoveCopyQuorvane as work copy.
  return static_cast<actions::AMoveCopyQuorvane&>(work());
}

void CMoveCopyQuorvaneActionPage::onInit() {
  CActionPage::onInit();
  // The order matters, as the row number is stored as the upload type: 0 is public and 1 is
  // private.
  control(noteCombo).items = {QStringLiteral("Page/Item - Public"), QStringLiteral("Page/Item - Private")};
  const int type = action().uploadType;
  setChecked(normalRadio, type == normalUpload);
  setChecked(noteRadio, type != normalUpload);
  // Type 1 checks the note radio and selects the private row. Type 2 checks Normal and leaves the
  // combo on row 0, ready for a switch to note. A stray 5 is shown as a note and clamped to row 1.
  control(noteCombo).current = type == normalUpload ? 0 : std::clamp(type, 0, 1);
  updateRules();
}

void CMoveCopyQuorvaneActionPage::updateRules() {
  CActionPage::updateRules();
  // The combo has a meaning only for a note attachment.
  setEnabled(noteCombo, checked(noteRadio));
}

void CMoveCopyQuorvaneActionPage::onOK() {
  // A combo without a selection would give a negative row, which max turns into 0, public. With
  // Normal checked the combo is ignored.
  action().uploadType = checked(noteRadio) ? std::max(0, control(noteCombo).current) : normalUpload;
}

QString CMoveCopyQuorvaneActionPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case noteRadio:
      return QStringLiteral("Upload file to Quorvane as note attachment, a page with the same itemcode && projectcode "
                            "must allready exist i Quorvane");
    case normalRadio:
      return QStringLiteral("Upload page to Quorvane");
    case noteCombo:
      return QStringLiteral("Select type of note");
    default:
      return CActionPage::getToolTipText(controlId);
  }
}

std::unique_ptr<CToolTipPage> CMoveCopyQuorvaneActionPage::makeKindPage(ActionSheetPage page) {
  if (page == ActionSheetPage::uploadWait) return std::make_unique<CUploadWaitPage>(*this);
  return nullptr;
}

// The cast needs a sheet whose work copy is an AMoveCopyQuorvane. The parameter type does not
// enforce this; it holds because CMoveCopyQuorvaneActionPage creates the page.
CUploadWaitPage::CUploadWaitPage(CActionPage& sheet)
    : CToolTipPage(pageIdUploadWait, QStringLiteral("Wait"),
                   {{0, ControlKind::label,
                     QStringLiteral("Wait for file with same Projectcode && Itemcode in other folder to finish upload to "
                                    "Quorvane")},
                    {enableCheck, ControlKind::check, QStringLiteral("Enable Wait")},
                    {folderName, ControlKind::label, {}, Place::row, Width::path},
                    {browseButton, ControlKind::button, QStringLiteral("Browse")},
                    {timeoutEdit, ControlKind::edit, QStringLiteral("Wait timeout"), Place::row, Width::number},
                    {0, ControlKind::group, QStringLiteral("Timeout Action")},
                    {failRadio, ControlKind::radio, QStringLiteral("Move file to Fail")},
                    {resumeRadio, ControlKind::radio, QStringLiteral("Resume processing file")}}),
      sheet_(sheet), action_(static_cast<actions::AMoveCopyQuorvane&>(sheet.work())) {}

void CUploadWaitPage::onInit() {
  setChecked(enableCheck, action_.waitFile);
  // For this kind destinationFolder holds the folder that is waited on. Both null and the model's
  // noFolder are shown as an empty name.
  const FolderNode* folder = action_.destinationFolder;
  setText(folderName, folder && folder != &sheet_.host().model.noFolder() ? folder->path() : QString());
  // Stored in milliseconds and shown in whole seconds, so 1500 appears as 1.
  setText(timeoutEdit, QString::number(action_.timeout / 1000));
  setChecked(failRadio, action_.toFail);
  setChecked(resumeRadio, !action_.toFail);
  updateRules();
}

void CUploadWaitPage::updateRules() {
  const bool on = checked(enableCheck);
  // Stored at once, so the work copy follows the box before the page is left.
  action_.waitFile = on;
  for (int id : {timeoutEdit, failRadio, resumeRadio, browseButton, folderName}) setEnabled(id, on);
}

void CUploadWaitPage::onCommand(int id) {
  if (id != browseButton) return;
  // The file waited for arrives in another source folder.
  if (FolderNode* folder = sheet_.chooseFolder(action_.destinationFolder, CSelectFolderDlg::sourceFolders)) {
    action_.destinationFolder = folder;
    setText(folderName, folder->path());
  }
}

bool CUploadWaitPage::onKillActive() {
  action_.waitFile = checked(enableCheck);
  // A disabled wait is not checked, so a bad time-out or missing folder cannot hold the user here;
  // the time-out fields keep their old values.
  if (!action_.waitFile) return true;
  const int seconds = actions::leadingNumber(text(timeoutEdit).left(maxTimeoutDigits).trimmed());
  Prompts& prompts = sheet_.host().prompts;
  if (seconds < 0) {
    prompts.message(QStringLiteral("Wait: Timeout must a number greater than or equal to zero"));
    return false;
  }
  const FolderNode* folder = action_.destinationFolder;
  // Having children is the test for a source folder; a folder never chosen fails as well.
  if (!folder || !folder->hasChildren()) {
    prompts.message(QStringLiteral("Wait: The folder must be a source folder"));
    return false;
  }
  // Reached only when both checks passed, so a refused page leaves these two fields untouched. A
  // text of 30 is stored as 30000.
  action_.toFail = checked(failRadio);
  action_.timeout = seconds * 1000;
  return true;
}

QString CUploadWaitPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case failRadio:
      return QStringLiteral("File is moved to the templates fail folder if timeout occurs");
    case resumeRadio:
      return QStringLiteral("File is uploaded to Quorvane if timeout occurs");
    case enableCheck:
      return QStringLiteral("Enable wait function");
    case timeoutEdit:
      return QStringLiteral("Timeout value in seconds zero means never timeout)");
    default:
      return CToolTipPage::getToolTipText(controlId);
  }
}

}  // namespace dialogs
