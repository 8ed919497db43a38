/*
 * Puts the attachment options of a mail-sending record on a page and takes them back when the page
 * is left, refusing a collecting wait that is too short.
 */
#include "dialogs/mail/CMailAttachPage.h"

#include "app/CWException.h"
#include "model/settings/MailSettings.h"
#include "model/xml/XmlAttributes.h"

namespace dialogs {

CMailAttachPage::CMailAttachPage(emailSendStruct& record)
    : CToolTipPage(pageIdAttach, QStringLiteral("Attach file"),
                   {{attachCheck, ControlKind::check, QStringLiteral("Attach File")},
                    {0, ControlKind::group, QStringLiteral("Collect multiple files")},
                    {collectCheck, ControlKind::check, QStringLiteral("Enable")},
                    {0, ControlKind::group, QStringLiteral("Choose files with same")},
                    {firstModeRadio, ControlKind::radio, QStringLiteral("Item Code")},
                    {firstModeRadio + 1, ControlKind::radio, QStringLiteral("Project Code")},
                    {firstModeRadio + 2, ControlKind::radio, QStringLiteral("Item Code and Project Code")},
                    {firstModeRadio + 3, ControlKind::radio, QStringLiteral("File title")},
                    {waitEdit, ControlKind::edit, QStringLiteral("Wait time (seconds)"), Place::row, Width::number}}),
      record_(record) {}

void CMailAttachPage::onInit() {
  setChecked(attachCheck, record_.attach);
  setChecked(collectCheck, record_.collect);
  // The radio ids run on from firstModeRadio in mode order, so collectMode 2 checks firstModeRadio
  // + 2, Item Code and Project Code. A mode outside the range checks none.
  for (int mode = 0; mode < modeCount; ++mode) setChecked(firstModeRadio + mode, mode == record_.collectMode);
  setText(waitEdit, QString::number(record_.collectWait));
}

bool CMailAttachPage::onKillActive() {
  // With no radio checked, collectMode keeps its old value.
  for (int mode = 0; mode < modeCount; ++mode) {
    if (checked(firstModeRadio + mode)) record_.collectMode = mode;
  }
  record_.collectWait = int(leadingDecimal(text(waitEdit)));
  record_.collect = checked(collectCheck);
  record_.attach = checked(attachCheck);
  // The minimum counts only while collecting is on: a wait of 5 is accepted with the box clear and
  // raises the message with it checked.
  if (record_.collect && record_.collectWait < minimumWait) throwCode(waitEdit, "Wait must be at least 10 seconds");
  return true;
}

}  // namespace dialogs
