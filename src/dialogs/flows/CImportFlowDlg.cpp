/*
 * Works on one FlowImport, which the constructor builds from the file and the two further pages
 * share. A combo choice, an edited folder and a text replacement each change that import first;
 * validate, showRows and showReach then follow in this order, so that the list shows the errors
 * just found. The list's rows match the import's folders by position, and updateRules reads the
 * choices back from the cell texts. Finish validates once more and calls finish only when no row
 * is in error.
 */
#include "dialogs/flows/CImportFlowDlg.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/presenters/WebLink.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/settings/FlowImport.h"
#include "model/settings/SettingsFile.h"

#include <algorithm>

namespace dialogs {

namespace {

const QString createText = QStringLiteral("Create");
// 0x00BBGGRR
constexpr int whiteColor = 0xFFFFFF;
constexpr int blackColor = 0x000000;
// Red: in this byte order the lowest byte is the red part, here 0xE6 = 230, with no green or blue.
constexpr int errorColor = 0x0000E6;

// Copies id and name out of the records, so the result stays usable after the lock on the list is
// released. The caller must hold that lock during the call.
template <class List>
std::vector<std::pair<int, QString>> records(const List& list) {
  std::vector<std::pair<int, QString>> found;
  for (const auto& record : list) found.emplace_back(record->id, record->name);
  return found;
}

}  // namespace

// The import is built in the initialiser list, so a file that is refused throws before a page
// exists. Both choice pages keep references into import_, which is declared before them and
// therefore destroyed after them.
CImportFlowDlg::CImportFlowDlg(SettingsFile& target, const QString& path, const FlowImportOptions& options,
                               Prompts& prompts, AskSearchReplace askSearchReplace)
    : CToolTipSheetPage(QStringLiteral("Import Flow"), pageIdImport,
                        {{nameText, ControlKind::label, {}},
                         {descriptionText, ControlKind::multiLine, QStringLiteral("Description")},
                         {linkText, ControlKind::link, QStringLiteral("More information on website")},
                         {folderList, ControlKind::cellTable, QStringLiteral("Flow Folder\tExisting Folder")},
                         {editButton, ControlKind::button, QStringLiteral("Edit")},
                         {searchReplaceButton, ControlKind::button, QStringLiteral("Search && Replace")},
                         {reachText, ControlKind::multiLine,
                          QStringLiteral("Imported stopped: it runs or names outside Vandrel's folders")}}),
      import_(std::make_unique<FlowImport>(target, readFlowFile(path), options)), prompts_(prompts),
      askSearchReplace_(std::move(askSearchReplace)) {
  setWizard(true);
  FlowModel& model = target.model();
  {
    // The lock covers the copying of the pointers; existing_ owns none of the folders.
    std::lock_guard lock(model.foldersLock);
    for (const auto& folder : model.folders()) existing_.push_back(folder.get());
  }
  std::vector<std::pair<int, QString>> statusCodes, projectGroups;
  {
    // Both lists are copied under one hold of the lock, so they belong to the same state of the
    // model. The pages then work on these copies.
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

// Defined here because the header only declares FlowImport, and unique_ptr needs the complete type
// to delete it.
CImportFlowDlg::~CImportFlowDlg() = default;

// Rebuilds texts, colours and tips together, one entry of each per import folder and in the same
// order. updateRules and editSelectedFolder use a list position directly as an index into the
// import's folders.
void CImportFlowDlg::showRows() {
  ControlState& list = control(folderList);
  list.items.clear();
  list.itemColors.clear();
  list.itemTips.clear();
  for (const FlowImportFolder& row : import_->folders()) {
    // The tab parts the two cells: an imported folder with path P and no existing partner gives P,
    // a tab and Create.
    list.items << row.imported->path() + QLatin1Char('\t') + (row.existing ? row.existing->path() : createText);
    // A row with an error is red on black, the error its tip.
    list.itemColors.push_back(row.error.isEmpty() ? std::pair{whiteColor, blackColor} : std::pair{blackColor, errorColor});
    list.itemTips << row.error;
  }
  requestPush();
}

void CImportFlowDlg::onInit() {
  const FlowGroup& flow = import_->flow();
  setText(nameText, flow.name);
  setText(descriptionText, flow.itemdescription.isEmpty() ? QStringLiteral("Flow has no description") : flow.itemdescription);
  setText(linkText, flow.linkname.isEmpty() ? flow.link : flow.linkname);
  control(linkText).link = flow.link;
  setShown(linkText, !flow.link.isEmpty());
  setEnabled(descriptionText, false);
  // The existing folder of each row is chosen in its cell.
  QStringList choices{createText};
  for (const FolderNode* folder : existing_) choices << folder->path();
  ControlState& list = control(folderList);
  list.cellKinds = {ControlState::CellKind::text, ControlState::CellKind::combo};
  list.cellChoices = {{}, choices};
  // Validated before the first showRows so that rows in error are red from the start. The result
  // is not needed here; onOK is what refuses to go on.
  import_->validate();
  showRows();
  // A file without folders leaves nothing selected, and Edit then answers with a message.
  list.current = import_->folders().empty() ? -1 : 0;
  setEnabled(reachText, false);
  showReach();
  updateRules();
}

void CImportFlowDlg::showReach() {
  const QStringList reach = import_->reach();
  setText(reachText, reach.join(QLatin1Char('\n')));
  setShown(reachText, !reach.isEmpty());
}

// Takes the operator's choices from the second cell of each row into the import. Rows are only
// redrawn when a choice differs from what the import holds; after showRows the two agree again, so
// the next pass changes nothing.
void CImportFlowDlg::updateRules() {
  setEnabled(editButton, bool(editFolder_));
  const ControlState& list = control(folderList);
  auto& rows = import_->folders();
  bool chosen = false;
  for (qsizetype index = 0; index < list.items.size() && std::size_t(index) < rows.size(); ++index) {
    FlowImportFolder& row = rows[std::size_t(index)];
    // Section 1 is the text after the first tab, the Existing Folder cell.
    const QString choice = list.items[index].section(QLatin1Char('\t'), 1, 1);
    if (choice == (row.existing ? row.existing->path() : createText)) continue;
    // The cell holds only text, so the folder is found by its path; of two equal paths the first
    // in existing_ is taken.
    const auto found = std::find_if(existing_.begin(), existing_.end(), [&](const FolderNode* folder) { return folder->path() == choice; });
    // A text that is neither Create nor a known path leaves the row's pairing as it was.
    if (choice != createText && found == existing_.end()) continue;
    row.existing = choice == createText ? nullptr : *found;
    chosen = true;
  }
  if (!chosen) return;
  import_->validate();
  showRows();
  showReach();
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
  // Without a function to ask for the texts the button does nothing.
  if (id != searchReplaceButton || !askSearchReplace_) return;
  const auto texts = askSearchReplace_(QStringLiteral("Search & replace in folder text (FTP folders are not affected)"));
  if (!texts) return;
  try {
    import_->replaceInFolderPaths(texts->first, texts->second);
  } catch (const CWException& error) {
    // The message does not end the command: validation and redrawing follow in either case, so the
    // page shows what the import holds after a failed replacement too.
    prompts_.message(error.message());
  }
  import_->validate();
  showRows();
  showReach();
}

void CImportFlowDlg::editSelectedFolder() {
  const int row = control(folderList).current;
  auto& rows = import_->folders();
  if (row < 0 || std::size_t(row) >= rows.size()) {
    prompts_.message(QStringLiteral("Please select a folder to edit"));
    return;
  }
  // The imported folder itself is handed over and edited in place. When the dialog is cancelled,
  // the rows are not validated or drawn again.
  if (!editFolder_ || !editFolder_(*rows[std::size_t(row)].imported)) return;
  import_->validate();
  showRows();
  showReach();
}

void CImportFlowDlg::openFlowLink() {
  // The flow file comes from elsewhere: only a web address is opened.
  const QString& link = import_->flow().link;
  if (!isWebLink(link)) {
    debugLog("*** CStaticLink: can't navigate %s!", link);
    return;
  }
  prompts_.openUrl(link);
  // Reached only for a link that was handed on to be opened; a refused one returns before this.
  setChecked(linkText, true);
}

CToolTipPage::OpeningBalloon CImportFlowDlg::openingBalloon() {
  // exchange returns the old value while setting the flag, so the first call gives the balloon and
  // later calls an empty one.
  if (std::exchange(balloonShown_, true)) return {};
  return {folderList, QStringLiteral("Select folders"),
          QStringLiteral("Choose to create new folders in Vandrel or to use existing folders (select existing folder by "
                         "clicking drop down menu)"),
          1500};
}

void CImportFlowDlg::onOK() {
  // The throw comes before finish, so imported_ stays null while a row is in error.
  if (!import_->validate()) throwW("Please edit folders marked in red, tooltip displays the error");
  imported_ = &import_->finish();
}

}  // namespace dialogs
