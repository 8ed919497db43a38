// "Folder option": the sheet of a folder box. Its own page (General) says
// which hot folder the box stands for; the further pages edit the options
// of that folder. General, Advanced and Mirror store on OK; Monitor, Alert,
// Clean Up and Fetch Mail as soon as they are left. Simple mode shows
// General only.
#pragma once

#include "dialogs/folders/FolderDialogHooks.h"
#include "dialogs/presenters/CToolTipSheetPage.h"

#include <memory>
#include <vector>

class FolderNode;
class FlowGroup;

namespace dialogs {

class CFolderOptionsPage final : public CToolTipSheetPage {
 public:
  static constexpr int pageIdGeneral = 143;
  static constexpr int browseButton = 1023;
  static constexpr int pathLabel = 1034;
  static constexpr int editButton = 1097;
  static constexpr int deactivateCheck = 1263;
  static constexpr int describeButton = 1098;
  // Says, before OK, that the folder has no role in any flow and so is not
  // kept in Vandrel.XML until it gets one; empty for a folder in use.
  static constexpr int unusedNote = 1410;

  // `folder`: the box's folder, null for a new box of `flow`.
  CFolderOptionsPage(FolderDialogHooks hooks, FolderNode* folder, FlowGroup* flow, bool simpleMode);
  ~CFolderOptionsPage() override;

  // The refusal for a folder whose flow runs while processing runs; empty:
  // the sheet may open (workers read the record of a running flow).
  static QString refusal(const FolderNode* folder, bool processingRuns);
  static QString unusedFolderNote();

  void onInit() override;
  void onCommand(int id) override;
  bool onKillActive() override;
  void onOK() override;
  QString getToolTipText(int controlId) const override;

  // After OK: the folder the box stands for.
  FolderNode* folder() const { return opened_; }

 private:
  // The extra pages, in tab order.
  void addExtraPages();
  void showChosen();
  void showUse();
  void replaceOpenedFolder();

  FolderDialogHooks hooks_;
  FolderNode* opened_;
  FolderNode* chosen_;
  FlowGroup* flow_;
  std::vector<std::unique_ptr<CToolTipPage>> extraPages_;
};

}  // namespace dialogs
