/*
 * Shows the folders of an FTP server in a tree and stores the chosen path in the folder's
 * settings. The scan reports through callbacks that fill fields guarded by lock_ and post
 * delivery_; deliver then moves what has gathered into the form. paths_ runs parallel to the
 * tree's items, so the selected index leads to the full path.
 */
#include "dialogs/CBrowseFtpFolderDlg.h"

#include "dialogs/Prompts.h"
#include "engine/upload/FtpSession.h"
#include "model/flow/FolderNode.h"

namespace dialogs {

CBrowseFtpFolderDlg::CBrowseFtpFolderDlg(FolderNode& folder, const FtpRootSettings& root, Prompts& prompts)
    : CToolTipDlg(dialogIdBrowseFtpFolder, true, QStringLiteral("Browse For FTP Folder"),
                  {{0, ControlKind::label, QStringLiteral("Select Folder")},
                   {folderTree, ControlKind::tree, {}},
                   {folderEdit, ControlKind::edit, QStringLiteral("Folder:")},
                   {progressLine, ControlKind::label, {}}}),
      folder_(folder), prompts_(prompts) {
  auto client = std::make_unique<ftp::FtpClient>();
  prepareConnection(*client, folder, root);
  client->setTimeouts(root.timeouts);
  FtpFolderScan::Reports reports;
  reports.found = [this](const FtpFolderScan::Folder& found) {
    std::lock_guard hold(lock_);
    foundFolders_.push_back(found);
    delivery_.post();
  };
  reports.progress = [this](const QString& text) {
    std::lock_guard hold(lock_);
    progress_ = text;
    delivery_.post();
  };
  reports.error = [this](const QString& text, bool fatal) {
    std::lock_guard hold(lock_);
    errors_ << text;
    // Once set, a fatal error stays set, even if a lesser one follows before the next delivery.
    fatal_ = fatal_ || fatal;
    delivery_.post();
  };
  reports.finished = [this] {
    std::lock_guard hold(lock_);
    progress_.clear();
    delivery_.post();
  };
  scan_ = std::make_unique<FtpFolderScan>(std::move(client), folder.settings.ftphostname, std::move(reports));
  setFocusControl(folderTree);
}

// The callbacks hold `this`, so the scan is stopped before the members they write to are
// destroyed.
CBrowseFtpFolderDlg::~CBrowseFtpFolderDlg() { stopScan(); }

void CBrowseFtpFolderDlg::stopScan() { scan_->stop(); }

void CBrowseFtpFolderDlg::onInit() {
  setEnabled(folderEdit, false);
  if (!scan_->running()) scan_->start();
}

void CBrowseFtpFolderDlg::deliver() {
  std::vector<FtpFolderScan::Folder> found;
  QStringList errors;
  bool fatal = false;
  QString progress;
  {
    std::lock_guard hold(lock_);
    // Swapping takes the batch and leaves empty lists, so nothing is added or shown twice. The
    // form and the messages are handled after the lock is released, so the scan can go on
    // reporting meanwhile.
    found.swap(foundFolders_);
    errors.swap(errors_);
    fatal = fatal_;
    progress = progress_;
  }
  pullForm();
  ControlState& tree = control(folderTree);
  for (const FtpFolderScan::Folder& folder : found) {
    // The size before appending is the index this item will get: with 3 paths present, a match
    // selects item 3.
    if (folder.path.compare(folder_.settings.ftpfolder, Qt::CaseInsensitive) == 0) tree.current = int(paths_.size());
    tree.items << folder.name;
    tree.itemParents.push_back(folder.parent);
    paths_ << folder.path;
  }
  setText(progressLine, progress);
  refreshForm();
  for (const QString& error : errors) prompts_.message(QStringLiteral("Error : ") + error);
  // Comes last, so the errors are shown before the dialog closes.
  if (fatal) endForm(IDCANCEL);
}

void CBrowseFtpFolderDlg::updateRules() {
  const int current = control(folderTree).current;
  setText(folderEdit, current >= 0 && current < paths_.size() ? paths_[current] : QString());
}

void CBrowseFtpFolderDlg::onOK() {
  const int current = control(folderTree).current;
  // With nothing selected the folder's earlier setting stays as it was.
  if (current >= 0 && current < paths_.size()) folder_.settings.ftpfolder = paths_[current];
}

}  // namespace dialogs
