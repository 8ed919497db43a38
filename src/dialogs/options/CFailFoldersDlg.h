// "Fail folders" (502), opened from the Fail page: every fail folder the
// flows' templates name, how many templates name it, and what it holds.
// What the folders hold is counted on a worker and shown when it reports,
// so a folder on a stalled share never stops the window; closing the
// dialog stops the count between files. Change gives a folder a new path in
// every template that names it.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/workers/DialogWorker.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

class FlowModel;

namespace dialogs {

class Prompts;

// What one fail folder holds.
struct FailFolderContent {
  bool found = false;
  qint64 files = 0;
  qint64 bytes = 0;
};

// One row of the list: the folder, the templates naming it and its content
// (none until counted).
struct FailFolderRow {
  QString path;
  int used = 0;
  std::optional<FailFolderContent> content;
};

// The fail folders of the templates in flow order, each once (compared
// without case), not yet counted.
std::vector<FailFolderRow> failFolderRows(const FlowModel& model);
// Counts the files of a fail folder and their bytes; `stop` ends it between
// files (the count is then short).
FailFolderContent countFailFolder(const QString& path, const std::stop_token& stop);

class CFailFoldersDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdFailFolders = 502;
  static constexpr int folderList = 1027, change = 1277;

  // The count of one folder, on the worker: countFailFolder unless a test
  // holds it.
  using CountFolder = std::function<FailFolderContent(const QString& path, const std::stop_token& stop)>;

  // `runDialog` shows the text dialog of Change.
  CFailFoldersDlg(FlowModel& model, Prompts& prompts, std::function<int(CToolTipDlg&)> runDialog,
                  CountFolder count = countFailFolder);

  void onInit() override;
  void onCommand(int id) override;
  bool hasCancelButton() const override { return false; }
  // The rows as shown (the contents once the worker reported).
  const std::vector<FailFolderRow>& rows() const { return rows_; }

 private:
  void changeFolder(int row);
  void takeCounts(std::vector<FailFolderContent> contents);

  FlowModel& model_;
  Prompts& prompts_;
  std::function<int(CToolTipDlg&)> runDialog_;
  CountFolder count_;
  std::vector<FailFolderRow> rows_;
  std::vector<bool> changed_;  // rows whose path Change replaced: their count is of the old path
  DialogWorker<std::vector<FailFolderContent>> counter_;  // last: stopped before the rows it reports into
};

}  // namespace dialogs
