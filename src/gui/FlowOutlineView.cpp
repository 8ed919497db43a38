/*
 * Shows the outline as read-only, unwrapped text; each Refresh replaces the whole text with the
 * joined lines.
 */
#include "gui/FlowOutlineView.h"

namespace gui {

FlowOutlineView::FlowOutlineView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
}

void FlowOutlineView::Refresh(const QStringList& outline) { setPlainText(outline.join(QLatin1Char('\n'))); }

}  // namespace gui
