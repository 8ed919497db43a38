// What the keyboard and screen readers get from a dialog's labels: each
// label beside a field, check box, radio button and button gets a mnemonic
// letter, unique in the dialog, so that Alt+letter moves to its field (the
// label's buddy) or works the control; a control with neither
// a label nor a text of its own is named by its tooltip. No widgets here.
#pragma once

#include "dialogs/presenters/ControlFields.h"

#include <QSet>
#include <QString>

namespace dialogs {

// A text as the tables write it, with each "&&" (a literal "&") as one "&":
// a tooltip or balloon shows it so.
QString plainText(QString written);

class MnemonicPicker {
 public:
  // The label with "&" before its letter: the first free letter that starts
  // a word, never a digit nor a letter inside parentheses; none when every
  // word start is taken (a letter inside a word is not found by the eye). An "&" of the text itself ("&", or "&&" as
  // the tables write it) stays a plain character ("&&").
  QString marked(const QString& written);
  // Keeps the letter a text marks already (a button of the dialog's own) from the others.
  void reserve(const QString& text);

 private:
  QSet<QChar> taken_;
};

// The letter a text marks with "&", lower case; null when none.
QChar mnemonicOf(const QString& text);

// The accessible name of a control shown without a label beside it and
// without a text of its own (a table, a list under a group title, an edit
// without label): its label text when it has one, else the first line of
// its tooltip. Empty for controls that name themselves.
QString accessibleNameFor(const ControlSpec& spec, const QString& toolTip);

}  // namespace dialogs
