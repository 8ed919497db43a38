// What the folder dialogs need from the window that runs them: the prompts,
// the runner for the dialogs they open in turn, and the dialogs of the folder
// list and the remote test, which the window supplies. A button whose hook is
// unset is not shown.
#pragma once

#include <QString>

#include <functional>
#include <stop_token>

class FolderNode;
class FlowModel;
class virtualAction;
struct FtpRootSettings;

namespace dialogs {

class CToolTipDlg;
class Prompts;
struct AlertPageServices;
struct FetchMailServices;

// Runs the deleting of `count` files (`deleting`) on a wait window's worker,
// whose Cancel stops it through the token.
using RunDeleting = std::function<void(int count, const std::function<void(const std::stop_token&)>& deleting)>;

struct FolderDialogHooks {
  FlowModel* model = nullptr;
  Prompts* prompts = nullptr;
  // Runs a dialog opened from this one: IDOK or IDCANCEL.
  std::function<int(CToolTipDlg&)> runDialog;
  // The FTP settings the FTP folder picker connects with.
  std::function<FtpRootSettings()> ftpRoot;
  // The remote folder test on a record filled from the dialog.
  std::function<void(FolderNode&)> testFolder;
  // The folder list in a selection mode with a folder preselected; null
  // when the operator cancelled.
  std::function<FolderNode*(FolderNode* preselected, int mode)> selectFolder;
  // The virtual-action dialog on `link` (a new one, or a copy of the
  // folder's); true on OK.
  std::function<bool(FolderNode& source, virtualAction& link)> editVirtualAction;
  // The waiting files of the folder that share item code and project code;
  // the deleting the operator allows runs through the page's `RunDeleting`.
  std::function<void(FolderNode&, const RunDeleting&)> checkDuplicates;
  // The sub folders dialog and the folder comparison of a folder.
  std::function<void(FolderNode&)> subfolders;
  std::function<void(FolderNode&)> compareFolders;
  // The description sheet of a folder.
  std::function<void(FolderNode&)> describeFolder;
  // What the Alert and Fetch Mail pages reach beside the model and the
  // prompts: the alert and mail services, the mail sheets' runner and the
  // choosers. Unset: their Tests and choosers are greyed.
  std::function<void(AlertPageServices&)> alertServices;
  std::function<void(FetchMailServices&)> fetchMailServices;
  // The question about a folder, with the files in work that would lose it
  // listed; true to go on. Unset: a plain yes/no question.
  std::function<bool(const QString& question, FolderNode& folder)> listAffectedFiles;
  // The window shows the flow diagram (its arrows follow a replaced folder).
  bool diagramShown = true;
  // Saves the settings file.
  std::function<void()> saveSettings;
  // Processing runs (some of the folder's checks differ then).
  std::function<bool()> processingRuns;
  // The last folder chosen in a folder picker (profile value `lastfolder`).
  QString* lastFolder = nullptr;
};

// Selection modes of the folder list.
enum FolderSelectMode : int {
  selectAnyFolder = 0,
  selectNonSourceFolder = 2,
  selectMirrorTarget = 3,
};

}  // namespace dialogs
