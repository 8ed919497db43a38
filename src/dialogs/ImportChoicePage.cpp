/*
 * Lets the user pair each file in choices_ with one of the existing entries. The list has a line
 * for each choice, and the combo offers the names from existing_. updateRules works in both
 * directions: after a change of row it loads the combo from that row's choice, and after a change
 * in the combo it writes the new id and name into choices_ at once.
 */
#include "dialogs/ImportChoicePage.h"

#include "model/settings/FlowImport.h"

namespace dialogs {

ImportChoicePage::ImportChoicePage(Texts texts, std::vector<FlowImportChoice>& choices,
                                   std::vector<std::pair<int, QString>> existing)
    : CToolTipPage(pageIdChoices, texts.title,
                   {{rowList, ControlKind::list, texts.fileColumn}, {choiceCombo, ControlKind::combo, texts.chosenColumn}}),
      texts_(std::move(texts)), choices_(choices), existing_(std::move(existing)) {}

QStringList ImportChoicePage::rowTexts() const {
  QStringList rows;
  for (const FlowImportChoice& choice : choices_) rows << choice.fileName + QStringLiteral("  ->  ") + choice.chosenName;
  return rows;
}

void ImportChoicePage::onInit() {
  control(rowList).items = rowTexts();
  QStringList names;
  for (const auto& [id, name] : existing_) names << name;
  control(choiceCombo).items = names;
  control(rowList).current = choices_.empty() ? -1 : 0;
  // No row counts as shown yet, so the updateRules below loads the combo from the first choice
  // instead of writing the combo into it.
  row_ = -1;
  updateRules();
  requestPush();
}

void ImportChoicePage::updateRules() {
  ControlState& list = control(rowList);
  ControlState& combo = control(choiceCombo);
  setEnabled(choiceCombo, list.current >= 0);
  if (list.current < 0 || std::size_t(list.current) >= choices_.size()) return;
  FlowImportChoice& choice = choices_[std::size_t(list.current)];
  if (list.current != row_) {
    // Another row: the combo shows its choice.
    row_ = list.current;
    combo.current = -1;
    for (std::size_t i = 0; i < existing_.size(); ++i) {
      // An id that existing_ does not hold leaves the combo at -1, with nothing selected.
      if (existing_[i].first == choice.chosenId) combo.current = int(i);
    }
    requestPush();
    return;
  }
  if (combo.current < 0 || std::size_t(combo.current) >= existing_.size()) return;
  const auto& [id, name] = existing_[std::size_t(combo.current)];
  if (id == choice.chosenId) return;
  choice.chosenId = id;
  choice.chosenName = name;
  list.items = rowTexts();
  requestPush();
}

CToolTipPage::OpeningBalloon ImportChoicePage::openingBalloon() {
  return {rowList, QStringLiteral("Select settings from your Quorvane asp"), texts_.balloonText, 0};
}

}  // namespace dialogs
