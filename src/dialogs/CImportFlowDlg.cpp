/*
 * Lets the user map the folders of a flow file to new or existing folders and then imports the
 * flow. The selected row of folderList and the choice in folderCombo meet in updateRules(), which
 * either loads the combo for a newly selected row or passes the choice to chooseFolder(). Each
 * change to a folder is followed by import_->validate(), fresh row texts and showReach(), so the
 * page shows the state of import_. Two further pages handle status codes and project groups.
 * onOK() finishes the import only when validation passes.
 */
#include "dialogs/CImportFlowDlg.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "dialogs/Prompts.h"
#include "dialogs/WebLink.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/settings/FlowImport.h"
#include "model/settings/SettingsFile.h"

#include <algorithm>

namespace dialogs {

namespace {

// Combo index 0 means a new folder, so existing_[i] sits at combo index i + 1.
constexpr int createChoice = 0;

// Copies id and name while the caller holds the list's lock, so that the choice pages can be built
// after it is released.
template <class List>
std::vector<std::pair<int, QString>> records(const List& list) {
  std::vector<std::pair<int, QString>> found;
  for (const auto& record : list) found.emplace_back(record->id, record->name);
  return found;
}

}  // namespace

CImportFlowDlg::CImportFlowDlg(SettingsFile& target, const QString& path, const FlowImportOptions& options,
                               Prompts& prompts, AskSearchReplace askSearchReplace)
    : CToolTipSheetPage(QStringLiteral("Import Flow"), pageIdImport,
                        {{nameText, ControlKind::label, {}},
                         {descriptionText, ControlKind::multiLine, QStringLiteral("Description")},
                         {linkText, ControlKind::link, QStringLiteral("More information on website")},
                         {folderList, ControlKind::list, QStringLiteral("Flow Folder")},
                         {folderCombo, ControlKind::combo, QStringLiteral("Existing Folder")},
                         {editButton, ControlKind::button, QStringLiteral("Edit")},
                         {searchReplaceButton, ControlKind::button, QStringLiteral("Search && Replace")},
                         {reachText, ControlKind::multiLine,
                          QStringLiteral("Imported stopped: it runs or names outside Vandrel's folders")}}),
      import_(std::make_unique<FlowImport>(target, readFlowFile(path), options)), prompts_(prompts),
      askSearchReplace_(std::move(askSearchReplace)) {
  setWizard(true);
  FlowModel& model = target.model();
  {
    std::lock_guard lock(model.foldersLock);
    // Plain pointers are kept beyond the lock and own nothing: the folders must stay in the model
    // while this page uses them.
    for (const auto& folder : model.folders()) existing_.push_back(folder.get());
  }
  std::vector<std::pair<int, QString>> statusCodes, projectGroups;
  {
    std::lock_guard lock(model.quorvaneListsLock);
    statusCodes = records(model.statusCodes);
    projectGroups = records(model.projectGroups);
  }
  statusPage_ = std::make_unique<ImportChoicePage>(
      ImportChoicePage::Texts{QStringLiteral("Select Status Codes"), QStringLiteral("Flow StatusCode"),
                              QStringLiteral("Existing StatusCode"), QStringLiteral("Choose statuscodes")},
      import_->statusCodes(), std::move(statusCodes));
  groupPage_ = std::make_unique<ImportChoicePage>(
      ImportChoicePage::Texts{QStringLiteral("Select Project Groups"), QStringLiteral("Flow Project Group"),
                              QStringLiteral("Existing Project Group"), QStringLiteral("Choose project groups")},
      import_->projectGroups(), std::move(projectGroups));
  addPage(*statusPage_);
  addPage(*groupPage_);
}

CImportFlowDlg::~CImportFlowDlg() = default;

// The rows keep the order of import_->folders(), because the selected list row is used directly as
// an index into it. A row reads like "A  ->  Create", followed by its error in brackets if there
// is one.
QStringList CImportFlowDlg::rowTexts() const {
  QStringList rows;
  for (const FlowImportFolder& row : import_->folders()) {
    QString text = row.imported->path() + QStringLiteral("  ->  ") +
                   (row.existing ? row.existing->path() : QStringLiteral("Create"));
    if (!row.error.isEmpty()) text += QStringLiteral("  (") + row.error + QLatin1Char(')');
    rows << text;
  }
  return rows;
}

void CImportFlowDlg::onInit() {
  const FlowGroup& flow = import_->flow();
  setText(nameText, flow.name);
  setText(descriptionText, flow.itemdescription.isEmpty() ? QStringLiteral("Flow has no description") : flow.itemdescription);
  setText(linkText, flow.linkname.isEmpty() ? flow.link : flow.linkname);
  control(linkText).link = flow.link;
  setShown(linkText, !flow.link.isEmpty());
  setEnabled(descriptionText, false);
  QStringList choices{QStringLiteral("Create")};
  for (const FolderNode* folder : existing_) choices << folder->path();
  control(folderCombo).items = choices;
  // Validated before rowTexts() is called, since the row texts include each folder's error.
  import_->validate();
  control(folderList).items = rowTexts();
  control(folderList).current = import_->folders().empty() ? -1 : 0;
  // No row has been loaded yet: -1 differs from row 0, so the updateRules() call below fills the
  // combo for it instead of taking the combo's value as a choice.
  row_ = -1;
  setEnabled(reachText, false);
  showReach();
  updateRules();
}

void CImportFlowDlg::showReach() {
  const QStringList reach = import_->reach();
  setText(reachText, reach.join(QLatin1Char('\n')));
  setShown(reachText, !reach.isEmpty());
}

// Runs after a change of either the list or the combo; comparing the selected row with row_ tells
// which of the two it was.
void CImportFlowDlg::updateRules() {
  ControlState& list = control(folderList);
  ControlState& combo = control(folderCombo);
  auto& rows = import_->folders();
  setEnabled(folderCombo, list.current >= 0);
  setEnabled(editButton, bool(editFolder_));
  if (list.current < 0 || std::size_t(list.current) >= rows.size()) return;
  const FlowImportFolder& row = rows[std::size_t(list.current)];
  // On a new row the combo still holds the previous row's choice. It is loaded from the row and
  // the method returns, as going on to chooseFolder() would write the old choice into the new row.
  if (list.current != row_) {
    row_ = list.current;
    const auto found = std::find(existing_.begin(), existing_.end(), row.existing);
    // A folder found at existing_[2] gives combo index 3; a row without an existing folder, or
    // with one not in the list, shows "Create".
    combo.current = row.existing && found != existing_.end() ? int(found - existing_.begin()) + 1 : createChoice;
    requestPush();
    return;
  }
  chooseFolder(list.current, combo.current);
}

void CImportFlowDlg::chooseFolder(int row, int choice) {
  // A choice equal to the size is valid because of the shift by one: with 3 folders the choices
  // run from 0 to 3. A combo without a selection gives -1 and changes nothing.
  if (choice < 0 || std::size_t(choice) > existing_.size()) return;
  FlowImportFolder& folder = import_->folders()[std::size_t(row)];
  FolderNode* chosen = choice == createChoice ? nullptr : existing_[std::size_t(choice - 1)];
  // The rules run after unrelated changes too, so an unchanged choice ends here without another
  // validation and refresh.
  if (chosen == folder.existing) return;
  folder.existing = chosen;
  import_->validate();
  control(folderList).items = rowTexts();
  showReach();
  requestPush();
}

void CImportFlowDlg::onCommand(int id) {
  if (id == linkText) {
    openFlowLink();
    return;
  }
  if (id == editButton) {
    editSelectedFolder();
    return;
  }
  if (id != searchReplaceButton || !askSearchReplace_) return;
  const auto texts = askSearchReplace_(QStringLiteral("Search & replace in folder text (FTP folders are not affected)"));
  if (!texts) return;
  try {
    import_->replaceInFolderPaths(texts->first, texts->second);
  } catch (const CWException& error) {
    prompts_.message(error.message());
  }
  // Reached after a failed replacement as well, so the list shows the paths as the import holds
  // them now.
  import_->validate();
  control(folderList).items = rowTexts();
  showReach();
}

void CImportFlowDlg::editSelectedFolder() {
  const int row = control(folderList).current;
  auto& rows = import_->folders();
  if (row < 0 || std::size_t(row) >= rows.size()) {
    prompts_.message(QStringLiteral("Please select a folder to edit"));
    return;
  }
  // Without an editor, or when it returns false, nothing is validated or redrawn.
  if (!editFolder_ || !editFolder_(*rows[std::size_t(row)].imported)) return;
  import_->validate();
  control(folderList).items = rowTexts();
  showReach();
  requestPush();
}

void CImportFlowDlg::openFlowLink() {
  // The flow file comes from elsewhere: only a web address is opened.
  const QString& link = import_->flow().link;
  if (!isWebLink(link)) {
    debugLog("*** CStaticLink: can't navigate %s!", link);
    return;
  }
  prompts_.openUrl(link);
  setChecked(linkText, true);
}

CToolTipPage::OpeningBalloon CImportFlowDlg::openingBalloon() {
  // Only the first call gets the balloon; later calls return an empty one.
  if (std::exchange(balloonShown_, true)) return {};
  return {folderList, QStringLiteral("Select folders"),
          QStringLiteral("Choose to create new folders in Vandrel or to use existing folders (select existing folder by "
                         "clicking drop down menu)"),
          1500};
}

void CImportFlowDlg::onOK() {
  // A failed validation leaves by an exception, so finish() is not called and imported_ keeps its
  // value.
  if (!import_->validate()) throwW("Please edit folders marked in red, tooltip displays the error");
  imported_ = &import_->finish();
}

}  // namespace dialogs
