/*
 * Shows one row per record of the flow file and writes the partner chosen in its second cell
 * straight into the import's list. choices_ is a reference, so that list must outlive the page.
 * Rows and choices_ match by position; updateRules compares cell text with the stored name to find
 * what changed.
 */
#include "dialogs/flows/ImportChoicePage.h"

#include "model/settings/FlowImport.h"

namespace dialogs {

// The base is initialised before the members, so the title and column texts are read before texts
// is moved into texts_.
ImportChoicePage::ImportChoicePage(Texts texts, std::vector<FlowImportChoice>& choices,
                                   std::vector<std::pair<int, QString>> existing)
    : CToolTipPage(pageIdChoices, texts.title,
                   {{rowList, ControlKind::cellTable, texts.fileColumn + QLatin1Char('\t') + texts.chosenColumn}}),
      texts_(std::move(texts)), choices_(choices), existing_(std::move(existing)) {}

QStringList ImportChoicePage::rowTexts() const {
  QStringList rows;
  for (const FlowImportChoice& choice : choices_) rows << choice.fileName + QLatin1Char('\t') + choice.chosenName;
  return rows;
}

void ImportChoicePage::onInit() {
  ControlState& list = control(rowList);
  QStringList names;
  for (const auto& [id, name] : existing_) names << name;
  // The existing record of each row is chosen in its cell.
  list.cellKinds = {ControlState::CellKind::text, ControlState::CellKind::combo};
  // The first column is plain text and has no choices; the names belong to the second.
  list.cellChoices = {{}, names};
  list.items = rowTexts();
  // A status-code row shows the file's colours.
  list.itemColors.clear();
  // A record without colours of its own gets black text on white.
  for (const FlowImportChoice& choice : choices_) list.itemColors.push_back(choice.fileColors.value_or(std::pair{0xFFFFFF, 0}));
  list.current = choices_.empty() ? -1 : 0;
  requestPush();
}

void ImportChoicePage::updateRules() {
  const ControlState& list = control(rowList);
  for (qsizetype index = 0; index < list.items.size() && std::size_t(index) < choices_.size(); ++index) {
    FlowImportChoice& choice = choices_[std::size_t(index)];
    const QString name = list.items[index].section(QLatin1Char('\t'), 1, 1);
    if (name == choice.chosenName) continue;
    // The cell gives only a name, so the id is looked up by it; of several records with one name
    // the first wins. An unknown name leaves the choice unchanged.
    for (const auto& [id, existingName] : existing_) {
      if (existingName != name) continue;
      choice.chosenId = id;
      choice.chosenName = name;
      break;
    }
  }
}

CToolTipPage::OpeningBalloon ImportChoicePage::openingBalloon() {
  return {rowList, QStringLiteral("Select settings from your Quorvane asp"), texts_.balloonText, 0};
}

}  // namespace dialogs
