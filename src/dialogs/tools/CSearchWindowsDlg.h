// "Search windows" (176): lists the visible top-level windows whose folded
// text holds the search text; a chosen window is brought to the front and
// its descendants' texts (and those with a control id) are listed, to be
// added to the monitor's working copy as a dialog box, a text or a control
// of a text ("Add control to text", 177).
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"
#include "platform/WindowSystem.h"

struct monitorDialogsType;

namespace dialogs {

class SubDialogs;

class CSearchWindowsDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdSearchWindows = 176;
  static constexpr int searchEdit = 1019;
  static constexpr int searchButton = 1011;
  static constexpr int windowList = 1006;
  static constexpr int textList = 1007;
  static constexpr int controlList = 1008;
  static constexpr int addBox = 1012, addText = 1013, addControl = 1014;

  CSearchWindowsDlg(monitorDialogsType& settings, platform::WindowSystem& windows, SubDialogs& subDialogs);

  bool hasOkButton() const override { return false; }
  void onCommand(int id) override;

 private:
  void search();
  void showWindow(int row);
  void listDescendants(platform::WindowId window);
  void addSelectedBox();
  void addSelectedText();
  void addSelectedControl();
  // Shows and logs a refusal.
  void refuse(const QString& text);

  monitorDialogsType& settings_;
  platform::WindowSystem& windows_;
  SubDialogs& subDialogs_;
  std::vector<platform::WindowId> found_;
};

// "Add control to text" (177): the text records; OK returns the chosen one.
class CAddControlDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdAddControl = 177;
  static constexpr int textList = 1018;
  explicit CAddControlDlg(const monitorDialogsType& settings);
  void onOK() override;
  int chosen() const { return control(textList).current; }
};

}  // namespace dialogs
