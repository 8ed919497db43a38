// "Compare Folders" (408): the mirror databases of two folders side by
// side, a page of 500 pairs at a time, with filters, checks and the scan
// states the operator may change (to force a copy again, for example).
// Each file name has its check box; the limit applies to the Select buttons.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"
#include "model/flow/FolderComparison.h"

#include <functional>
#include <utility>
#include <vector>

class FlowModel;
class FolderNode;

namespace dialogs {

class Prompts;

class CFolderCompare final : public CToolTipDlg {
 public:
  static constexpr int dialogIdCompare = 408;
  static constexpr int browseButton = 1031;
  static constexpr int rightChoice = 1034;
  static constexpr int leftPath = 1276;
  static constexpr int rightPath = 1275;
  static constexpr int showAllRadio = 1375;  // to 1378
  static constexpr int stateCombo = 1190;
  static constexpr int limitAllRadio = 1371;  // to 1373
  static constexpr int selectAll = 1282, selectNewer = 1283, selectOlder = 1284, selectInverse = 1285,
                       selectClear = 1286;
  static constexpr int setRead = 1288, setDelete = 1289, setCopied = 1290;
  static constexpr int nextPage = 1277, previousPage = 1278;
  static constexpr int leftCount = 1301, leftSize = 1302, rightCount = 1303, rightSize = 1304;
  static constexpr int checkedCount = 1306, checkedSize = 1307;
  static constexpr int pairTable = 1027;

  using RunDialog = std::function<int(CToolTipDlg&)>;
  CFolderCompare(FlowModel& model, Prompts& prompts, FolderNode& left, RunDialog runDialog);
  // A status change is written at once, with no undo: nothing is left to cancel.
  bool hasCancelButton() const override { return false; }
  QString okButtonText() const override { return QStringLiteral("Close"); }

  static QString stateName(int state);
  FolderNode* rightFolder() const { return right_; }
  int page() const { return page_; }
  // The pairs of the rows shown, in row order.
  std::vector<const FilePair*> rowPairs() const;
  // The checks of a row: left, right.
  const std::vector<std::pair<bool, bool>>& checks() const { return checks_; }

  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;

 private:
  void setRight(FolderNode* folder);
  void show();
  void showSelected();
  void select(int id);
  // The check boxes as the operator left them; the selected totals follow.
  void takeChecks();
  void changeStatus(int state);
  void browse();
  int radioIn(int first, int count) const;

  FlowModel& model_;
  Prompts& prompts_;
  FolderNode& left_;
  RunDialog runDialog_;
  FolderNode* right_ = nullptr;
  std::vector<FilePair> pairs_;
  std::vector<std::size_t> rows_;
  std::vector<std::pair<bool, bool>> checks_;
  int page_ = 1;
  int show_ = showMissingAndDifferences;
  int stateFilter_ = anyScanState;
};

}  // namespace dialogs
