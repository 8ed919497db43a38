#include "dialogs/mail/CMailMetaDataPage.h"

#include "dialogs/mail/MailFieldLabels.h"
#include "dialogs/mail/MailServerFields.h"
#include "model/settings/MailSettings.h"
#include "model/settings/MetaFields.h"

namespace dialogs {

namespace {
const QString newRowRegex = QStringLiteral(".*");
constexpr int newRowId = 100;
}  // namespace

CMailMetaDataPage::CMailMetaDataPage(emailReceiveStruct& record)
    : CToolTipPage(pageIdMetaData, QStringLiteral("Meta Data"),
                   {{0, ControlKind::group, QStringLiteral("XML metadata")},
                    {ruleList, ControlKind::list, QStringLiteral("ID | Regular Expression | Field")},
                    {idEdit, ControlKind::edit, QStringLiteral("ID")},
                    {regexEdit, ControlKind::edit, QStringLiteral("Regular Expression")},
                    {fieldCombo, ControlKind::combo, QStringLiteral("Field")},
                    {addButton, ControlKind::button, QStringLiteral("Add")},
                    {deleteButton, ControlKind::button, QStringLiteral("Delete")},
                    {standardFieldsButton, ControlKind::button, QStringLiteral("Insert standard fields")}}),
      record_(record) {}

void CMailMetaDataPage::onInit() {
  rows_.clear();
  for (const mailMetaRule& rule : record_.metaRules) rows_.push_back({QString::number(rule.id), rule.regex, rule.field});
  control(fieldCombo).items = mailpages::mailFieldLabels();
  control(ruleList).current = rows_.empty() ? -1 : 0;
  row_ = -1;
  showRows();
}

void CMailMetaDataPage::showRows() {
  const QStringList labels = mailpages::mailFieldLabels();
  QStringList items;
  for (const Row& row : rows_) {
    items << row.id + QStringLiteral(" | ") + row.regex + QStringLiteral(" | ") + labels.value(row.field);
  }
  control(ruleList).items = items;
  updateRules();
  requestPush();
}

void CMailMetaDataPage::updateRules() {
  const int current = control(ruleList).current;
  const bool selected = current >= 0 && std::size_t(current) < rows_.size();
  for (const int cell : {idEdit, regexEdit, fieldCombo, deleteButton}) setEnabled(cell, selected);
  if (!selected) {
    row_ = -1;
    return;
  }
  Row& row = rows_[std::size_t(current)];
  if (current != row_) {
    // Another row: the cells show it.
    row_ = current;
    setText(idEdit, row.id);
    setText(regexEdit, row.regex);
    control(fieldCombo).current = row.field;
    requestPush();
    return;
  }
  const Row typed{text(idEdit), text(regexEdit), std::max(control(fieldCombo).current, 0)};
  if (typed.id == row.id && typed.regex == row.regex && typed.field == row.field) return;
  row = typed;
  showRows();
}

void CMailMetaDataPage::appendRow(Row row) {
  rows_.push_back(std::move(row));
  control(ruleList).current = int(rows_.size()) - 1;
}

void CMailMetaDataPage::onCommand(int id) {
  const int current = control(ruleList).current;
  if (id == addButton) {
    appendRow({QString::number(newRowId), newRowRegex, mailSubject});
  } else if (id == deleteButton) {
    if (current < 0 || std::size_t(current) >= rows_.size()) return;
    rows_.erase(rows_.begin() + current);
    control(ruleList).current = rows_.empty() ? -1 : std::min(current, int(rows_.size()) - 1);
    row_ = -1;
  } else if (id == standardFieldsButton) {
    MetaFieldList standard;
    standard.makeBuiltIns();
    for (const metaFieldType& field : standard.fields()) {
      const QString fieldId = QString::number(field.id);
      const bool held = std::any_of(rows_.begin(), rows_.end(), [&](const Row& row) { return row.id == fieldId; });
      if (field.kind != metaFieldType::otherKind && !held) appendRow({fieldId, newRowRegex, field.kind});
    }
  } else {
    return;
  }
  showRows();
}

bool CMailMetaDataPage::onKillActive() {
  record_.metaRules.clear();
  for (const Row& row : rows_) {
    record_.metaRules.push_back({int(leadingDecimal(row.id)), row.regex.left(mailpages::textLimit), row.field});
  }
  for (const mailMetaRule& rule : record_.metaRules) record_.validateRule(rule, false);
  return true;
}

}  // namespace dialogs
