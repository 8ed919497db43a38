// "Browse For FTP Folder" (460): the folder tree of an FTP hot folder's
// server, read on the picker's worker while it is open (the folders appear
// as they are found); OK makes the chosen folder the hot folder's remote
// path. Closing the picker stops the scan and waits for it, which ends at
// once (the client's running operation is aborted).
#pragma once

#include "dialogs/folders/FtpFolderScan.h"
#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/workers/DialogWorker.h"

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
  // A path field: a long path loses its middle instead of widening the
  // dialog, and the field goes when the scan ends.
  static constexpr int progressLine = -1;

  CBrowseFtpFolderDlg(FolderNode& folder, const FtpRootSettings& root, Prompts& prompts);

  void onInit() override;
  void onOK() override;
  void updateRules() override;

  bool scanning() const { return worker_.running(); }
  // The paths found so far, in tree order; GUI thread.
  const QStringList& paths() const { return paths_; }

 private:
  // GUI thread: takes over one step the scan reported.
  void takeStep(const FtpFolderScan::Step& step);

  FolderNode& folder_;
  Prompts& prompts_;
  QStringList paths_;
  FtpFolderScan scan_;
  // Last: stopped before the scan it runs and the fields it reports into.
  DialogWorker<bool, FtpFolderScan::Step> worker_;
};

}  // namespace dialogs
