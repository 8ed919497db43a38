// The options of the automatic layout (296): the algorithm and its
// iterations and two distances, stored as settings of the root.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

class RootSettings;

namespace dialogs {

class CAutoLayoutDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdAutoLayout = 296;
  // Grid, Layer, Spring, Tree: the algorithm's number follows the first.
  static constexpr int gridRadio = 1371;
  static constexpr int algorithms = 4;
  static constexpr int iterationsEdit = 1209;
  static constexpr int distance1Edit = 1186;
  static constexpr int distance2Edit = 1187;

  explicit CAutoLayoutDlg(RootSettings& settings);
  void onInit() override;
  // Texts that are no numbers store 0.
  void onOK() override;

 private:
  RootSettings& settings_;
};

}  // namespace dialogs
