// Checks a design review makes on every dialog the GUI driver takes a
// picture of (shot()): each text is shown whole at its font, and a field
// for a number is no wider than the number needs. Each throws
// std::runtime_error naming the picture and the control.
#pragma once

#include <QString>

class QAbstractScrollArea;
class QDialog;

namespace guitest {

// A scroll area whose sideways bar is always on shows a page meant to be
// scrolled sideways; any other shows its page's width whole, or cuts it.
bool scrollsSidewaysByDesign(const QAbstractScrollArea& area);

// No label, button, check box, radio button, group title or tab cuts its
// text: a text on one line fits the control's width, a wrapped one its
// height, and no scroll area around the control hides part of the text past
// the left or right side of its viewport (below it is not cut: a long page
// scrolls down). A path field loses its middle on purpose: its elided text
// is measured against the scroll area only. A table's column shows its
// texts whole unless the dialog is as wide as the screen lets it be.
void expectWholeTexts(QDialog& dialog, const QString& name);

// No scroll area shows a sideways scroll bar unless it is always on by
// design: a page, list, table or text fits its width (a long word wraps or
// loses its middle). `screenCut` is what a screen narrower than the dialog
// wants takes off its width: then the page may scroll sideways.
void expectNoSidewaysScrollBar(QDialog& dialog, const QString& name, int screenCut);

// No spin box and no edit holding or accepting a number is wider than its
// largest number (ten digits without a validator), its frame and buttons
// and a margin of two lines' height.
void expectNarrowNumberFields(QDialog& dialog, const QString& name);

}  // namespace guitest
