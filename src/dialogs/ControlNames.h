// What the keyboard and screen readers get from a dialog's labels: each
// label beside a field gets a mnemonic letter, unique in the dialog, so that
// Alt+letter moves to its field (the label's buddy); a control with neither
// a label nor a text of its own is named by its tooltip. No widgets here.
#pragma once

#include "dialogs/ControlFields.h"

#include <QSet>
#include <QString>

namespace dialogs {

class MnemonicPicker {
 public:
  // The label with "&" before its letter: the first free word start, else
  // the first free letter or digit; none when all are taken. An "&" of the
  // text itself stays a plain character ("&&").
  QString marked(const QString& label);

 private:
  QSet<QChar> taken_;
};

// The accessible name of a control shown without a label beside it and
// without a text of its own (a table, a list under a group title, an edit
// without label): its label text when it has one, else the first line of
// its tooltip. Empty for controls that name themselves.
QString accessibleNameFor(const ControlSpec& spec, const QString& toolTip);

}  // namespace dialogs
