// "Monitor external processes" (461): the process watchdog's enable flag and
// its command lines, one row each, edited in their cells. OK replaces the
// watchdog's settings among the root attributes; Cancel changes nothing.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

struct RootSettings;

namespace dialogs {

class CMonitorProcessesDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdMonitorProcesses = 461;
  static constexpr int enableCheck = 1227;
  static constexpr int processList = 1027;
  static constexpr int addButton = 32840;
  static constexpr int deleteButton = 32842;

  explicit CMonitorProcessesDlg(RootSettings& settings);

  void onInit() override;
  void onOK() override;
  void onCommand(int id) override;
  void updateRules() override;

 private:
  RootSettings& settings_;
};

}  // namespace dialogs
