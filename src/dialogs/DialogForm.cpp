/*
 * Shows a CToolTipDlg presenter as a Qt dialog. The constructor lets the presenter fill its
 * states, builds the panel and buttons from them and pushes the values; accept() pulls the input
 * back and closes only if onOK() raises no CWException.
 */
#include "dialogs/DialogForm.h"

#include "dialogs/Balloon.h"
#include "dialogs/CToolTipDlg.h"
#include "dialogs/ControlPanel.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/DialogRunner.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

DialogForm::DialogForm(CToolTipDlg& presenter, Prompts& prompts, QWidget* parent)
    : QDialog(parent), presenter_(presenter), prompts_(prompts) {
  setObjectName(QStringLiteral("dialog%1").arg(presenter.dialogId()));
  // Must come before the caption and the panel, which read what it sets up.
  presenter_.onInit();
  setWindowTitle(presenter_.caption());
  auto* layout = new QVBoxLayout(this);
  panel_ = new ControlPanel(presenter_, this);
  layout->addWidget(panel_);
  QDialogButtonBox* buttons = makeDialogButtons(this, presenter_.hasOkButton());
  if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok); ok && !presenter_.okText().isEmpty()) {
    ok->setText(presenter_.okText());
  }
  layout->addWidget(buttons);
  balloon_ = new Balloon(this);
  // The rules run before the push, so that the first display already has their result.
  presenter_.updateRules();
  panel_->push();
  panel_->focusFirst();
}

void DialogForm::accept() {
  if (!presenter_.hasOkButton()) return;
  // onOK() reads the states, so the widgets are copied back first.
  panel_->pull();
  const auto ok = [this] {
    presenter_.onOK();
    return true;
  };
  if (validated(ok, *panel_, *balloon_, prompts_)) QDialog::accept();
}

int runDialog(CToolTipDlg& presenter, DialogRunner& runner, Prompts& prompts, QWidget* parent) {
  // The form lives only for this call, while the presenter stays with the caller, who can read its
  // results afterwards.
  DialogForm form(presenter, prompts, parent);
  return runner.run(form);
}

}  // namespace dialogs
