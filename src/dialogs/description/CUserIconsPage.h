// "User Icons" (315): the icons of the program's collection (or its
// "flags/" set) for an element; Add copies a picture in (on the worker of a
// wait window, so a picture on a stalled share never stops the windows),
// Delete and Rename work on the collection's files. Leaving with OK stores
// the chosen icon.
#pragma once

#include "dialogs/presenters/CToolTipPage.h"

#include <functional>

class FlowNode;
class FolderNode;

namespace dialogs {

class CToolTipDlg;
class Prompts;
class UserIconFolder;

class CUserIconsPage final : public CToolTipPage {
 public:
  static constexpr int pageIdUserIcons = 315;
  static constexpr int iconList = 1027, addButton = 1074, deleteButton = 1191, renameButton = 1192;
  static constexpr int normalRadio = 1371, flagsRadio = 1372, enableCheck = 1227, fullImageCheck = 1226;

  // `runDialog` runs the wait window of Add.
  CUserIconsPage(FlowNode& element, const UserIconFolder& icons, Prompts& prompts,
                 std::function<int(CToolTipDlg&)> runDialog);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;
  void onOK() override;
  // The element's own icon file was deleted: Cancel could not restore it.
  bool ownIconDeleted() const { return ownIconDeleted_; }
  const QStringList& names() const { return names_; }

 private:
  void fill();
  void add();
  void remove();
  void renameSelected();
  FlowNode& element_;
  FolderNode* folder_;
  const UserIconFolder& icons_;
  Prompts& prompts_;
  std::function<int(CToolTipDlg&)> runDialog_;
  bool flags_ = false;
  bool ownIconDeleted_ = false;
  int shownRow_ = -1;
  QStringList names_;
};

}  // namespace dialogs
