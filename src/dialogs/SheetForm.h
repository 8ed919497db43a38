// The window of a property sheet: a tab per page of the sheet page, OK and
// Cancel, no Apply. A tab change the active page vetoes puts the tab back;
// a refused OK keeps the sheet open with what was typed.
#pragma once

#include <QDialog>

#include <vector>

class QTabWidget;

namespace dialogs {

class Balloon;
class ControlPanel;
class CToolTipSheetPage;
class DialogRunner;
class Prompts;

class SheetForm final : public QDialog {
 public:
  SheetForm(CToolTipSheetPage& sheet, Prompts& prompts, QWidget* parent);

  QTabWidget& tabs() const { return *tabs_; }
  ControlPanel& activePanel() const;
  Balloon& balloon() const { return *balloon_; }
  void accept() override;

 protected:
  // F1 opens the help page of the active page.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void tabChosen(int index);

  CToolTipSheetPage& sheet_;
  Prompts& prompts_;
  QTabWidget* tabs_;
  std::vector<ControlPanel*> panels_;
  Balloon* balloon_;
  bool reverting_ = false;
};

int runSheet(CToolTipSheetPage& sheet, DialogRunner& runner, Prompts& prompts, QWidget* parent);

}  // namespace dialogs
