// The window of a modal dialog: its presenter's controls, OK (1) and
// Cancel (2). OK copies the controls into the presenter and runs its
// `onOK`; a CWException keeps the dialog open with what was typed and shows
// the error (balloon at the control, or a message box for code 0).
#pragma once

#include <QDialog>

namespace dialogs {

class Balloon;
class ControlPanel;
class CToolTipDlg;
class Prompts;

class DialogForm final : public QDialog {
 public:
  DialogForm(CToolTipDlg& presenter, Prompts& prompts, QWidget* parent);
  ~DialogForm() override;

  ControlPanel& panel() const { return *panel_; }
  Balloon& balloon() const { return *balloon_; }
  void accept() override;
  // The presenter's onCancel may keep the dialog open.
  void reject() override;

 protected:
  // The close box asks the presenter (onCloseBox).
  void closeEvent(QCloseEvent* event) override;
  // F1 (and Help) opens the dialog's help page.
  void keyPressEvent(QKeyEvent* event) override;
  // Sized once more as it shows, with the style's final measures.
  void showEvent(QShowEvent* event) override;
  // With alternative tooltips, a control's tooltip also shows as a balloon.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Local files and folders dropped on a dialog that takes them.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void enableOk();
  void openHelp();

  CToolTipDlg& presenter_;
  Prompts& prompts_;
  ControlPanel* panel_;
  Balloon* balloon_;
  bool fitted_ = false;
};

// Runs the presenter's dialog through `runner`: IDOK or IDCANCEL.
class DialogRunner;
int runDialog(CToolTipDlg& presenter, DialogRunner& runner, Prompts& prompts, QWidget* parent);

}  // namespace dialogs
