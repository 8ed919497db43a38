/*
 * Edits the metadata rules of a mail-receiving record as rows of a table. The rows live twice: in
 * rows_, and as tab-joined lines in the list control, where the operator types. updateRules
 * carries typed cells into rows_, and showRows rebuilds the lines from rows_, so the first must
 * run before the second or edits are lost. onKillActive turns the rows back into rules and
 * validates them.
 */
#include "dialogs/mail/CMailMetaDataPage.h"

#include "dialogs/mail/MailFieldLabels.h"
#include "dialogs/mail/MailServerFields.h"
#include "model/settings/MailSettings.h"
#include "model/settings/MetaFields.h"

namespace dialogs {

namespace {
// Matches any text, so a new row takes its mail field unfiltered until the operator narrows it.
const QString newRowRegex = QStringLiteral(".*");
constexpr int newRowId = 100;
}  // namespace

CMailMetaDataPage::CMailMetaDataPage(emailReceiveStruct& record)
    : CToolTipPage(pageIdMetaData, QStringLiteral("Meta Data"),
                   {{0, ControlKind::group, QStringLiteral("XML metadata")},
                    {ruleList, ControlKind::cellTable, QStringLiteral("ID\tRegular Expression\tField")},
                    {addButton, ControlKind::button, QStringLiteral("Add")},
                    {deleteButton, ControlKind::button, QStringLiteral("Delete")},
                    {standardFieldsButton, ControlKind::button, QStringLiteral("Insert standard fields")}}),
      record_(record) {}

void CMailMetaDataPage::onInit() {
  rows_.clear();
  for (const mailMetaRule& rule : record_.metaRules) rows_.push_back({QString::number(rule.id), rule.regex, rule.field});
  ControlState& list = control(ruleList);
  // Every cell is changed in place: the field from the nine kinds.
  list.cellKinds = {ControlState::CellKind::edit, ControlState::CellKind::edit, ControlState::CellKind::combo};
  // One entry per column; only the third, the combo, has choices.
  list.cellChoices = {{}, {}, mailpages::mailFieldLabels()};
  list.current = rows_.empty() ? -1 : 0;
  showRows();
}

void CMailMetaDataPage::showRows() {
  const QStringList labels = mailpages::mailFieldLabels();
  QStringList items;
  // The field number is shown as its label; value() gives an empty cell for a number outside the
  // list.
  for (const Row& row : rows_) items << QStringList{row.id, row.regex, labels.value(row.field)}.join(u'\t');
  control(ruleList).items = items;
  setEnabled(deleteButton, control(ruleList).current >= 0);
  requestPush();
}

void CMailMetaDataPage::updateRules() {
  // The cells as the operator left them.
  const QStringList labels = mailpages::mailFieldLabels();
  const ControlState& list = control(ruleList);
  // Bounded by both sizes, since the lines and rows_ are separate lists that need not be equally
  // long.
  for (qsizetype index = 0; index < list.items.size() && std::size_t(index) < rows_.size(); ++index) {
    const QStringList cells = list.items[index].split(u'\t');
    // The label is turned back into its position: "Body" gives 4. An unknown label gives -1, which
    // is raised to 0, "Subject".
    rows_[std::size_t(index)] = {cells.value(0), cells.value(1), std::max(int(labels.indexOf(cells.value(2))), 0)};
  }
  setEnabled(deleteButton, list.current >= 0 && std::size_t(list.current) < rows_.size());
}

// The new row becomes the current one, so Delete pressed next removes it.
void CMailMetaDataPage::appendRow(Row row) {
  rows_.push_back(std::move(row));
  control(ruleList).current = int(rows_.size()) - 1;
}

void CMailMetaDataPage::onCommand(int id) {
  // Takes over typed cells first, because showRows below overwrites the lines from rows_.
  updateRules();
  const int current = control(ruleList).current;
  if (id == addButton) {
    appendRow({QString::number(newRowId), newRowRegex, mailSubject});
  } else if (id == deleteButton) {
    if (current < 0 || std::size_t(current) >= rows_.size()) return;
    rows_.erase(rows_.begin() + current);
    // Keeps the same position, or the new last row if the end was removed: with three rows and
    // current 2, two remain and current becomes 1.
    control(ruleList).current = rows_.empty() ? -1 : std::min(current, int(rows_.size()) - 1);
  } else if (id == standardFieldsButton) {
    MetaFieldList standard;
    standard.makeBuiltIns();
    for (const metaFieldType& field : standard.fields()) {
      const QString fieldId = QString::number(field.id);
      // Ids are compared as text, and rows added earlier in this loop count too, so a field
      // already listed is not added again.
      const bool held = std::any_of(rows_.begin(), rows_.end(), [&](const Row& row) { return row.id == fieldId; });
      if (field.kind != metaFieldType::otherKind && !held) appendRow({fieldId, newRowRegex, field.kind});
    }
  } else {
    return;
  }
  showRows();
}

bool CMailMetaDataPage::onKillActive() {
  updateRules();
  record_.metaRules.clear();
  // The id cell is free text until here, where leadingDecimal makes a number of it.
  for (const Row& row : rows_) {
    record_.metaRules.push_back({int(leadingDecimal(row.id)), row.regex.left(mailpages::textLimit), row.field});
  }
  // Runs once the whole list is stored, so the record already has the new rules if a check throws.
  for (const mailMetaRule& rule : record_.metaRules) record_.validateRule(rule, false);
  return true;
}

}  // namespace dialogs
