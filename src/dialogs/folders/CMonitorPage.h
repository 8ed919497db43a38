// "Monitor" (358) of the folder options: monitoring of files leaving the
// folder and of files appearing in target folders, and the folder's virtual
// actions. The two Enable boxes change the folder at the click; the rest is
// stored when the page is left. The page edits copies of the virtual
// actions and writes them into the folder's own at each leave, so it goes
// on showing what the folder holds and a second leave stores again.
#pragma once

#include "dialogs/folders/FolderDialogHooks.h"
#include "dialogs/presenters/CToolTipPage.h"

#include <memory>
#include <vector>

class FlowGroup;
class FolderNode;
class virtualAction;

namespace dialogs {

class CMonitorPage final : public CToolTipPage {
 public:
  static constexpr int pageIdMonitor = 358;
  static constexpr int monitorCheck = 1227, monitorTimeEdit = 1228, recursiveCheck = 1087;
  static constexpr int targetCheck = 1229, targetTimeEdit = 1230, linkList = 1027;
  static constexpr int newButton = 32840, editButton = 32841, deleteButton = 32842;

  CMonitorPage(FolderNode* const& folder, FlowGroup* flow, FolderDialogHooks hooks);
  ~CMonitorPage() override;

  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;
  QString getToolTipText(int controlId) const override;

 private:
  // A virtual action as the page edits it, and the folder's own it stands
  // for (null for one made on this page).
  struct WorkingLink {
    virtualAction* origin = nullptr;
    std::unique_ptr<virtualAction> copy;
  };
  void showList();
  void storeLinks(FolderNode& folder);

  FolderNode* const& folder_;
  FlowGroup* flow_;
  FolderDialogHooks hooks_;
  std::vector<WorkingLink> working_;
};

}  // namespace dialogs
