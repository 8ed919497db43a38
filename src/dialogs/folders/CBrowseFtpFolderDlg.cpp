/*
 * Shows an FTP server's folders in a tree while a worker scans for them, and stores the chosen
 * path in the folder's settings. takeStep adds each found folder to the tree's items, its parents
 * and paths_ together, so one index fits all three. updateRules and onOK rely on this when they
 * turn the tree's current index into a path.
 */
#include "dialogs/folders/CBrowseFtpFolderDlg.h"

#include "dialogs/presenters/Prompts.h"
#include "engine/upload/FtpSession.h"
#include "model/flow/FolderNode.h"

namespace dialogs {

namespace {

std::unique_ptr<ftp::FtpClient> pickerClient(const FolderNode& folder, const FtpRootSettings& root) {
  auto client = std::make_unique<ftp::FtpClient>();
  prepareConnection(*client, folder, root);
  client->setTimeouts(root.timeouts);
  return client;
}

}  // namespace

CBrowseFtpFolderDlg::CBrowseFtpFolderDlg(FolderNode& folder, const FtpRootSettings& root, Prompts& prompts)
    : CToolTipDlg(dialogIdBrowseFtpFolder, true, QStringLiteral("Browse For FTP Folder"),
                  {{0, ControlKind::label, QStringLiteral("Select Folder")},
                   {folderTree, ControlKind::tree, {}},
                   {folderEdit, ControlKind::edit, QStringLiteral("Folder:")},
                   {progressLine, ControlKind::label, {}, Place::row, Width::path}}),
      folder_(folder), prompts_(prompts), scan_(pickerClient(folder, root), folder.settings.ftphostname),
      worker_({[this](const FtpFolderScan::Step& step) { takeStep(step); },
               [this](bool) {
                 // Runs for either outcome of the scan; errors were already reported as steps.
                 setShown(progressLine, false);
                 requestPush();
                 refreshForm();
               },
               true}) {
  setFocusControl(folderTree);
}

void CBrowseFtpFolderDlg::onInit() {
  setEnabled(folderEdit, false);
  // A second call while the scan runs must not start another one on the same scan_.
  if (!worker_.running()) {
    worker_.start([this](const FtpFolderScan::Work& work) {
      scan_.run(work);
      return true;
    });
  }
}

void CBrowseFtpFolderDlg::takeStep(const FtpFolderScan::Step& step) {
  pullForm();
  if (step.found) {
    const FtpFolderScan::Folder& folder = *step.found;
    ControlState& tree = control(folderTree);
    // Preselects the folder already set, ignoring case. paths_.size() is the index of the item
    // about to be added, so this must come before the appends: with three paths known, it selects
    // index 3, the fourth item.
    if (folder.path.compare(folder_.settings.ftpfolder, Qt::CaseInsensitive) == 0) tree.current = int(paths_.size());
    tree.items << folder.name;
    tree.itemParents.push_back(folder.parent);
    paths_ << folder.path;
  }
  if (!step.progress.isEmpty()) setText(progressLine, step.progress);
  requestPush();
  refreshForm();
  // The form is refreshed before the message, so the step is handed to it first. Only a fatal
  // error closes the picker.
  if (step.error.isEmpty()) return;
  prompts_.message(QStringLiteral("Error : ") + step.error);
  if (step.fatal) endForm(IDCANCEL);
}

void CBrowseFtpFolderDlg::updateRules() {
  const int current = control(folderTree).current;
  setText(folderEdit, current >= 0 && current < paths_.size() ? paths_[current] : QString());
}

void CBrowseFtpFolderDlg::onOK() {
  const int current = control(folderTree).current;
  // Without a selection the stored path stays as it was.
  if (current >= 0 && current < paths_.size()) folder_.settings.ftpfolder = paths_[current];
}

}  // namespace dialogs
