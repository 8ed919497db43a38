/*
 * Lists the folders whose path contains a text and shows the one picked. search fills the visible
 * rows and results_ in step, so a row number finds its folder in showResult, which calls show_
 * with it.
 */
#include "dialogs/flows/CFindFolderDlg.h"

#include "dialogs/presenters/Prompts.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"

namespace dialogs {

CFindFolderDlg::CFindFolderDlg(FlowModel& model, Prompts& prompts, std::function<void(FolderNode&)> show)
    : CToolTipDlg(dialogIdFindFolder, false, QStringLiteral("Search flows to find specified folder"),
                  {{0, ControlKind::group, QStringLiteral("Find Folder")},
                   {searchText, ControlKind::edit, {}},
                   {searchButton, ControlKind::button, QStringLiteral("Search")},
                   {resultList, ControlKind::list, {}}}),
      model_(model), prompts_(prompts), show_(std::move(show)) {
  setFocusControl(searchText);
}

void CFindFolderDlg::onCommand(int id) {
  if (id == searchButton) search();
  if (id == resultList) showResult(control(resultList).current);
}

void CFindFolderDlg::search() {
  // Both sides are lowered, so "INB" finds "Inbox". An empty text is contained in every path and
  // lists all folders.
  const QString wanted = text(searchText).toLower();
  ControlState& list = control(resultList);
  for (const auto& folder : model_.folders()) {
    if (folder->path().toLower().contains(wanted)) {
      list.items << folder->path();
      results_.push_back(folder.get());
    }
  }
}

void CFindFolderDlg::showResult(int row) {
  if (row < 0 || std::size_t(row) >= results_.size()) return;
  // The window stays open while folders are deleted: only a folder still in the list is shown.
  FolderNode* folder = nullptr;
  // The remembered pointer may belong to a folder deleted since, so it is just compared by
  // address; what gets dereferenced is the model's own pointer.
  for (const auto& listed : model_.folders()) {
    if (listed.get() == results_[std::size_t(row)]) folder = listed.get();
  }
  if (!folder) return;
  // A folder that belongs to no flow has nothing to be shown in, so a message replaces the
  // callback.
  if (!folder->getFlow()) {
    prompts_.message(QStringLiteral("Folder is Vandrels folder list but has not been added to any flows"));
    return;
  }
  show_(*folder);
}

}  // namespace dialogs
