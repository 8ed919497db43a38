// How a presenter opens a dialog of its own (a button that opens another
// dialog or sheet) and asks the operator: the window hands it one that runs
// through the window's runner and prompts, so the GUI driver plays the
// nested dialog's lines as well; presenter tests hand it a scripted one.
#pragma once

class QWidget;

namespace dialogs {

class CToolTipDlg;
class CToolTipSheetPage;
class DialogRunner;
class Prompts;

class SubDialogs {
 public:
  virtual ~SubDialogs() = default;
  // IDOK or IDCANCEL.
  virtual int run(CToolTipDlg& dialog) = 0;
  virtual int run(CToolTipSheetPage& sheet) = 0;
  virtual Prompts& prompts() = 0;
};

// The window's: a nested dialog's parent is the modal dialog open at the
// time (the given parent when none is).
class RunnerSubDialogs final : public SubDialogs {
 public:
  RunnerSubDialogs(DialogRunner& runner, Prompts& prompts, QWidget* parent)
      : runner_(runner), prompts_(prompts), parent_(parent) {}
  int run(CToolTipDlg& dialog) override;
  int run(CToolTipSheetPage& sheet) override;
  Prompts& prompts() override { return prompts_; }

 private:
  QWidget* parent() const;

  DialogRunner& runner_;
  Prompts& prompts_;
  QWidget* parent_;
};

}  // namespace dialogs
