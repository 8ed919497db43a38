/*
 * Creates the button box of a dialog and connects its two outcomes to accept() and reject(). The
 * buttons carry IDOK and IDCANCEL as property and object name, like the controls of a panel.
 */
#include "dialogs/DialogButtons.h"

#include "dialogs/ControlFields.h"
#include "dialogs/ControlPanel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace dialogs {

QDialogButtonBox* makeDialogButtons(QDialog* dialog, bool withOk, bool withCancel, const QString& okText) {
  auto* buttons = new QDialogButtonBox(dialog);
  if (withOk) {
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setProperty(ControlPanel::idProperty, IDOK);
    ok->setObjectName(QString::number(IDOK));
    if (!okText.isEmpty()) ok->setText(okText);
  }
  // Without OK a closing button is added even if withCancel is false. It is then labelled Close,
  // and still ends in reject().
  if (withCancel || !withOk) {
    QPushButton* cancel = buttons->addButton(withOk ? QDialogButtonBox::Cancel : QDialogButtonBox::Close);
    cancel->setProperty(ControlPanel::idProperty, IDCANCEL);
    cancel->setObjectName(QString::number(IDCANCEL));
  }
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace dialogs
