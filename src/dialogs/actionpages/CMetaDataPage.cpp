/*
 * Lets the user choose the metadata fields of an action and edit the custom ones. rows_ is the
 * working list: onInit fills it, showRows writes it into the table as tab-separated cells, and
 * takeCells reads the cells back by position. The first MetaFieldList::builtInCount rows are the
 * built-in fields; the index alone tells them from custom ones. onKillActive checks the rows, then
 * stores the chosen ids in the work copy and leaves the custom fields in the sheet's pending
 * changes. The radios' mode goes into the work copy earlier, in updateRules.
 */
#include "actions/ActionNode.h"
#include "actions/MetaIdUsage.h"
#include "actions/quorvane/AXMLQuorvane.h"
#include "app/CWException.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/actionpages/CActionPage.h"
#include "dialogs/actionpages/CommonPages.h"
#include "dialogs/presenters/Prompts.h"
#include "model/flow/FlowModel.h"
#include "model/settings/MetaFields.h"

#include <algorithm>
#include <set>

namespace dialogs {

namespace {

// The XML-to-Quorvane action's choices per field: bit 1 store, bit 2 upload.
const QStringList& xmlChoices() {
  // The position of a text is the value of Row::choice: rowText looks the text up by it and
  // takeCells turns the text back with indexOf. Reordering the list would change what a choice
  // stores.
  static const QStringList choices{QStringLiteral("Disable"), QStringLiteral("Store"), QStringLiteral("Upload"),
                                   QStringLiteral("Store & Upload"), QStringLiteral("Upload from DB")};
  return choices;
}
constexpr int uploadFromDb = 4;

bool contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

bool isXmlKind(const actions::ActionNode& work) { return work.kind() == actionXmlToQuorvane; }

std::vector<ControlSpec> metaDataControls() {
  return {{0, ControlKind::group, QStringLiteral("Synchronize with Quorvane")},
          {CMetaDataPage::disableRadio, ControlKind::radio, QStringLiteral("Disable")},
          {CMetaDataPage::putRadio, ControlKind::radio, QStringLiteral("Put"), Place::beside},
          {CMetaDataPage::getRadio, ControlKind::radio, QStringLiteral("Get"), Place::beside},
          {CMetaDataPage::emptyFieldsCheck, ControlKind::check, QStringLiteral("Upload empty fields to Quorvane")},
          {0, ControlKind::group, QStringLiteral("ID's")},
          {CMetaDataPage::fieldList, ControlKind::cellTable, QStringLiteral("Enable\tID\tMetadata type")},
          {CMetaDataPage::addButton, ControlKind::button, QStringLiteral("Add Custom")},
          {CMetaDataPage::deleteButton, ControlKind::button, QStringLiteral("Delete Custom")}};
}

}  // namespace

CMetaDataPage::CMetaDataPage(CActionPage& sheet)
    : CToolTipPage(pageIdMetaData, QStringLiteral("Meta Data"), metaDataControls()),
      sheet_(sheet) {}

void CMetaDataPage::onInit() {
  actions::ActionNode& work = sheet_.work();
  const auto* xml = dynamic_cast<const actions::AXMLQuorvane*>(&work);
  rows_.clear();
  for (const metaFieldType& field : sheet_.host().metaFields.fields()) {
    Row row{0, QString::number(field.id), field.name};
    if (xml) {
      // A field in both storeIds and uploadIds gets 1 + 2 = 3, "Store & Upload"; one in uploadIds
      // alone gets 2, "Upload". An id in metaIds gets 4 whatever the other two lists hold.
      row.choice = contains(work.metaIds, field.id) ? uploadFromDb
                                                     : int(contains(xml->storeIds, field.id)) + 2 * contains(xml->uploadIds, field.id);
    } else {
      row.choice = contains(work.metaIds, field.id) ? 1 : 0;
    }
    rows_.push_back(row);
  }
  // Enable is a check box, for the XML kind a combo of its five choices;
  // only custom rows change their id and name in place.
  ControlState& list = control(fieldList);
  list.cellKinds = {xml ? ControlState::CellKind::combo : ControlState::CellKind::check, ControlState::CellKind::edit,
                    ControlState::CellKind::edit};
  list.cellChoices = {xml ? xmlChoices() : QStringList(), {}, {}};
  if (xml) {
    // The XML kind has a fixed mode. Its radios are disabled, and updateRules skips disabled
    // radios, so the mode stays 1.
    work.metadataMode = 1;
    for (int radio = disableRadio; radio <= getRadio; ++radio) setEnabled(radio, false);
    setShown(emptyFieldsCheck, false);
  }
  // A stored mode outside 0 to 2 still selects a radio: 5 becomes 2, "Get", and the updateRules
  // below writes that 2 into the work copy.
  const int mode = std::clamp(work.metadataMode, 0, 2);
  for (int radio = disableRadio; radio <= getRadio; ++radio) setChecked(radio, radio == disableRadio + mode);
  setChecked(emptyFieldsCheck, work.uploadEmptyMeta);
  control(fieldList).current = rows_.empty() ? -1 : 0;
  showRows();
  updateRules();
}

QString CMetaDataPage::rowText(const Row& row) const {
  const QString enable = isXmlKind(sheet_.work()) ? xmlChoices().value(row.choice) : QString::number(row.choice ? 1 : 0);
  return QStringList{enable, row.id, row.name}.join(QLatin1Char('\t'));
}

void CMetaDataPage::showRows() {
  ControlState& list = control(fieldList);
  list.items.clear();
  list.itemLocked.clear();
  for (std::size_t index = 0; index < rows_.size(); ++index) {
    list.items << rowText(rows_[index]);
    list.itemLocked.push_back(index < std::size_t(MetaFieldList::builtInCount));
  }
  requestPush();
}

void CMetaDataPage::takeCells() {
  const ControlState& list = control(fieldList);
  const bool xml = isXmlKind(sheet_.work());
  for (qsizetype index = 0; index < list.items.size() && std::size_t(index) < rows_.size(); ++index) {
    const QStringList cells = list.items[index].split(QLatin1Char('\t'));
    Row& row = rows_[std::size_t(index)];
    // A text that is not among the choices gives -1 from indexOf, which is raised to 0, "Disable".
    row.choice = xml ? std::max(0, int(xmlChoices().indexOf(cells.value(0)))) : int(cells.value(0) == QLatin1String("1"));
    // Built-in rows give back only their choice; their id and name stay as onInit read them.
    if (index >= MetaFieldList::builtInCount) {
      row.id = cells.value(1);
      row.name = cells.value(2);
    }
  }
}

void CMetaDataPage::updateRules() {
  for (int radio = disableRadio; radio <= getRadio; ++radio) {
    if (checked(radio) && control(radio).enabled) sheet_.work().metadataMode = radio - disableRadio;
  }
  takeCells();
  const int current = control(fieldList).current;
  setEnabled(deleteButton, current >= MetaFieldList::builtInCount && std::size_t(current) < rows_.size());
}

void CMetaDataPage::onCommand(int id) {
  takeCells();
  if (id == addButton) {
    // Every added row starts with id 100, so two of them left unchanged are refused as duplicates
    // in onKillActive.
    rows_.push_back(Row{0, QStringLiteral("100"), QStringLiteral("Enter name of ID here")});
    control(fieldList).current = int(rows_.size()) - 1;
    showRows();
    updateRules();
  } else if (id == deleteButton) {
    deleteCustom();
  }
}

void CMetaDataPage::deleteCustom() {
  const int current = control(fieldList).current;
  if (current < MetaFieldList::builtInCount || std::size_t(current) >= rows_.size()) return;
  const Row row = rows_[std::size_t(current)];
  const int fieldId = row.id.toInt();
  // Uses elsewhere: this action's own list does not count.
  int uses = actions::metaIdUsage(sheet_.host().model.root(), fieldId, false);
  // The count is taken from the model, where the edited action still has its stored ids. If 3 uses
  // are found and one is its own, the question names 2; if its own is the only one, no question is
  // asked. A new action has no target and nothing to subtract.
  if (const actions::ActionNode* target = sheet_.target(); target && contains(target->metaIds, fieldId)) --uses;
  if (uses > 0 &&
      !sheet_.host().prompts.askYesNo(
          QStringLiteral("ID %1 (%2) is used in %3 other actions - delete ID? All rename rules and prefixes using this id "
                         "will be deleted and the id will removed fromm all actions")
              .arg(fieldId)
              .arg(row.name)
              .arg(uses))) {
    return;
  }
  rows_.erase(rows_.begin() + current);
  // Carried out when the sheet ends with OK.
  sheet_.pending().removedMetaIds.push_back(fieldId);
  // The row after the deleted one moves up and becomes current; after the last row is deleted, the
  // one before it does.
  control(fieldList).current = std::min(current, int(rows_.size()) - 1);
  // Must come before updateRules, whose takeCells would otherwise copy the deleted row's old cells
  // into the row now at its index.
  showRows();
  updateRules();
}

bool CMetaDataPage::onKillActive() {
  takeCells();
  std::set<int> seen;
  for (const Row& row : rows_) {
    // Ids are compared as numbers, so "0100" and "100" count as the same id. This and the later
    // checks come before the id lists are stored, so a refusal leaves those of the work copy
    // unchanged.
    if (!seen.insert(row.id.toInt()).second) throwCode(fieldList, "ID %i is more than once in list", row.id.toInt());
  }
  actions::ActionNode& work = sheet_.work();
  std::vector<int> metaIds, storeIds, uploadIds;
  for (const Row& row : rows_) {
    const int fieldId = row.id.toInt();
    if (isXmlKind(work)) {
      // Choice 3 puts the id into both storeIds and uploadIds, 2 into uploadIds alone, and 4 into
      // metaIds alone.
      if (row.choice == uploadFromDb) metaIds.push_back(fieldId);
      else if (row.choice & 1) storeIds.push_back(fieldId);
      if (row.choice != uploadFromDb && (row.choice & 2)) uploadIds.push_back(fieldId);
    } else if (row.choice) {
      metaIds.push_back(fieldId);
    }
  }
  // Put and Get need at least one id. Mode 0 may leave the list empty, and so may the XML kind.
  if (!isXmlKind(work) && metaIds.empty() && work.metadataMode != 0) {
    throwCode(fieldList, "Please enter a custom id or select at least one entry from listbox");
  }
  for (const auto* list : {&metaIds, &storeIds, &uploadIds}) {
    if (list->size() > actions::maxIdListLength) throwCode(fieldList, "At most %i ids can be chosen", int(actions::maxIdListLength));
  }
  work.metaIds = std::move(metaIds);
  if (auto* xml = dynamic_cast<actions::AXMLQuorvane*>(&work)) {
    xml->storeIds = std::move(storeIds);
    xml->uploadIds = std::move(uploadIds);
  }
  std::vector<metaFieldType> custom;
  for (std::size_t index = MetaFieldList::builtInCount; index < rows_.size(); ++index) {
    custom.emplace_back(rows_[index].id.toInt(), rows_[index].name);
  }
  // Replaces the list of an earlier visit to this page, while removedMetaIds collects the
  // deletions of all visits.
  sheet_.pending().customFields = std::move(custom);
  work.uploadEmptyMeta = checked(emptyFieldsCheck);
  return true;
}

}  // namespace dialogs
