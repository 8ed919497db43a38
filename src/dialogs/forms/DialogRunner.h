// Runs a modal dialog or sheet and returns IDOK or IDCANCEL. The window
// runs its dialogs through the runner it was given: the program's runs the
// toolkit's modal loop, the tests' plays the next lines of their script on
// the open dialog (no nested event loop, no timers).
#pragma once

class QDialog;

namespace dialogs {

class DialogRunner {
 public:
  virtual ~DialogRunner() = default;
  virtual int run(QDialog& dialog) = 0;
};

class ExecRunner final : public DialogRunner {
 public:
  int run(QDialog& dialog) override;
};

}  // namespace dialogs
