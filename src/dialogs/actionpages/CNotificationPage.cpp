/*
 * Edits the notification settings of an action: the folder, the file name and, through a dialog of
 * its own, the SMS part. The page works on record_, taken from the work copy at construction. A
 * chosen folder goes into the record at once, the file name and the check box only in
 * onKillActive, which then stores the whole record back.
 */
#include "actions/ActionNode.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/actionpages/CActionPage.h"
#include "dialogs/actionpages/CSmsNotificationDlg.h"
#include "dialogs/actionpages/CommonPages.h"
#include "dialogs/forms/DialogForm.h"
#include "model/flow/FolderNode.h"

namespace dialogs {

CNotificationPage::CNotificationPage(CActionPage& sheet)
    : CToolTipPage(pageIdNotification, QStringLiteral("Notification"),
                   {{createCheck, ControlKind::check, QStringLiteral("Create notification file in folder")},
                    {folderName, ControlKind::label, {}, Place::row, Width::path},
                    {browseButton, ControlKind::button, QStringLiteral("Browse")},
                    {0, ControlKind::group, QStringLiteral("Filename")},
                    {fileNameEdit, ControlKind::edit, {}},
                    {smsButton, ControlKind::button, QStringLiteral("SMS")}}),
      sheet_(sheet), record_(sheet.work().notificationSettings()) {}

void CNotificationPage::onInit() {
  setText(fileNameEdit, record_.fileName);
  setText(folderName, record_.folder ? record_.folder->path() : QString());
  setChecked(createCheck, record_.folder != nullptr);
}

void CNotificationPage::onCommand(int id) {
  ActionSheetHost& host = sheet_.host();
  if (id == browseButton) {
    // A cancelled choice returns null and keeps the folder chosen before.
    if (FolderNode* folder = sheet_.chooseFolder(record_.folder)) {
      record_.folder = folder;
      setText(folderName, folder->path());
    }
  } else if (id == smsButton) {
    CSmsNotificationDlg dialog(record_, host);
    runDialog(dialog, host.runner, host.prompts, host.parent);
  }
}

bool CNotificationPage::onKillActive() {
  // A longer name is cut to maxFileNameLength without a message.
  record_.fileName = text(fileNameEdit).left(maxFileNameLength);
  // No folder means no notification file, which is also how onInit sets the check box.
  if (!checked(createCheck)) record_.folder = nullptr;
  actions::ActionNode& work = sheet_.work();
  record_.storeInto(work.notification, work.notificationFolder);
  return true;
}

}  // namespace dialogs
