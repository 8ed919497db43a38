/*
 * Lets the operator switch the two folders of a mail-receiving record on or off, pick them and set
 * their timestamp texts. onInit copies the record into the controls and into backupId_ and
 * attachmentsId_. From then on these two numbers hold the choice, and the labels just display it.
 * onCommand changes a number through the picker, and onKillActive writes everything back before
 * checking the folders against the model.
 */
#include "dialogs/mail/CMailFoldersPage.h"

#include "app/CWException.h"
#include "dialogs/mail/MailServerFields.h"
#include "model/flow/FolderNode.h"
#include "model/settings/MailSettings.h"

namespace dialogs {

namespace {
const QString noFolderText = QStringLiteral("(Click browse to select a folder)");
}  // namespace

CMailFoldersPage::CMailFoldersPage(emailReceiveStruct& record, FlowModel& model, ChooseMailFolder choose)
    : CToolTipPage(pageIdFolders, QStringLiteral("Folders"),
                   {{0, ControlKind::group, QStringLiteral("Backup folder for eml files")},
                    {backupCheck, ControlKind::check, QStringLiteral("Enable")},
                    {backupLabel, ControlKind::label, noFolderText, Place::row, Width::path},
                    {backupBrowse, ControlKind::button, QStringLiteral("Browse")},
                    {backupTimestampEdit, ControlKind::edit, QStringLiteral("Timestamp format")},
                    {0, ControlKind::group, QStringLiteral("Save attachments in subfolder")},
                    {attachmentsCheck, ControlKind::check, QStringLiteral("Enable")},
                    {attachmentsLabel, ControlKind::label, noFolderText, Place::row, Width::path},
                    {attachmentsBrowse, ControlKind::button, QStringLiteral("Browse")},
                    {folderAppendEdit, ControlKind::edit, QStringLiteral("Append Timestamp format to subfolder name")}}),
      record_(record), model_(model), choose_(std::move(choose)) {}

// Looks the number up in the model at each call; one that resolves to no folder gives an empty
// label.
void CMailFoldersPage::showFolder(int label, int id) {
  const FolderNode* folder = emailReceiveStruct::resolveFolder(model_, id);
  setText(label, folder ? folder->path() : QString());
}

void CMailFoldersPage::onInit() {
  setText(backupTimestampEdit, record_.backupTimestamp);
  setText(folderAppendEdit, record_.folderAppend);
  // A folder that is switched off starts as 0, whatever number is stored. With enableBackup false
  // and backupFolderId 7, backupId_ becomes 0, and leaving the page stores that 0.
  backupId_ = record_.enableBackup ? record_.backupFolderId : 0;
  attachmentsId_ = record_.enableAttachmentsFolder ? record_.attachmentsFolderId : 0;
  setChecked(backupCheck, record_.enableBackup);
  setChecked(attachmentsCheck, record_.enableAttachmentsFolder);
  showFolder(backupLabel, backupId_);
  showFolder(attachmentsLabel, attachmentsId_);
  setEnabled(backupBrowse, bool(choose_));
  setEnabled(attachmentsBrowse, bool(choose_));
}

void CMailFoldersPage::onCommand(int id) {
  // Calling an empty picker would throw std::bad_function_call, so the test is repeated here and
  // does not rely on the greyed buttons.
  if (!choose_ || (id != backupBrowse && id != attachmentsBrowse)) return;
  // A reference, so the assignment below changes the member behind the pressed button.
  int& chosen = id == backupBrowse ? backupId_ : attachmentsId_;
  // The optional is tested, not the number in it: a cancelled picker leaves number and label as
  // they were, while a returned 0 would count as a choice.
  if (const std::optional<int> folder = choose_(chosen)) {
    chosen = *folder;
    showFolder(id == backupBrowse ? backupLabel : attachmentsLabel, chosen);
  }
}

bool CMailFoldersPage::onKillActive() {
  // The record is filled before the checks, so it already holds the new values when one of them
  // throws.
  record_.backupTimestamp = text(backupTimestampEdit).left(mailpages::textLimit);
  record_.folderAppend = text(folderAppendEdit).left(mailpages::textLimit);
  record_.enableBackup = checked(backupCheck);
  record_.enableAttachmentsFolder = checked(attachmentsCheck);
  record_.backupFolderId = backupId_;
  record_.attachmentsFolderId = attachmentsId_;
  const auto missing = [this](int folderId) { return emailReceiveStruct::resolveFolder(model_, folderId) == nullptr; };
  // Only a folder that is switched on has to resolve. The backup folder comes first, so with both
  // missing the operator sees just its message.
  if (record_.enableBackup && missing(backupId_)) throwW("Please select a valid backup folder");
  if (record_.enableAttachmentsFolder && missing(attachmentsId_)) throwW("Please select a valid attachments folder");
  return true;
}

}  // namespace dialogs
