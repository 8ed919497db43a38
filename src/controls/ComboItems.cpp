/*
 * Disables items through the flags of the combo's model and completes typed text with a QCompleter
 * that reads the same model, so items added to it later are completed too.
 */
#include "controls/ComboItems.h"

#include <QComboBox>
#include <QCompleter>
#include <QStandardItemModel>

namespace controls {

void setComboItemEnabled(QComboBox& combo, int index, bool enabled) {
  // A combo's own model is a QStandardItemModel unless one was set.
  if (auto* model = qobject_cast<QStandardItemModel*>(combo.model())) {
    // item() answers null for an index out of range, which is ignored.
    if (QStandardItem* item = model->item(index)) item->setEnabled(enabled);
  }
}

bool comboItemEnabled(const QComboBox& combo, int index) {
  const QModelIndex item = combo.model()->index(index, combo.modelColumn(), combo.rootModelIndex());
  return item.isValid() && (combo.model()->flags(item) & Qt::ItemIsEnabled);
}

namespace {
void typeWithCompleter(QComboBox& combo, QCompleter::CompletionMode mode) {
  combo.setEditable(true);
  combo.setInsertPolicy(QComboBox::NoInsert);
  auto* completer = new QCompleter(combo.model(), &combo);
  completer->setCaseSensitivity(Qt::CaseSensitive);
  completer->setCompletionMode(mode);
  // Must follow setEditable(true): a combo without a line edit takes no completer, and this one
  // replaces the default that setEditable installs.
  combo.setCompleter(completer);
}
}  // namespace

void completeFromItems(QComboBox& combo) { typeWithCompleter(combo, QCompleter::InlineCompletion); }

void suggestFromItems(QComboBox& combo) { typeWithCompleter(combo, QCompleter::PopupCompletion); }

}  // namespace controls
