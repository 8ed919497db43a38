// "Monitor and click dialogs" (174): a working copy of the dialog monitor's
// settings in three tables (dialog boxes, texts, the current text's
// controls), typed in their cells; every change of a cell goes into the
// copy, so rebuilding the tables after New or Delete keeps what was typed. Test runs the pass on the copy and shows
// the texts it met ("Text", 175); Search opens "Search windows" (176). OK
// takes the tables over (texts folded, controls and default buttons
// stripped, a wait outside 150..20000 becomes 500) into `settings()`; the
// close box asks first when the copy was changed.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"
#include "model/settings/MonitorDialogs.h"

#include <memory>

class DetachedCommands;

namespace platform {
class WindowSystem;
}

namespace dialogs {

class SubDialogs;

class CMonitorDialogsDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdMonitorDialogs = 174;
  static constexpr int testButton = 1000;
  static constexpr int boxList = 1006;
  static constexpr int textList = 1007;
  static constexpr int controlList = 1008;
  static constexpr int enableCheck = 1009;
  static constexpr int waitEdit = 1010;
  static constexpr int searchButton = 1011;
  static constexpr int newBox = 1012, newText = 1013, newControl = 1014;
  static constexpr int deleteBox = 1015, deleteText = 1016, deleteControl = 1017;

  CMonitorDialogsDlg(const monitorDialogsType& settings, platform::WindowSystem& windows, SubDialogs& subDialogs);
  ~CMonitorDialogsDlg() override;

  void onInit() override;
  void onOK() override;
  // A changed copy asks "Save settings?": Yes as OK, No as Cancel, Cancel stays.
  int onCloseBox() override;
  void onCommand(int id) override;
  void updateRules() override;

  // The working copy; after OK what is to be stored.
  monitorDialogsType& settings() { return copy_; }
  // Fills the tables from the working copy (after a change of it from outside).
  void rebuild();

 private:
  void takeOver();
  void takeCells();
  void test();
  MonitorDialogText* currentText();

  const monitorDialogsType original_;
  monitorDialogsType copy_;
  platform::WindowSystem& windows_;
  SubDialogs& subDialogs_;
  std::unique_ptr<DetachedCommands> commands_;
  int currentText_ = -1;
};

// "Text" (175): the strings of a list, each on its own line.
class CDialogTextDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdDialogText = 175;
  static constexpr int textEdit = 1004;
  explicit CDialogTextDlg(const QStringList& texts);
  bool hasCancelButton() const override { return false; }
};

}  // namespace dialogs
