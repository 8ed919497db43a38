// The import wizard ("Import Flow"): its first page (434) shows the flow of
// the file and pairs each of the file's folders with a new folder
// ("Create") or an existing one; the two pages after it pair the status
// codes and the project groups. Finish checks the folder rows and adopts
// the flow (FlowImport); until then the configuration is not touched. The
// first page lists what the flow runs and names outside the program's
// folders, for which it is imported stopped.
#pragma once

#include "dialogs/flows/ImportChoicePage.h"
#include "dialogs/presenters/CToolTipSheetPage.h"

#include <functional>
#include <memory>
#include <optional>

class FlowGroup;
class FlowImport;
class FolderNode;
class SettingsFile;
struct FlowImportOptions;

namespace dialogs {

class Prompts;

class CImportFlowDlg final : public CToolTipSheetPage {
 public:
  static constexpr int pageIdImport = 434;
  static constexpr int nameText = 1235;
  static constexpr int descriptionText = 1310;
  static constexpr int linkText = 1409;
  // "Flow Folder" and "Existing Folder", the latter chosen in its cell.
  static constexpr int folderList = 1027;
  static constexpr int searchReplaceButton = 1328;
  static constexpr int editButton = 1097;
  // What the flow runs and names outside the program's folders (read only);
  // hidden when nothing: such a flow is imported stopped.
  static constexpr int reachText = 1413;

  // Asks for the search and the replace text of the folder paths (none: cancelled).
  using AskSearchReplace = std::function<std::optional<std::pair<QString, QString>>(const QString& caption)>;

  // Reads the file; throws a CWException when it cannot be imported.
  CImportFlowDlg(SettingsFile& target, const QString& path, const FlowImportOptions& options, Prompts& prompts,
                 AskSearchReplace askSearchReplace);
  ~CImportFlowDlg() override;
  // "Edit": the folder settings dialog on an imported folder; true on OK.
  // Unset: the button is greyed.
  void setEditFolder(std::function<bool(FolderNode&)> editFolder) { editFolder_ = std::move(editFolder); }

  void onInit() override;
  void updateRules() override;
  // "Search && Replace": the file's local folder paths.
  void onCommand(int id) override;
  OpeningBalloon openingBalloon() override;
  // Invalid folder rows keep the wizard; otherwise the flow is adopted.
  void onOK() override;

  FlowImport& import() { return *import_; }
  // After Finish: the adopted flow.
  FlowGroup* imported() const { return imported_; }

 private:
  // The link 1409: the flow's web address in the browser.
  void openFlowLink();
  void editSelectedFolder();
  // The rows as the import pairs them; rows with errors red, the error their tip.
  void showRows();
  void showReach();

  std::unique_ptr<FlowImport> import_;
  Prompts& prompts_;
  AskSearchReplace askSearchReplace_;
  std::function<bool(FolderNode&)> editFolder_;
  std::vector<FolderNode*> existing_;
  std::unique_ptr<ImportChoicePage> statusPage_;
  std::unique_ptr<ImportChoicePage> groupPage_;
  FlowGroup* imported_ = nullptr;
  bool balloonShown_ = false;
};

}  // namespace dialogs
