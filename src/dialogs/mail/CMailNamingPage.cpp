/*
 * Edits how received mails are named: the filename rule, the timestamp format, the attachment
 * filter and the handling of several attachments. onInit fills both combos and shows the record's
 * values; onKillActive copies the controls back and then checks the timestamp and the rule. The
 * copy comes first, so a failed check leaves the new values in the record.
 */
#include "dialogs/mail/CMailNamingPage.h"

#include "app/CWException.h"
#include "dialogs/mail/MailFieldLabels.h"
#include "dialogs/mail/MailServerFields.h"
#include "model/settings/MailSettings.h"

namespace dialogs {

namespace {
// The rule's expression holds one character less than the other texts.
constexpr int ruleRegexLimit = 48;
}  // namespace

CMailNamingPage::CMailNamingPage(emailReceiveStruct& record)
    : CToolTipPage(pageIdNaming, QStringLiteral("Naming"),
                   {{0, ControlKind::group, QStringLiteral("Name")},
                    {ruleRegexEdit, ControlKind::edit, QStringLiteral("Regular expression")},
                    {ruleFieldCombo, ControlKind::combo, QStringLiteral("Field")},
                    {0, ControlKind::group, QStringLiteral("Timestamp format")},
                    {timestampEdit, ControlKind::edit, {}},
                    {0, ControlKind::group, QStringLiteral("Attachment filenames regular expression")},
                    {attachmentRegexEdit, ControlKind::edit, {}},
                    {0, ControlKind::group, QStringLiteral("Multiple attachments")},
                    {multipleCombo, ControlKind::combo, {}},
                    {separatorEdit, ControlKind::edit, QStringLiteral("Separator")}}),
      record_(record) {}

void CMailNamingPage::onInit() {
  control(ruleFieldCombo).items = mailpages::mailFieldLabels();
  // The stored value serves directly as the index, which works because the labels stand in value
  // order: field 3 selects "Attachment Filename".
  control(ruleFieldCombo).current = record_.filenameRule.field;
  control(multipleCombo).items = mailpages::multipleOptionLabels();
  // The same holds here: option 1 selects "Counter, multiple XML".
  control(multipleCombo).current = record_.multipleOption;
  setText(ruleRegexEdit, record_.filenameRule.regex);
  setText(timestampEdit, record_.timestamp);
  setText(attachmentRegexEdit, record_.attachmentRegexp);
  setText(separatorEdit, record_.separator);
}

bool CMailNamingPage::onKillActive() {
  // Cut to 48 characters, one below the 49 of textLimit used for the next three texts.
  record_.filenameRule.regex = text(ruleRegexEdit).left(ruleRegexLimit);
  record_.timestamp = text(timestampEdit).left(mailpages::textLimit);
  record_.attachmentRegexp = text(attachmentRegexEdit).left(mailpages::textLimit);
  record_.separator = text(separatorEdit).left(mailpages::textLimit);
  // A stored value no entry stands for stays until one is chosen.
  if (control(ruleFieldCombo).current >= 0) record_.filenameRule.field = control(ruleFieldCombo).current;
  if (control(multipleCombo).current >= 0) record_.multipleOption = control(multipleCombo).current;
  // Only an empty text is refused here; the format itself is not examined.
  if (record_.timestamp.isEmpty()) throwW("Please enter a timestamp");
  // Validates the rule as stored, after the cut and with the field chosen above; the metadata page
  // passes false for the second argument.
  record_.validateRule(record_.filenameRule, true);
  return true;
}

}  // namespace dialogs
