// "Prefix" (272): an action's prefix list edited on a working copy: its
// entries (new, edit, delete, move), the default target, a test on a name,
// `.lst` files, and the synchronize file another system keeps. OK gives the
// list the copy and writes the synchronize file, only when the list changed
// and, for a file that could not be read, only when the operator agrees.
#pragma once

#include "actions/distribute/PrefixList.h"
#include "dialogs/presenters/CToolTipDlg.h"

#include <functional>
#include <vector>

namespace actions {
class ActionNode;
}

namespace dialogs {

class SubDialogs;

class CPrefixListDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdPrefixList = 272;
  static constexpr int newButton = 32840, editButton = 32841, deleteButton = 32842, upButton = 1074, downButton = 1076,
                       entryList = 1027, testButton = 1005, testName = 1125, outputName = 1186, matchingPrefix = 1187,
                       matchOutput = 1188, synchronizeCheck = 1077, synchronizeBrowse = 1160, synchronizeFile = 1233,
                       useDefaultCheck = 1238, defaultTargetButton = 1031, defaultTarget = 1034, allowedCombo = 1190,
                       loadButton = 1075, saveButton = 1197;

  // `allowed`: the target texts to choose from, none for the kind's chooser.
  CPrefixListDlg(actions::ActionNode& action, actions::prefixListType& list, const QStringList* allowed, bool onlyList,
                 SubDialogs& dialogs);

  void onInit() override;
  void onOK() override;
  void updateRules() override;
  void onCommand(int id) override;
  // A dropped file's name, without its folder, becomes the name to test.
  bool acceptsDroppedFiles() const override { return true; }
  void onDropFiles(const QStringList& paths) override;

  const std::vector<actions::prefixStruct>& entries() const { return entries_; }

 private:
  // Runs a read or write of a list file (the synchronize file may lie on a
  // share another system keeps) on a worker, under a wait window when it
  // takes long; false when it failed or the operator cancelled.
  bool onWorker(const std::function<bool()>& step);
  void fillList();
  void load(const QString& path);
  void test();
  QByteArray listText();
  // Writes the synchronize file when the list changed; refuses (the dialog
  // stays) when it cannot be written and the operator does not leave.
  void writeSynchronizeFile(const QString& path);

  actions::ActionNode& action_;
  actions::prefixListType& list_;
  const QStringList* allowed_;
  bool onlyList_;
  SubDialogs& dialogs_;
  actions::prefixListType work_;
  std::vector<actions::prefixStruct> entries_;
  // What the synchronize file held when the dialog opened (or was loaded
  // from), and whether it could not be read.
  QString syncName_;
  QByteArray syncText_;
  bool syncUnread_ = false;
};

}  // namespace dialogs
