/*
 * Runs one search and replace over the model's folder locations, either as a trial that fills the
 * result list or, on OK, as the real run.
 */
#include "dialogs/folderlist/CMoveFoldersDlg.h"

#include "app/CWException.h"
#include "dialogs/presenters/Prompts.h"
#include "model/flow/MoveFolders.h"

namespace dialogs {

CMoveFoldersDlg::CMoveFoldersDlg(FlowModel& model, Prompts& prompts, std::function<void()> refreshView)
    : CToolTipDlg(dialogIdMoveFolders, true, QStringLiteral("Move folders"),
                  {{0, ControlKind::group, QStringLiteral("Search")},
                   {searchText, ControlKind::edit, {}},
                   {0, ControlKind::group, QStringLiteral("Replace")},
                   {replacementText, ControlKind::edit, {}},
                   {0, ControlKind::group, {}},
                   {resultList, ControlKind::list, {}},
                   {showButton, ControlKind::button, QStringLiteral("Show how folders will be affected")}}),
      model_(model), prompts_(prompts), refreshView_(std::move(refreshView)) {
  setFocusControl(searchText);
}

void CMoveFoldersDlg::run(bool test) {
  try {
    // Both texts are read from the controls at each run, so OK works with what is typed then, even
    // if the last trial used something else.
    const QStringList lines = moveFolders(model_, text(searchText), text(replacementText), test);
    if (test) control(resultList).items = lines;
  } catch (const CWException& error) {
    prompts_.message(error.message());
  }
}

void CMoveFoldersDlg::onCommand(int id) {
  if (id != showButton) return;
  // Cleared first, so a trial that throws leaves an empty list and not the lines of an earlier
  // search.
  control(resultList).items.clear();
  run(true);
}

void CMoveFoldersDlg::onOK() {
  run(false);
  if (refreshView_) refreshView_();
}

}  // namespace dialogs
