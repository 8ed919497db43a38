/*
 * Shows the lines of a configuration check and passes what the user does with them to callbacks.
 * lines_ and the list control's items run in parallel, one row for each line, so a row number
 * indexes both. shownLine_ remembers the last selection handled, which is how updateRules tells a
 * new selection from a mere refresh.
 */
#include "dialogs/flows/CErrorListDlg.h"

#include "dialogs/flows/MissingFolders.h"
#include "dialogs/presenters/Prompts.h"
#include "platform/Format.h"

namespace dialogs {

CErrorListDlg::CErrorListDlg(std::vector<ErrorLine> lines, QStringList missingFolders, Prompts& prompts,
                             Requests requests)
    : CToolTipDlg(dialogIdErrors, true, QStringLiteral("Errors, click to highlight error"),
                  {{errorList, ControlKind::list, {}},
                   {createFoldersButton, ControlKind::button, QStringLiteral("Create Folders")},
                   {checkAgainButton, ControlKind::button, QStringLiteral("Check Again")},
                   {exitWithoutSavingButton, ControlKind::button, QStringLiteral("Exit without saving")}}),
      lines_(std::move(lines)), missingFolders_(std::move(missingFolders)), prompts_(prompts),
      requests_(std::move(requests)) {
  setFocusControl(errorList);
}

void CErrorListDlg::onInit() {
  QStringList texts;
  for (const ErrorLine& line : lines_) texts << line.text;
  control(errorList).items = texts;
  setShown(createFoldersButton, !missingFolders_.isEmpty());
}

void CErrorListDlg::dropLinesOf(const FlowNode* node) {
  pullForm();
  ControlState& list = control(errorList);
  // Goes backwards so that an erase does not shift rows still to be visited. The selection moves
  // with its line: with row 4 selected, dropping rows 3 and 1 takes it to 3 and then 2. If the
  // selected row itself goes, nothing stays selected.
  for (std::size_t line = lines_.size(); line-- > 0;) {
    if (lines_[line].node != node) continue;
    lines_.erase(lines_.begin() + std::ptrdiff_t(line));
    if (line < std::size_t(list.items.size())) list.items.removeAt(qsizetype(line));
    if (list.current == int(line)) list.current = -1;
    else if (list.current > int(line)) --list.current;
  }
  // Records the shifted row as already handled, so the next updateRules does not take it for a new
  // selection and show its element again.
  shownLine_ = list.current;
  requestPush();
  refreshForm();
}

void CErrorListDlg::updateRules() {
  const int line = control(errorList).current;
  if (line == shownLine_) return;
  // Remembered before the range test, so clearing the selection (-1) lets the same row count as
  // new afterwards.
  shownLine_ = line;
  if (line < 0 || std::size_t(line) >= lines_.size()) return;
  if (FlowNode* node = lines_[std::size_t(line)].node; node && requests_.showNode) requests_.showNode(node);
}

void CErrorListDlg::onCommand(int id) {
  switch (id) {
    case createFoldersButton:
      createFolders();
      break;
    case checkAgainButton:
      if (requests_.checkAgain) requests_.checkAgain();
      break;
    case exitWithoutSavingButton:
      if (prompts_.askYesNo(QStringLiteral("Really exit without saving")) && requests_.exitWithoutSaving) {
        requests_.exitWithoutSaving();
      }
      break;
    default:
      break;
  }
}

// A failure is reported and the loop goes on with the next path. The button goes away after one
// attempt, even if some folders failed.
void CErrorListDlg::createFolders() {
  for (const QString& path : missingFolders_) {
    if (const int error = makeFolders(path); error != 0) {
      prompts_.message(platform::formatText("Could not create %s (error %lu)", path, static_cast<unsigned long>(error)));
    }
  }
  missingFolders_.clear();
  setShown(createFoldersButton, false);
}

}  // namespace dialogs
