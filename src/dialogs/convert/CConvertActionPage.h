// The first page of a Convert action's sheet (381): the destination folder,
// the convert type, and Properties, which opens the type's settings on the
// sheet's work copy.
#pragma once

#include "dialogs/actionpages/CActionPage.h"

namespace actions {
class AConvert;
}

namespace dialogs {

struct ConvertEditors;

class CConvertActionPage final : public CActionPage {
 public:
  static constexpr int pageIdConvert = 381;
  static constexpr int typeCombo = 1190, propertiesButton = 1241;

  CConvertActionPage(FlowNode& context, ActionSheetHost& host);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  // A zip action refuses what the configuration check refuses of it.
  bool onKillActive() override;

 private:
  actions::AConvert& action();
  void typeChosen(int type);
  void openSettings();
  // The type whose defaults the work copy last took (-1: none).
  int settingsResetFor_ = -1;
};

// The settings dialog or sheet of the action's convert type, run modally on
// the action; -1 when the type has none.
int runConvertSettings(actions::AConvert& action, const ConvertEditors& editors);
// Whether the convert type has settings of its own that this program edits.
bool hasConvertSettings(int type);

}  // namespace dialogs
