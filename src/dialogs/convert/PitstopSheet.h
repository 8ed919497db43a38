// The "Pitstop Preflight" sheet of the convert type of that name: the
// profile and Action Lists (527), when a report is saved (528) and when the
// processed PDF is saved with which texts in the names (530), all on the
// sheet's copy of the action.
#pragma once

#include "dialogs/convert/ConvertSheets.h"

#include <memory>

struct PitstopResources;
struct pitstopSettingsType;

namespace dialogs {

// 528 "Report".
class CPitstopReportPage final : public CToolTipPage {
 public:
  static constexpr int pageIdReport = 528;
  static constexpr int cleanCheck = 1076, warningsCheck = 1077, errorsCheck = 1078, textEdit = 1418;
  explicit CPitstopReportPage(pitstopSettingsType& record);
  void onInit() override;
  void updateRules() override;
  bool onKillActive() override;

 private:
  pitstopSettingsType& record_;
};

// 530 "Error".
class CPitstopErrorPage final : public CToolTipPage {
 public:
  static constexpr int pageIdError = 530;
  static constexpr int warningsCheck = 1077, errorsCheck = 1078, errorEdit = 1419, warningEdit = 1422;
  explicit CPitstopErrorPage(pitstopSettingsType& record);
  void onInit() override;
  void updateRules() override;
  bool onKillActive() override;

 private:
  pitstopSettingsType& record_;
};

class CPitstopPage final : public CConvertSheet {
 public:
  static constexpr int pageIdPitstop = 527;
  static constexpr int setRadio = 1371, editButton = 1023, actionLists = 1416, profileName = 1417, useRadio = 1372,
                       prefixesButton = 1198;
  CPitstopPage(actions::AConvert& action, ConvertEditors editors);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;

 private:
  void fillProfileControls();
  ConvertEditors editors_;
  std::shared_ptr<const PitstopResources> resources_;
  CPitstopReportPage report_;
  CPitstopErrorPage error_;
};

}  // namespace dialogs
