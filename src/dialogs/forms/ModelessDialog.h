// A dialog that stays open beside the window (find folder, the message
// window): it owns its presenter and its form. Opening it again replaces
// the one open; closing by its owner ends it, and a form the operator
// closed is only hidden until then.
#pragma once

#include <QPointer>

#include <memory>

class QWidget;

namespace dialogs {

class CToolTipDlg;
class DialogForm;
class Prompts;

class ModelessDialog {
 public:
  ModelessDialog();
  ~ModelessDialog();
  ModelessDialog(const ModelessDialog&) = delete;
  ModelessDialog& operator=(const ModelessDialog&) = delete;

  // Closes the one open, then shows `presenter`'s form over `parent`.
  void open(std::unique_ptr<CToolTipDlg> presenter, Prompts& prompts, QWidget* parent);
  void close();
  // The form while it exists (shown or hidden by its OK).
  DialogForm* form() const;
  CToolTipDlg* presenter() const { return presenter_.get(); }

 private:
  std::unique_ptr<CToolTipDlg> presenter_;
  QPointer<DialogForm> form_;
};

}  // namespace dialogs
