/*
 * Shows a text as HTML or plain, going by Qt's guess from its content.
 */
#include "controls/RichText.h"

#include <QTextDocument>
#include <QTextEdit>

namespace controls {

void setRichText(QTextEdit& edit, const QString& text) {
  if (Qt::mightBeRichText(text)) {
    edit.setHtml(text);
  } else {
    edit.setPlainText(text);
  }
}

}  // namespace controls
