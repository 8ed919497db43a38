/*
 * Runs a folder scan on a worker, shows its rows as a tree and writes an activation file for each
 * checked file row. Progress only changes the label; the rows arrive together at the end, and
 * takeRows stores them and fills the tree in the same order. That shared order is what lets onOK
 * match a check box to its path by index.
 */
#include "dialogs/tools/CActivateFilesListDlg.h"

#include "actions/import/ActivationFileWriter.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "model/files/File.h"
#include "platform/Format.h"

#include <unistd.h>

namespace dialogs {

CActivateFilesListDlg::CActivateFilesListDlg(QString targetFolder, actions::ActivationScanRequest request,
                                             std::function<void(const QString&)> report, Scanner scanner)
    : CToolTipDlg(dialogIdActivateFilesList, true, QStringLiteral("Activate Files"),
                  {{scanText, ControlKind::label, {}}, {fileTree, ControlKind::tree, {}}}),
      targetFolder_(std::move(targetFolder)), request_(std::move(request)), report_(std::move(report)),
      scanner_(std::move(scanner)),
      scan_({[this](const QString& folder) {
               setText(scanText, platform::formatText("Scanning %s", folder));
               requestPush();
               refreshForm();
             },
             [this](std::vector<actions::ActivationScanRow> rows) { takeRows(std::move(rows)); }}) {
  setFocusControl(fileTree);
}

void CActivateFilesListDlg::onInit() {
  setText(scanText, QStringLiteral("Scanning folder"));
  setEnabled(IDOK, false);
  scan_.start([this](const DialogWork& work) {
    debugLog("Thread id %lu CActivateFilesListDlg thread", static_cast<unsigned long>(::gettid()));
    return scanner_(request_, work.stopFlag(), [&work](const QString& folder) { work.progress(folder); });
  });
}

int CActivateFilesListDlg::treeImageOf(const actions::ActivationScanRow& row) {
  // The file types start at 27 in the diagram's table, at 1 in the tree's.
  return row.isFolder() ? 0 : fileTypeIconIndex(row.name) - (firstFileTypeImage - 1);
}

void CActivateFilesListDlg::takeRows(std::vector<actions::ActivationScanRow> rows) {
  // updateRules enables the button by this flag.
  finished_ = true;
  rows_ = std::move(rows);
  ControlState& tree = control(fileTree);
  tree.items.clear();
  // Names, parents, pictures and checks are parallel lists: entry n in each belongs to rows_[n],
  // so they must be refilled together.
  tree.itemParents.clear();
  tree.itemImages.clear();
  for (const actions::ActivationScanRow& row : rows_) {
    tree.items << row.name;
    tree.itemParents.push_back(row.parent);
    tree.itemImages.push_back(treeImageOf(row));
  }
  tree.itemChecks.assign(rows_.size(), false);
  std::size_t files = 0;
  // Folder rows are left out: two folders holding five files show "5 files found".
  for (const actions::ActivationScanRow& row : rows_) files += row.isFolder() ? 0 : 1;
  setText(scanText, platform::formatText("%i files found", int(files)));
  requestPush();
  refreshForm();
}

void CActivateFilesListDlg::onOK() {
  const std::vector<bool>& checks = control(fileTree).itemChecks;
  int written = 0;
  // Goes from the last row to the first. The index is tested before it is decremented, so the
  // unsigned value does not wrap inside the body, and the smaller size bounds both lists.
  for (std::size_t row = std::min(rows_.size(), checks.size()); row-- > 0;) {
    // A checked folder writes nothing itself; its files count through their own checks.
    if (rows_[row].isFolder() || !checks[row]) continue;
    QString error;
    // A failure ends the loop, and the files written before it stay.
    if (!actions::writeActivationFile(targetFolder_, rows_[row].path, &error)) throw CWException(error);
    if (report_) report_(platform::formatText("Wrote activation file for %s", rows_[row].path));
    ++written;
  }
  if (written == 0) {
    throw CWException(
        QStringLiteral("Please select the files to activate (check a folder to select all its files recursively)"));
  }
}

}  // namespace dialogs
