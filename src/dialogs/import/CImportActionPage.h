// The first page of an Import action's sheet (416): the destination folder,
// the import type with its settings, and where the additional files are:
// the file's folder, another folder, or the folders of the prefix list.
#pragma once

#include "dialogs/actionpages/CActionPage.h"

namespace actions {
class AImport;
}

namespace dialogs {

class CImportActionPage final : public CActionPage {
 public:
  static constexpr int pageIdImport = 416;
  static constexpr int typeCombo = 1306, propertiesButton = 1241, otherFolderCheck = 1308, deleteCheck = 1307,
                       listRadio = 1371, allFoldersCheck = 1424, folderRadio = 1372, otherBrowseButton = 1023,
                       otherFolderName = 1035;

  CImportActionPage(FlowNode& context, ActionSheetHost& host);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;

 private:
  actions::AImport& action();
  bool listInUse();
  void typeStep();
  void folderStep();
  void showOtherFolder();
  void openSettings();
  int shownType_ = -1;
};

}  // namespace dialogs
