// "Browse For FTP Folder" (460): the folder tree of an FTP hot folder's
// server, read on a thread of its own while the picker is open (the
// folders appear as they are found); OK makes the chosen folder the hot
// folder's remote path. Closing the picker stops the scan and waits for
// its thread, which ends at once (the client's running operation is
// aborted).
#pragma once

#include "dialogs/CToolTipDlg.h"
#include "dialogs/FtpFolderScan.h"
#include "dialogs/QueuedDelivery.h"

#include <memory>
#include <mutex>
#include <vector>

class FolderNode;
struct FtpRootSettings;

namespace dialogs {

class Prompts;

class CBrowseFtpFolderDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdBrowseFtpFolder = 460;
  static constexpr int folderTree = 1163;
  static constexpr int folderEdit = 1185;
  // The line with the scan's progress texts; a line of our own, so no id of the dialog's.
  static constexpr int progressLine = -1;

  CBrowseFtpFolderDlg(FolderNode& folder, const FtpRootSettings& root, Prompts& prompts);
  ~CBrowseFtpFolderDlg() override;

  void onInit() override;
  void onOK() override;
  void updateRules() override;

  bool scanning() const { return scan_ && scan_->running(); }
  // The paths found so far, in tree order; GUI thread.
  const QStringList& paths() const { return paths_; }
  // Stops the scan and waits for its thread.
  void stopScan();

 private:
  // GUI thread: takes over what the scan reported.
  void deliver();

  FolderNode& folder_;
  Prompts& prompts_;
  QStringList paths_;
  std::mutex lock_;
  std::vector<FtpFolderScan::Folder> foundFolders_;
  QStringList errors_;
  QString progress_;
  bool fatal_ = false;
  QueuedDelivery delivery_{[this] { deliver(); }};
  // Last: stopped and joined before the rest goes.
  std::unique_ptr<FtpFolderScan> scan_;
};

}  // namespace dialogs
