// Checks a design review makes on every dialog the GUI driver takes a
// picture of (shot()): each text is shown whole at its font, and a field
// for a number is no wider than the number needs. Each throws
// std::runtime_error naming the picture and the control.
#pragma once

#include <QString>

class QDialog;

namespace guitest {

// No label, button, check box, radio button, group title or tab cuts its
// text: a text on one line fits the control's width, a wrapped one its
// height. A path field loses its middle on purpose and is left out.
void expectWholeTexts(QDialog& dialog, const QString& name);

// No spin box and no edit holding or accepting a number is wider than its
// largest number (ten digits without a validator), its frame and buttons
// and a margin of two lines' height.
void expectNarrowNumberFields(QDialog& dialog, const QString& name);

}  // namespace guitest
