// "Activate files (for Import Action - Activation XML)" (487): writes
// activation files into the hot folder of an Import action of the type
// "Activation XML", so the flow takes the files they name in: for one
// chosen file, or for the files chosen in the list of a folder scan
// (dialog 488, "Find Files"). The target is the one folder of the
// configuration that qualifies, or the folder chosen through the folder list.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

#include <functional>

class FlowModel;
class FolderNode;

namespace controls {
class CPngImageList;
}

namespace dialogs {

class Prompts;

class CActivateFilesDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdActivateFiles = 487;
  static constexpr int targetText = 1034;
  static constexpr int browseTarget = 1031;
  static constexpr int activateSingleFile = 1278;
  static constexpr int sourceText = 1021;
  static constexpr int browseSource = 1032;
  static constexpr int recursiveCheck = 1087;
  static constexpr int patternEdit = 1175;
  static constexpr int findFiles = 1362;

  struct Hooks {
    // The folder list; null when cancelled.
    std::function<FolderNode*()> chooseFolder;
    // The main window's status bar.
    std::function<void(const QString&)> report;
    // Runs the list of the scan (488).
    std::function<void(CToolTipDlg&)> runList;
    // The pictures of that list's tree (CActivateFilesListDlg::setTreeImages).
    const controls::CPngImageList* treeImages = nullptr;
  };

  CActivateFilesDlg(FlowModel& model, Prompts& prompts, Hooks hooks);

  bool hasOkButton() const override { return false; }
  void onInit() override;
  void onCommand(int id) override;
  FolderNode* target() const { return target_; }

 private:
  void setTarget(FolderNode* folder);
  void activateOneFile();
  void findFilesToActivate();
  bool hasFileTarget() const;

  FlowModel& model_;
  Prompts& prompts_;
  Hooks hooks_;
  FolderNode* target_ = nullptr;
};

// Whether one of the folder's filename templates has an Import action of the type "Activation XML".
bool isActivationTarget(const FolderNode& folder);

}  // namespace dialogs
